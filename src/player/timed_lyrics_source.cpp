/*
 * Finds a track's timed lyrics in its tag or in an ".lrc" beside it, and turns them into timed
 * lines. FindTimedLyrics first asks TimedLyricsInTag. That gathers the tag's synchronised lyrics
 * frames, or failing those the plain frames holding LRC, lets ChooseLyricsVersion pick one, and
 * converts it through SyncedLyricsLines or ParseLrc. Only a synchronised frame beats the file.
 * Otherwise a readable ".lrc" with timed lines wins, and the tag's plain LRC frame is the
 * fallback, with the reason the file failed kept in Message.
 */
#include "timed_lyrics_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "player/track_folder.h"
#include "tags/bounded_read.h"
#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/file_info.h"
#include "tags/synced_lyrics_frame.h"
#include "tags/text_codec.h"

namespace varlo::player {

namespace {

// A leading line feed or carriage return is how a synchronised entry marks the start of a new
// line.
bool startsLine(const std::u16string& s) { return !s.empty() && (s[0] == u'\n' || s[0] == u'\r'); }

std::u16string withoutLineStart(const std::u16string& s) {
  std::size_t p = 0;
  while (p < s.size() && (s[p] == u'\n' || s[p] == u'\r')) ++p;
  return s.substr(p);
}

// Letter case is folded on the UTF-16 form and given back as UTF-8, for comparing file names.
std::string lowerName(const std::string& name) {
  return tags::ToUtf8(tags::LowerCase(tags::FromUtf8(name)));
}

}  // namespace

// The tries go in order: the picked language with the picked description, then the picked language
// alone, then the user's language, then "eng". Each try takes the first match in the tag's order.
int ChooseLyricsVersion(const std::vector<TLyricsFrameKey>& versions,
                        const TLyricsPreference& preference) {
  if (versions.empty()) return -1;
  const auto first = [&versions](auto matches) {
    const auto at = std::find_if(versions.begin(), versions.end(), matches);
    return at == versions.end() ? -1 : static_cast<int>(at - versions.begin());
  };
  const auto inLanguage = [](const std::string& language) {
    return [language](const TLyricsFrameKey& v) { return SameLanguage(v.Language, language); };
  };
  const TLyricsFrameKey& pick = preference.Pick;
  int chosen = -1;
  if (!pick.Language.empty()) {
    chosen = first([&pick](const TLyricsFrameKey& v) {
      return SameLanguage(v.Language, pick.Language) && v.Description == pick.Description;
    });
    if (chosen < 0) chosen = first(inLanguage(pick.Language));
  }
  if (chosen < 0 && !preference.UserLanguage.empty())
    chosen = first(inLanguage(preference.UserLanguage));
  if (chosen < 0) chosen = first(inLanguage("eng"));
  // With no match the first version is used, so a non-empty list always yields a valid index.
  return chosen < 0 ? 0 : chosen;
}

double MillisecondsPerMpegFrame(const tags::TID3FileInfo& info) {
  if (!info.IsValid() || info.SamplingRateFrequency() <= 0) return 0;
  // Samples per frame are 384 for Layer I, 576 for Layer III outside MPEG version 1, and 1152
  // otherwise; 1152 samples at 48 000 Hz give 24 ms.
  int samples = 1152;
  if (info.Layer() == tags::mlLayerI)
    samples = 384;
  else if (info.Layer() == tags::mlLayerIII && info.Version() != tags::mvVersion1)
    samples = 576;
  return samples * 1000.0 / info.SamplingRateFrequency();
}

std::vector<TTimedLine> SyncedLyricsLines(const tags::TID3SyncedLyricsFrame& frame,
                                          double msPerMpegFrame) {
  const auto& entries = frame.Lines();
  // One entry that starts a line switches the whole frame to line mode, and unmarked entries then
  // join the line before them.
  const bool marked = std::any_of(entries.begin(), entries.end(),
                                  [](const tags::TID3SyncedText& e) { return startsLine(e.Text); });
  std::vector<TTimedLine> lines;
  // Where each line's entries begin in its text, and when.
  std::vector<std::vector<TWordStamp>> stamps;
  bool syllables = false;
  for (const tags::TID3SyncedText& e : entries) {
    // MPEG-frame times round to the nearest millisecond: 100 frames at 26.12 ms give 2612 ms.
    const std::int64_t ms = frame.TimestampFormat() == tags::tfMPEGFrames
                                ? static_cast<std::int64_t>(e.Time * msPerMpegFrame + 0.5)
                                : static_cast<std::int64_t>(e.Time);
    // Without marks each entry is a line of its own; the first entry always starts a line, marked
    // or not.
    if (!marked || startsLine(e.Text) || lines.empty()) {
      lines.push_back({ms, withoutLineStart(e.Text), {}});
      // The first stamp sits at position 0, so the line's opening text is its first word.
      stamps.push_back({{0, ms}});
    } else {
      syllables = true;
      // The stamp takes the text length before the entry is appended, which is where the entry's
      // text will begin.
      stamps.back().push_back({lines.back().Text.size(), ms});
      lines.back().Text += e.Text;
    }
  }
  // Words are built before sorting because stamps[i] belongs to lines[i] only in frame order.
  if (syllables)
    for (std::size_t i = 0; i < lines.size(); ++i)
      lines[i].Words = WordsFromStamps(lines[i].Text, stamps[i], lines[i].TimeMs);
  // The sort is stable, so lines with equal times keep the frame's order; SetWordDurations needs
  // the lines in time order, so it runs after the sort.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TTimedLine& a, const TTimedLine& b) { return a.TimeMs < b.TimeMs; });
  SetWordDurations(lines);
  return lines;
}

std::vector<TLyricsFrameKey> TTimedLyricsFound::Others() const {
  std::vector<TLyricsFrameKey> others;
  for (std::size_t i = 0; i < Versions.size(); ++i)
    if (static_cast<int>(i) != Chosen) others.push_back(Versions[i]);
  return others;
}

std::string FindLrcBeside(const std::string& trackPath) {
  const std::size_t slash = trackPath.rfind('/');
  // The folder keeps its slash for joining the found name. A path without a slash looks in the
  // current folder and returns the bare name, and a track at the root lists "/".
  const std::string folder = slash == std::string::npos ? "." : trackPath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? trackPath : trackPath.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  // Requiring dot > 0 keeps a name that only starts with a dot whole; "/music/Song.mp3" looks for
  // "Song.lrc" in "/music".
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  const std::string wanted = base + ".lrc", wantedLower = lowerName(wanted);
  // The slideshow reads the same listing for the track's pictures.
  const std::string listed = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : trackPath.substr(0, slash);
  std::string exact, other;
  for (const std::string& name : TrackFolder(listed).Lyrics) {
    if (name == wanted) {
      exact = name;
      break;
    }
    // The byte-size check is a cheap filter before lowering. Among several case variants the
    // smallest by byte order wins, so the choice does not depend on the listing order.
    if (name.size() == wanted.size() && lowerName(name) == wantedLower &&
        (other.empty() || name < other))
      other = name;
  }
  const std::string& found = exact.empty() ? other : exact;
  if (found.empty()) return {};
  return slash == std::string::npos ? found : folder + found;
}

bool ReadLyricsFile(const std::string& path, std::string& bytes, std::string& error,
                    std::size_t maxBytes) {
  const tags::TBoundedRead read = tags::ReadBoundedFile(path, maxBytes, bytes);
  error = read.Reason;
  return read.Ok();
}

TTimedLyricsFound TimedLyricsInTag(tags::TID3Controller& tag, const TLyricsPreference& preference) {
  TTimedLyricsFound found;
  if (!tag.Active()) return found;
  std::vector<const tags::TID3SyncedLyricsFrame*> synced;
  std::vector<const tags::TID3ContentFrame*> plain;
  tags::TID3Frames& frames = tag.Frames();
  for (int i = 0; i < frames.Count(); ++i) {
    // MayBe only filters; the ID and class are checked again because the static_cast relies on
    // them.
    if (frames.MayBe(i, tags::fiSyncedLyrics)) {
      const tags::TID3Frame* f = frames[i];
      if (f->FrameID() != tags::fiSyncedLyrics ||
          !f->InheritsFrom(tags::TID3FrameClass::fcSyncedLyrics))
        continue;
      const auto* sylt = static_cast<const tags::TID3SyncedLyricsFrame*>(f);
      // Only lyrics content with at least one entry counts.
      if (sylt->ContentType() == tags::sctLyrics && !sylt->Lines().empty()) synced.push_back(sylt);
    } else if (frames.MayBe(i, tags::fiUnsyncedLyrics)) {
      const tags::TID3Frame* f = frames[i];
      if (f->FrameID() != tags::fiUnsyncedLyrics ||
          !f->InheritsFrom(tags::TID3FrameClass::fcContent))
        continue;
      const auto* uslt = static_cast<const tags::TID3ContentFrame*>(f);
      if (IsLrcText(uslt->Text())) plain.push_back(uslt);
    }
  }
  // Any synchronised frame beats every plain one, whatever its language.
  if (!synced.empty()) {
    for (const auto* f : synced) found.Versions.push_back({f->Language(), f->Description()});
    // Versions runs parallel to synced, and the index chosen from a non-empty list is never -1, so
    // the subscript is valid.
    found.Chosen = ChooseLyricsVersion(found.Versions, preference);
    found.Lyrics.Lines =
        SyncedLyricsLines(*synced[found.Chosen], MillisecondsPerMpegFrame(tag.FileInfo()));
    found.Origin = tloSyncedFrame;
  } else if (!plain.empty()) {
    for (const auto* f : plain) found.Versions.push_back({f->Language(), f->Description()});
    found.Chosen = ChooseLyricsVersion(found.Versions, preference);
    found.Lyrics = ParseLrc(plain[found.Chosen]->Text());
    found.Origin = tloLyricsFrame;
  }
  return found;
}

TTimedLyricsFound FindTimedLyrics(tags::TID3Controller& tag, const std::string& trackPath,
                                  const TLyricsPreference& preference) {
  TTimedLyricsFound inTag = TimedLyricsInTag(tag, preference);
  // A synchronised frame wins before the file is even looked for.
  if (inTag.Origin == tloSyncedFrame) return inTag;
  TTimedLyricsFound found;
  found.LrcPath = FindLrcBeside(trackPath);
  if (!found.LrcPath.empty()) {
    std::string bytes, error;
    if (ReadLyricsFile(found.LrcPath, bytes, error)) {
      found.Lyrics = ParseLrc(DecodeLyricsBytes(bytes));
      if (!found.Lyrics.Lines.empty()) {
        found.Origin = tloLrcFile;
        return found;
      }
      // An ".lrc" that reads but has no timed lines does not hide the tag's plain LRC frame.
      found.Message = "Lyrics file " + found.LrcPath + ": no timed lines";
    } else {
      found.Message = "Lyrics file " + found.LrcPath + ": " + error;
    }
  }
  // The fallback keeps LrcPath and Message from the file attempt beside the tag's result, which
  // may be tloNone with no lines.
  found.Origin = inTag.Origin;
  found.Lyrics = std::move(inTag.Lyrics);
  found.Versions = std::move(inTag.Versions);
  found.Chosen = inTag.Chosen;
  return found;
}

}  // namespace varlo::player
