/*
 * Reads ReplayGain values from an ID3 tag and turns them into the gain to apply. TXXX user frames
 * named REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN and _ALBUM_PEAK, matched without regard to
 * letter case, are parsed by ParseReplayGainNumber and checked by take. RVA2 frames identified as
 * TRACK or ALBUM then fill in a gain the TXXX frames left empty. Each value that is rejected or
 * held at a limit is reported as a line in problems rather than failing the read. ReplayGainDb
 * picks the track or album gain, adds the preamp and limits the result by the peak and
 * platform::kMaxGainDb; ReadAlbumTitle and SameAlbumTitle compare album titles.
 */
#include "replay_gain.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/media_device.h"
#include "tags/binary_frames.h"
#include "tags/controller.h"
#include "tags/text_codec.h"
#include "tags/text_frames.h"
#include "tags/user_url_frames.h"

namespace varlo::player {

namespace {

// A stored peak above this (20 dB over full scale) is no measurement.
constexpr double kMaxPeak = 10.0;

// Indexes kNames and the slots in ReadReplayGainTags; each gain is directly followed by its peak,
// which the RVA2 code relies on with g + 1.
enum TValue { vTrackGain, vTrackPeak, vAlbumGain, vAlbumPeak, vCount };
const char* const kNames[vCount] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK",
                                    "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only a is uppercased, so b must be given in capitals: "dB" and "Db" both match "DB", and a must
// be exactly as long as b.
bool sameLetters(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && !b[i];
}

std::string shown(double db) {
  char text[32];
  // The sign is always shown, with two decimals: -6.5 gives "-6.50 dB".
  std::snprintf(text, sizeof text, "%+.2f dB", db);
  return text;
}

// Takes a gain or a peak, or says why not.
void take(TValue which, double value, const std::string& what, std::optional<double>& into,
          std::vector<std::string>& problems) {
  // A gain out of range is still kept, held at the limit and reported; a peak must lie above 0 and
  // at most kMaxPeak, or it is dropped and reported.
  if (which == vTrackGain || which == vAlbumGain) {
    if (std::fabs(value) > platform::kMaxGainDb) {
      value = std::clamp(value, -platform::kMaxGainDb, platform::kMaxGainDb);
      problems.push_back(what + " is beyond any loudness correction; held at " + shown(value));
    }
    into = value;
  } else if (value > 0 && value <= kMaxPeak) {
    into = value;
  } else {
    problems.push_back(what + " is no peak; ignored");
  }
}

// RVA2: an identification, then per channel its type, the adjustment in
// 1/512 dB (signed, big-endian), the bits of the peak and the peak.
bool readVolumeAdjustment(const std::uint8_t* data, std::size_t size, std::string& id, double& gain,
                          std::optional<double>& peak) {
  std::size_t at = 0;
  while (at < size && data[at] != 0) id += static_cast<char>(data[at++]);
  ++at;
  while (at + 4 <= size) {
    const std::uint8_t type = data[at];
    // The bytes FC 00 give -1024, which is -2.00 dB.
    const auto adjustment = static_cast<std::int16_t>((data[at + 1] << 8) | data[at + 2]);
    const unsigned bits = data[at + 3];
    const std::size_t peakBytes = (bits + 7) / 8;
    at += 4;
    // A peak that runs past the frame ends the read as failed, even when the master channel comes
    // later.
    if (at + peakBytes > size) return false;
    // The master volume only: that is what ReplayGain writers store.
    if (type == 1) {
      gain = adjustment / 512.0;
      // Left-aligned in 32 bits, as its writers read it back.
      if (bits > 0 && peakBytes <= 4) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < peakBytes; ++i) value = (value << 8) | data[at + i];
        // Moves the peak to the top of 32 bits: 16 bits holding 80 00 move up by 16 to 0x80000000,
        // which divides to about 1.0; 12 bits are shifted 4 further.
        value <<= ((8 - (bits & 7)) & 7) + (4 - peakBytes) * 8;
        peak = static_cast<double>(value) / 2147483647.0;
      }
      return true;
    }
    at += peakBytes;
  }
  // No master channel, or bytes that end in the middle of an entry: nothing is taken.
  return false;
}

}  // namespace

bool ParseReplayGainNumber(const std::string& text, double& out) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  // A unit may follow: dB as ReplayGain writes, LU as some loudness tools do.
  if (end - begin >= 2) {
    // Letter case is ignored, so "-6.5 dB", "-6.5db" and "-6.5 LU" all read as -6.5.
    const std::string unit = text.substr(end - 2, 2);
    if (sameLetters(unit, "DB") || sameLetters(unit, "LU")) {
      end -= 2;
      while (end > begin && isSpace(text[end - 1])) --end;
    }
  }
  // from_chars takes no plus sign; after one, a digit or a point must follow.
  const bool plus = begin < end && text[begin] == '+';
  if (plus) ++begin;
  const auto startsNumber = [&](std::size_t at) {
    return at < end && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.');
  };
  // Accepted starts are a digit or a point, or, without a plus, a minus followed by one of these;
  // so "+-3", "inf" and a lone "-" are refused.
  if (!startsNumber(begin) &&
      (plus || begin >= end || text[begin] != '-' || !startsNumber(begin + 1)))
    return false;
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
  // The whole trimmed text must be consumed, and out-of-range or non-finite values are refused;
  // out is set only on success.
  if (error != std::errc() || stop != text.data() + end || !std::isfinite(value)) return false;
  out = value;
  return true;
}

