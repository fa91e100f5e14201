// Timed lyrics as the player shows them: lines with the time each is sung,
// and inside a line, when the lyrics time it, the words (or syllables) with
// their own times, so the word being sung can be lit as it is sung. The LRC
// reader and the synchronised lyrics frame both give this one form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varlo::player {

// A word (or syllable) of a line: when it is sung, for how long, and where
// its text lies in the line's text.
struct TTimedWord {
  std::int64_t TimeMs = 0;
  std::int64_t DurationMs = 0;
  // The word's text in the line's Text, in UTF-16 units, without the spaces
  // around it.
  std::uint32_t Start = 0;
  std::uint32_t Length = 0;
  // The lyrics stamp the end of the word; otherwise it lasts until what comes
  // next (see SetWordDurations).
  bool Ended = false;
  bool operator==(const TTimedWord& o) const {
    return TimeMs == o.TimeMs && DurationMs == o.DurationMs && Start == o.Start &&
           Length == o.Length && Ended == o.Ended;
  }
};

// One line and the playback time at which it starts. An empty text is a
// pause: the previous line is over.
struct TTimedLine {
  TTimedLine() = default;
  TTimedLine(std::int64_t timeMs, std::u16string text, std::vector<TTimedWord> words = {})
      : TimeMs(timeMs), Text(std::move(text)), Words(std::move(words)) {}

  std::int64_t TimeMs = 0;
  std::u16string Text;
  // In time order; empty when the line is timed only as a whole.
  std::vector<TTimedWord> Words;
  bool operator==(const TTimedLine& o) const {
    return TimeMs == o.TimeMs && Text == o.Text && Words == o.Words;
  }
};

// How far the singing has come in a line at a time.
struct TWordFill {
  int Word = -1;        // the word being sung or the last one begun; -1 before the first
  double Fraction = 0;  // how much of Word is sung, 0 to 1, evenly over its duration
  // The line's text lit from its start, in UTF-16 units: every word before
  // Word with the spaces after it, and Fraction of Word.
  double LitUnits = 0;
};

// The fill of the line at playback time timeMs (the timing shift already
// taken off). A line without words has Word -1 and nothing lit.
TWordFill WordFillAt(const TTimedLine& line, std::int64_t timeMs);

// A word whose end is not stamped lasts until the next word of its line; the
// last one until the next line, but no longer than this: a longer silence is
// an instrumental break, and the word should not creep across it.
inline constexpr std::int64_t kMaxOpenWordMs = 3000;

// Gives every word without a stamped end its duration, as above. Lines are
// in time order.
void SetWordDurations(std::vector<TTimedLine>& lines);

// A stamp in a line's text: at this UTF-16 position the text sung from timeMs
// begins.
struct TWordStamp {
  std::size_t Pos = 0;
  std::int64_t TimeMs = 0;
};

// The words of a line from stamps in text order. Each stamp begins a word
// that runs to the next stamp; a stamp before blank text only ends the word
// before it. Text before the first stamp, when not blank, is a word sung at
// lineTimeMs. Times never go back within a line. Durations of words without
// a stamped end are left 0 for SetWordDurations.
std::vector<TTimedWord> WordsFromStamps(std::u16string_view text,
                                        const std::vector<TWordStamp>& stamps,
                                        std::int64_t lineTimeMs);

// A line cut at its stamps, for the writers: the text before the first word
// (not stamped, sung at the line's time), each word with the spaces after it,
// and after a word whose end is stamped and not the next word's beginning, the
// spaces after it stamped with that end.
struct TStampedPiece {
  std::u16string_view Text;
  std::int64_t TimeMs = 0;
  bool Stamped = false;
};
std::vector<TStampedPiece> StampedPieces(const TTimedLine& line);

}  // namespace varlo::player
