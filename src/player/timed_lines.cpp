/*
 * Builds and reads the per-word timing of lyric lines. WordsFromStamps turns stamp positions in a
 * line's text into words, and SetWordDurations then fills the durations of words whose end is not
 * stamped. WordFillAt and StampedPieces read the result, the first to light a line as it plays and
 * the second to cut it for the writers. Each line's words are expected in time order, and the
 * readers clamp word spans to the text.
 */
#include "timed_lines.h"

#include <algorithm>

namespace varlo::player {

namespace {

// A byte order mark counts as blank, so one left at the start of a text never becomes a word.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF; }

// The text in [a, b) without the spaces around it, as a word of the line;
// false when it is blank.
bool wordIn(std::u16string_view text, std::size_t a, std::size_t b, TTimedWord& word) {
  while (a < b && isSpace(text[a])) ++a;
  while (b > a && isSpace(text[b - 1])) --b;
  word.Start = static_cast<std::uint32_t>(a);
  word.Length = static_cast<std::uint32_t>(b - a);
  return b > a;
}

}  // namespace

TWordFill WordFillAt(const TTimedLine& line, std::int64_t timeMs) {
  TWordFill fill;
  const std::vector<TTimedWord>& words = line.Words;
  // upper_bound needs the words sorted by time; it finds the first word starting after timeMs, so
  // the one before it is the word being sung.
  const auto after =
      std::upper_bound(words.begin(), words.end(), timeMs,
                       [](std::int64_t t, const TTimedWord& w) { return t < w.TimeMs; });
  if (after == words.begin()) return fill;
  const TTimedWord& word = *(after - 1);
  fill.Word = static_cast<int>(after - words.begin()) - 1;
  // A word without a duration shows as fully sung. With words at 1000 and 1500 ms and a duration
  // of 500, at 1200 ms this gives Word 0 and Fraction 0.4, and LitUnits is that word's Start plus
  // 0.4 of its Length.
  fill.Fraction = word.DurationMs <= 0 ? 1.0
                                       : std::clamp(static_cast<double>(timeMs - word.TimeMs) /
                                                        static_cast<double>(word.DurationMs),
                                                    0.0, 1.0);
  fill.LitUnits = word.Start + fill.Fraction * word.Length;
  return fill;
}

void SetWordDurations(std::vector<TTimedLine>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<TTimedWord>& words = lines[i].Words;
    for (std::size_t k = 0; k < words.size(); ++k) {
      TTimedWord& w = words[k];
      // A stamped end has already set the duration, so it is kept.
      if (w.Ended) continue;
      if (k + 1 < words.size()) {
        w.DurationMs = std::max<std::int64_t>(0, words[k + 1].TimeMs - w.TimeMs);
        continue;
      }
      // A last word at 10 000 ms with the next line at 11 200 ms lasts 1 200 ms; with that line at
      // 20 000 ms, or with no later line, it lasts 3 000.
      const bool nextLater = i + 1 < lines.size() && lines[i + 1].TimeMs > w.TimeMs;
      w.DurationMs =
          nextLater ? std::min(lines[i + 1].TimeMs - w.TimeMs, kMaxOpenWordMs) : kMaxOpenWordMs;
    }
  }
}

std::vector<TTimedWord> WordsFromStamps(std::u16string_view text,
                                        const std::vector<TWordStamp>& stamps,
                                        std::int64_t lineTimeMs) {
  std::vector<TTimedWord> words;
  if (stamps.empty()) return words;
  const std::size_t size = text.size();
  // Positions are clamped to the text and each to at least the one before, so every span lies
  // inside the text and no spans overlap.
  std::size_t from = std::min(stamps.front().Pos, size);
  TTimedWord lead;
  if (wordIn(text, 0, from, lead)) {
    lead.TimeMs = lineTimeMs;
    words.push_back(lead);
  }
  for (std::size_t k = 0; k < stamps.size(); ++k) {
    const std::size_t to = k + 1 < stamps.size() ? std::clamp(stamps[k + 1].Pos, from, size) : size;
    std::int64_t time = stamps[k].TimeMs;
    // Raising a stamp to the previous word's time keeps times within the line from going back.
    if (!words.empty()) time = std::max(time, words.back().TimeMs);
    TTimedWord w;
    // Text "one two " (8 units) with stamps 0/100, 4/300 and 8/500 ms gives "one" at 100 and "two"
    // at 300; the empty span at 8 then ends "two" with a duration of 200.
    if (wordIn(text, from, to, w)) {
      w.TimeMs = time;
      words.push_back(w);
    } else if (!words.empty() && !words.back().Ended) {
      words.back().Ended = true;
      words.back().DurationMs = time - words.back().TimeMs;
    }
    from = to;
  }
  return words;
}

std::vector<TStampedPiece> StampedPieces(const TTimedLine& line) {
  const std::u16string_view text(line.Text);
  const std::size_t size = text.size();
  const std::vector<TTimedWord>& words = line.Words;
  std::vector<TStampedPiece> pieces;
  // Without words, the whole text is one unstamped piece at the line's time.
  std::size_t from = words.empty() ? size : std::min<std::size_t>(words.front().Start, size);
  if (from > 0) pieces.push_back({text.substr(0, from), line.TimeMs, false});
  for (std::size_t k = 0; k < words.size(); ++k) {
    const TTimedWord& w = words[k];
    const std::size_t wordEnd =
        std::clamp<std::size_t>(std::size_t{w.Start} + w.Length, from, size);
    const std::size_t next =
        k + 1 < words.size() ? std::clamp<std::size_t>(words[k + 1].Start, wordEnd, size) : size;
    const std::int64_t end = w.TimeMs + w.DurationMs;
    // The spaces get their own piece, stamped with the end, only when that end is not simply the
    // next word's start; otherwise the word keeps the spaces after it.
    if (w.Ended && (k + 1 == words.size() || words[k + 1].TimeMs != end)) {
      pieces.push_back({text.substr(from, wordEnd - from), w.TimeMs, true});
      pieces.push_back({text.substr(wordEnd, next - wordEnd), end, true});
    } else {
      pieces.push_back({text.substr(from, next - from), w.TimeMs, true});
    }
    from = next;
  }
  return pieces;
}

}  // namespace varlo::player