TReplayGainTags ReadReplayGainTags(tags::TID3Controller& tag, std::vector<std::string>& problems) {
  TReplayGainTags out;
  std::optional<double>* slots[vCount] = {&out.TrackGain, &out.TrackPeak, &out.AlbumGain,
                                          &out.AlbumPeak};
  for (int i = 0; i < tag.FrameCount(); ++i) {
    const auto* user = dynamic_cast<const tags::TID3UserFrame*>(tag.Frames()[i]);
    if (!user) continue;
    const std::string description = tags::ToUtf8(user->Description());
    for (int v = 0; v < vCount; ++v) {
      // The first frame of each name wins; later ones are passed over without a message.
      if (!sameLetters(description, kNames[v]) || slots[v]->has_value()) continue;
      const std::string value = tags::ToUtf8(user->Value());
      const std::string what = description + " \"" + value + "\"";
      double number = 0;
      if (ParseReplayGainNumber(value, number))
        take(static_cast<TValue>(v), number, what, *slots[v], problems);
      else
        problems.push_back(what + " is not a number; ignored");
    }
  }
  // RVA2 stands in for a gain the TXXX frames do not give.
  for (int i = 0; i < tag.FrameCount(); ++i) {
    const auto* frame = dynamic_cast<const tags::TID3BinaryFrame*>(tag.Frames()[i]);
    if (!frame || frame->FrameID() != tags::fiVolumeAdj2) continue;
    std::string id;
    double gain = 0;
    std::optional<double> peak;
    if (!readVolumeAdjustment(frame->Data().data(), frame->Data().size(), id, gain, peak)) {
      // Reported for any RVA2 frame without a usable master entry, whatever its identification.
      problems.push_back("RVA2 \"" + id + "\" holds no master volume; ignored");
      continue;
    }
    const bool album = sameLetters(id, "ALBUM");
    if (!album && !sameLetters(id, "TRACK")) continue;
    const TValue g = album ? vAlbumGain : vTrackGain;
    // A TXXX gain is already present, so this RVA2 frame is ignored, its peak included.
    if (slots[g]->has_value()) continue;
    take(g, gain, "RVA2 \"" + id + "\" " + shown(gain), *slots[g], problems);
    // The TXXX peak is dropped so that gain and peak come from one frame; the RVA2 peak takes its
    // place when the frame has one.
    slots[g + 1]->reset();
    if (peak)
      take(static_cast<TValue>(g + 1), *peak, "RVA2 \"" + id + "\" peak", *slots[g + 1], problems);
  }
  return out;
}

TReplayGainTags ReadReplayGainTags(const std::string& fileName,
                                   std::vector<std::string>& problems) {
  try {
    tags::TID3Controller tag;
    tag.SetFileName(fileName);
    tag.Open();
    return ReadReplayGainTags(tag, problems);
  } catch (const std::exception& e) {
    // A failure to open becomes one problem and empty tags, so callers never see the exception.
    problems.push_back(std::string("the tag cannot be read: ") + e.what());
    return {};
  }
}

std::u16string ReadAlbumTitle(const std::string& fileName) {
  try {
    tags::TID3Controller tag;
    tag.SetFileName(fileName);
    tag.Open();
    tags::TID3Frame* frame = nullptr;
    // Empty when there is no album frame, when it is not a text frame, or when the tag cannot be
    // read.
    if (tag.FindFirstFrame(tags::fiAlbum, frame))
      if (const auto* text = dynamic_cast<const tags::TID3CustomTextFrame*>(frame))
        return text->Text();
  } catch (const std::exception&) {
  }
  return {};
}

bool SameAlbumTitle(const std::u16string& a, const std::u16string& b) {
  const auto trimmed = [](const std::u16string& s) {
    const std::size_t first = s.find_first_not_of(u" \t");
    const std::size_t last = s.find_last_not_of(u" \t");
    // Only spaces and tabs are trimmed; an all-blank title becomes empty.
    return first == s.npos ? std::u16string() : s.substr(first, last - first + 1);
  };
  return tags::SameText(trimmed(a), trimmed(b));
}

double ReplayGainDb(const TReplayGainTags& tags, const TReplayGainSettings& settings, bool album) {
  if (settings.Mode == rgOff) return 0;
  // Album mode falls back to the track gain, and track mode to the album gain.
  const std::optional<double>& gain = album ? (tags.AlbumGain ? tags.AlbumGain : tags.TrackGain)
                                            : (tags.TrackGain ? tags.TrackGain : tags.AlbumGain);
  // With no gain at all, the fallback is used alone, without the preamp or the peak check, held to
  // the preamp range.
  if (!gain) return std::clamp(settings.FallbackDb, -kMaxPreampDb, kMaxPreampDb);
  double db = *gain + std::clamp(settings.PreampDb, -kMaxPreampDb, kMaxPreampDb);
  // The peak measured with the gain taken.
  const std::optional<double>& peak = &gain == &tags.AlbumGain ? tags.AlbumPeak : tags.TrackPeak;
  // A gain of -3 with a preamp of +6 gives +3 dB; a peak of 0.9 allows at most about +0.92 dB, so
  // that value is used.
  if (settings.PreventClipping && peak && *peak > 0) db = std::min(db, -20.0 * std::log10(*peak));
  return std::clamp(db, -platform::kMaxGainDb, platform::kMaxGainDb);
}

}  // namespace varlo::player
