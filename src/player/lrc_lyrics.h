// Timed lyrics in the LRC form found in the wild: "[mm:ss.xx]text" lines,
// several time tags on a line, lines out of order, "[offset:±ms]", header
// tags that are not shown, word times "<mm:ss.xx>" (enhanced LRC), and files
// in UTF-8, UTF-16 or the user's 8-bit code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/timed_lines.h"

namespace varlo::player {

struct TTimedLyrics {
  std::vector<TTimedLine> Lines;  // by time; lines of the same time in file order
  // The header tags "ar", "ti", "al", "by", "la" (the language, as written);
  // "length" in milliseconds (0 when absent).
  std::u16string Artist, Title, Album, By, Language;
  std::int64_t LengthMs = 0;
  // "[offset:±ms]" as found; already applied to Lines (a positive offset
  // shows the lines sooner).
  std::int64_t OffsetMs = 0;
};

// A song has some hundred lines. The caps keep a hostile file, whose one line
// could carry a million time tags and a long text, from filling the memory.
inline constexpr std::size_t kMaxLrcLines = 100000;
inline constexpr std::size_t kMaxLrcTextUnits = 16u << 20;
// An offset beyond a day is a broken file; it is cut to a day.
inline constexpr std::int64_t kMaxLrcOffsetMs = 86400000;

// Parses LRC text. A line that is neither timed nor a header tag, or whose
// time tag is malformed, is skipped; nothing is fatal. Lines past the caps
// above are dropped. Word times are taken off the text into the line's words;
// on a line with several time tags they keep their distance from the line's
// time in every copy.
TTimedLyrics ParseLrc(const std::u16string& text);

// The text of an LRC file: a UTF-8 or UTF-16 byte-order mark decides; without
// one, UTF-8 when the bytes are valid UTF-8, else the single-byte code page
// that 8-bit tag text is read in.
std::u16string DecodeLyricsBytes(const std::string& bytes);

// True for lyrics text written as LRC: timed lines (a line that starts with
// "[mm:ss" and a time) make up at least half of the lines that are neither
// blank nor header tags.
bool IsLrcText(const std::u16string& text);

// LRC text of the lines, one "[mm:ss.xx]text" per line (".xxx" where the time
// needs milliseconds), a "<mm:ss.xx>" before each word of a line that has
// word times and after a word whose end is stamped, with the header tags that
// are set, "\n" line ends.
std::u16string LrcText(const TTimedLyrics& lyrics);

// The lines' texts joined with line feeds, for a plain lyrics frame.
std::u16string PlainText(const std::vector<TTimedLine>& lines);

}  // namespace varlo::player
