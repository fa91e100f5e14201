/*
 * Finds untimed lyrics for a track, lets the user stamp their lines and words with playback times,
 * and saves the result as an LRC file or into the track's ID3v2 tag. FindUntimedLyrics prefers a
 * non-blank lyrics frame chosen by preference and otherwise reads a ".txt" file beside the track.
 * TapLines and TapWords cut that text into trimmed lines and word spans. TTapAlong keeps the
 * lines, a count of lines stamped from the top and an undo stack of earlier line states. Stamps
 * arrive in playback order through StampLine and StampWord, TakeBack reverts the latest one, and
 * Result builds the timed lines.
 */
#include "tap_along.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "player/timed_lyrics_writer.h"
#include "tags/atomic_file.h"
#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/tag_facade.h"
#include "tags/text_codec.h"

namespace varlo::player {

namespace {

// CR and the byte order mark U+FEFF count as blanks too, so they are trimmed from lines and never
// start a word.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF; }

// Line feeds also count here, so empty text, or text of only blanks and line ends, is treated as
// no lyrics.
bool isBlankText(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return isBlank(c) || c == u'\n'; });
}

// The ".txt" beside the track with its base name: the exact name when it is
// there, else the first by name whose letter case differs.
std::string textFileBeside(const std::string& trackPath) {
  namespace fs = std::filesystem;
  const fs::path track(trackPath);
  const std::string wanted = track.stem().string() + ".txt";
  const std::string wantedLower = tags::ToUtf8(tags::LowerCase(tags::FromUtf8(wanted)));
  std::error_code error;
  // A bare file name has no parent, so the current folder is searched.
  const fs::path folder = track.has_parent_path() ? track.parent_path() : fs::path(".");
  if (fs::is_regular_file(folder / wanted, error)) return (folder / wanted).string();
  std::string found;
  // A folder that cannot be opened or read ends the scan quietly, keeping whatever was found so
  // far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The UTF-8 byte lengths must match before the lowercased names are compared. Among several
    // matches, the smallest name in byte order wins, so the result does not depend on directory
    // order.
    if (name.size() == wanted.size() &&
        tags::ToUtf8(tags::LowerCase(tags::FromUtf8(name))) == wantedLower &&
        (found.empty() || name < found))
      found = name;
  }
  return found.empty() ? std::string() : (folder / found).string();
}

}  // namespace

// The tag is tried first. The text file is read only when the tag is inactive or gives no choice.
// An unreadable file leaves the result empty, and its error text is dropped.
TUntimedLyrics FindUntimedLyrics(tags::TID3Controller& tag, const std::string& trackPath,
                                 const TLyricsPreference& preference) {
  TUntimedLyrics found;
  if (tag.Active()) {
    std::vector<const tags::TID3ContentFrame*> frames;
    std::vector<TLyricsFrameKey> keys;
    tags::TID3Frames& all = tag.Frames();
    for (int i = 0; i < all.Count(); ++i) {
      if (!all.MayBe(i, tags::fiUnsyncedLyrics)) continue;
      const tags::TID3Frame* f = all[i];
      if (f->FrameID() != tags::fiUnsyncedLyrics ||
          !f->InheritsFrom(tags::TID3FrameClass::fcContent))
        continue;
      const auto* uslt = static_cast<const tags::TID3ContentFrame*>(f);
      if (isBlankText(uslt->Text())) continue;
      frames.push_back(uslt);
      keys.push_back({uslt->Language(), uslt->Description()});
    }
    // ChooseLyricsVersion returns an index into keys, or a negative value when none fits.
    const int chosen = ChooseLyricsVersion(keys, preference);
    if (chosen >= 0) {
      const tags::TID3ContentFrame* uslt = frames[static_cast<std::size_t>(chosen)];
      found.Text = IsLrcText(uslt->Text()) ? PlainText(ParseLrc(uslt->Text()).Lines) : uslt->Text();
      found.Key = keys[static_cast<std::size_t>(chosen)];
      found.InTag = true;
      return found;
    }
  }
  const std::string path = textFileBeside(trackPath);
  std::string bytes, error;
  if (!path.empty() && ReadLyricsFile(path, bytes, error)) {
    found.Text = DecodeLyricsBytes(bytes);
    found.TextFile = path;
  }
  return found;
}

// Words are runs of non-blank units, given as start and length in UTF-16 units: "  la la\tlo"
// gives {2,2}, {5,2} and {8,2}.
std::vector<TTextSpan> TapWords(const std::u16string& line) {
  std::vector<TTextSpan> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start)
      words.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)});
  }
  return words;
}

// Splits at CR, LF or CR LF, trims both ends and drops lines left empty: "a\r\n\r\nb" gives "a"
// and "b". After the last line end, start passes the text's size, which ends the loop.
std::vector<std::u16string> TapLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::size_t a = start, b = end;
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && isBlank(text[b - 1])) --b;
    if (b > a) lines.push_back(text.substr(a, b - a));
    // CR LF is one line end.
    start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
  }
  return lines;
}

TTapAlong::TTapAlong(std::vector<std::u16string> lines) {
  FLines.reserve(lines.size());
  for (std::u16string& text : lines) {
    TapLine line;
    // The word spans are taken before the text is moved into the line.
    line.Words = TapWords(text);
    line.Text = std::move(text);
    FLines.push_back(std::move(line));
  }
}

