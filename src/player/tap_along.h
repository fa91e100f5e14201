// Lyrics timed by tapping along as the song plays: a tap stamps the next line,
// or the next word of the line being sung, at the playing time, and a stamp
// can be taken back. Nothing is written until the result is saved: as an
// ".lrc" beside the track, or into the track's synchronised lyrics frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/lrc_lyrics.h"
#include "player/lyrics_language.h"
#include "player/timed_lyrics_source.h"

namespace varlo::tags {
class TID3Controller;
}

namespace varlo::player {

// Plain lyrics of a track, to tap along to.
struct TUntimedLyrics {
  std::u16string Text;
  // The plain lyrics frame they come from; Language empty when they come
  // from elsewhere.
  TLyricsFrameKey Key;
  bool InTag = false;
  // The ".txt" beside the track they come from.
  std::string TextFile;
};

// The track's plain lyrics, first found wins: a plain lyrics frame with text
// (among several languages, as the preference chooses; LRC text gives its
// lines' texts), a ".txt" beside the track with the same base name (any
// letter case). Empty Text when there are none.
TUntimedLyrics FindUntimedLyrics(tags::TID3Controller& tag, const std::string& trackPath,
                                 const TLyricsPreference& preference = {});

// Where a word of a line lies in its text, in UTF-16 units.
struct TTextSpan {
  std::uint32_t Start = 0;
  std::uint32_t Length = 0;
};

// The words of a line as taps meet them: the runs of text between blanks.
std::vector<TTextSpan> TapWords(const std::u16string& line);

// The lines of plain lyrics text to tap: each line without the blanks around
// it; blank lines (between verses) are not sung and are left out.
std::vector<std::u16string> TapLines(const std::u16string& text);

class TTapAlong {
 public:
  explicit TTapAlong(std::vector<std::u16string> lines);

  int LineCount() const { return static_cast<int>(FLines.size()); }
  const std::u16string& Line(int i) const { return FLines[static_cast<std::size_t>(i)].Text; }
  const std::vector<TTextSpan>& Words(int i) const {
    return FLines[static_cast<std::size_t>(i)].Words;
  }
  // When the line was stamped, -1 while it is not.
  std::int64_t LineTime(int i) const { return FLines[static_cast<std::size_t>(i)].Time; }
  // The words of the line stamped one by one, the first at the line's time;
  // empty when the line is timed as a whole.
  const std::vector<std::int64_t>& WordTimes(int i) const {
    return FLines[static_cast<std::size_t>(i)].WordTimes;
  }
  // The line stamped last (-1 before the first tap), and the one the next
  // line tap stamps (LineCount() once all are).
  int CurrentLine() const { return FStamped - 1; }
  int NextLine() const { return FStamped; }
  int TimedLines() const { return FStamped; }
  bool HasStamps() const { return !FUndo.empty(); }
  bool HasWordStamps() const;

  // The next line begins at ms. False when every line is stamped.
  bool StampLine(std::int64_t ms);
  // The next word of the line being sung begins at ms; after its last word
  // (or before the first line) the next line and its first word. A line
  // stamped as a whole counts its first word as stamped. False when there is
  // nothing left to stamp.
  bool StampWord(std::int64_t ms);
  // Takes back the last stamp. False when there is none.
  bool TakeBack();

  // The stamped lines as timed lines, with word times where words were
  // stamped (durations set); the lines not stamped yet are left out.
  std::vector<TTimedLine> Result() const;

 private:
  struct TapLine {
    std::u16string Text;
    std::vector<TTextSpan> Words;
    std::int64_t Time = -1;
    std::vector<std::int64_t> WordTimes;
  };
  // A line as it was before a stamp changed it.
  struct Undo {
    int Index = 0;
    TapLine Before;
  };
  // A stamp never goes before the one before it: the lines keep their order.
  std::int64_t notBeforeLast(std::int64_t ms) const;
  void remember(int index);

  std::vector<TapLine> FLines;
  int FStamped = 0;
  std::vector<Undo> FUndo;
};

// The ".lrc" the taps are saved in: the track's path with its extension
// replaced.
std::string LrcPathFor(const std::string& trackPath);

// Writes the lyrics as LRC text in UTF-8 to path, crash-safely (a temporary
// file renamed over it). False with the reason in error; the file is then as
// it was.
bool WriteLrcFile(const std::string& path, const TTimedLyrics& lyrics, std::string& error);

// Puts the timed lines into the track's synchronised lyrics frame of the key
// (made when missing) in one commit of its tag; the plain lyrics frame of the
// key is left as it is, and is made with plainText only when the track has
// none. Every other frame and the audio stay as they were. False with the
// reason in error; the file is then as it was.
bool SaveTimedLyricsIntoFile(const std::string& trackPath, const std::vector<TTimedLine>& lines,
                             const TLyricsFrameKey& key, const std::u16string& plainText,
                             std::string& error);

}  // namespace varlo::player