bool TTapAlong::HasWordStamps() const {
  return std::any_of(FLines.begin(), FLines.begin() + FStamped,
                     [](const TapLine& l) { return !l.WordTimes.empty(); });
}

// Keeps stamps from going back in time. A tap at 5300 after a line with word times {5000, 5400}
// becomes 5400; with nothing stamped yet, only negative times are raised to 0.
std::int64_t TTapAlong::notBeforeLast(std::int64_t ms) const {
  if (FStamped == 0) return std::max<std::int64_t>(0, ms);
  const TapLine& last = FLines[static_cast<std::size_t>(FStamped - 1)];
  return std::max(ms, last.WordTimes.empty() ? last.Time : last.WordTimes.back());
}

void TTapAlong::remember(int index) {
  FUndo.push_back({index, FLines[static_cast<std::size_t>(index)]});
}

// Stamps the next line as a whole, leaving its words unstamped; returns false once every line is
// stamped.
bool TTapAlong::StampLine(std::int64_t ms) {
  if (FStamped >= LineCount()) return false;
  ms = notBeforeLast(ms);
  remember(FStamped);
  FLines[static_cast<std::size_t>(FStamped)].Time = ms;
  ++FStamped;
  return true;
}

// A tap goes to the next unstamped word of the last stamped line, or else starts the next line at
// its first word. For "la la lo" stamped at 1000, the next two taps give word times {1000, t1,
// t2}, and a third tap moves on to the next line.
bool TTapAlong::StampWord(std::int64_t ms) {
  ms = notBeforeLast(ms);
  if (FStamped > 0) {
    TapLine& line = FLines[static_cast<std::size_t>(FStamped - 1)];
    // A line stamped as a whole has its first word stamped with it.
    const std::size_t stamped = line.WordTimes.empty() ? 1 : line.WordTimes.size();
    if (stamped < line.Words.size()) {
      remember(FStamped - 1);
      if (line.WordTimes.empty()) line.WordTimes.push_back(line.Time);
      line.WordTimes.push_back(ms);
      return true;
    }
  }
  if (FStamped >= LineCount()) return false;
  remember(FStamped);
  TapLine& next = FLines[static_cast<std::size_t>(FStamped)];
  next.Time = ms;
  next.WordTimes = {ms};
  ++FStamped;
  return true;
}

// Undoing a word stamp leaves the count alone. Undoing a line's first stamp restores a negative
// Time, so the count falls back to that line's index.
bool TTapAlong::TakeBack() {
  if (FUndo.empty()) return false;
  Undo undo = std::move(FUndo.back());
  FUndo.pop_back();
  FLines[static_cast<std::size_t>(undo.Index)] = std::move(undo.Before);
  // Only the last line's stamp makes it a line stamped.
  if (FLines[static_cast<std::size_t>(undo.Index)].Time < 0) FStamped = undo.Index;
  return true;
}

// Each word time is paired with its word's start offset, up to the shorter of the two lists.
// SetWordDurations runs once over all the lines after they are built.
std::vector<TTimedLine> TTapAlong::Result() const {
  std::vector<TTimedLine> lines;
  for (int i = 0; i < FStamped; ++i) {
    const TapLine& l = FLines[static_cast<std::size_t>(i)];
    TTimedLine line(l.Time, l.Text);
    if (!l.WordTimes.empty()) {
      std::vector<TWordStamp> stamps;
      for (std::size_t k = 0; k < l.WordTimes.size() && k < l.Words.size(); ++k)
        stamps.push_back({l.Words[k].Start, l.WordTimes[k]});
      line.Words = WordsFromStamps(l.Text, stamps, l.Time);
    }
    lines.push_back(std::move(line));
  }
  SetWordDurations(lines);
  return lines;
}

// Only the last '/' bounds the name, and a dot directly after it is not an extension:
// "/a/song.mp3" gives "/a/song.lrc", and "/a/.x" gives "/a/.x.lrc".
std::string LrcPathFor(const std::string& trackPath) {
  const std::size_t slash = trackPath.rfind('/');
  const std::size_t dot = trackPath.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? trackPath.substr(0, dot) : trackPath) + ".lrc";
}

// A nonzero Commit result is read as an errno value for the message, and any exception becomes the
// error text, so callers get false rather than an exception.
bool WriteLrcFile(const std::string& path, const TTimedLyrics& lyrics, std::string& error) {
  const std::string text = tags::ToUtf8(LrcText(lyrics));
  try {
    tags::AtomicFile out(path);
    out.Stream().WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    if (const int e = out.Commit()) {
      error = path + ": " + std::strerror(e);
      return false;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool SaveTimedLyricsIntoFile(const std::string& trackPath, const std::vector<TTimedLine>& lines,
                             const TLyricsFrameKey& key, const std::u16string& plainText,
                             std::string& error) {
  try {
    tags::TID3v2 tag;
    tag.SetFileName(trackPath);
    tag.SetActive(true);
    PutSyncedLyrics(tag, lines, key);
    // For players that read only the plain lyrics: the text the lines were
    // tapped from, unless the track has its own.
    if (!PlainLyricsFrame(tag, key)) PutPlainLyrics(tag, plainText, key);
    tag.Commit();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace varlo::player
