// Word times: enhanced LRC and SYLT syllables give the same words, and the
// writers give them back; how far a line is sung at a time.
#include "player/timed_lines.h"

#include <gtest/gtest.h>

#include "player/lrc_lyrics.h"
#include "player/timed_lyrics_source.h"
#include "player/timed_lyrics_writer.h"
#include "tags/synced_lyrics_frame.h"

using namespace varlo::player;
using varlo::tags::TID3SyncedLyricsFrame;
using varlo::tags::TID3SyncedText;

namespace varlo::player {
// Declared here so that gtest can find it for TTimedLine by argument-dependent lookup.
void PrintTo(const TTimedLine& l, std::ostream* os);  // in lrc_lyrics_test.cpp
}  // namespace varlo::player

namespace {

using Lines = std::vector<TTimedLine>;

// Sets the entries on a frame and reads lines back. In the cases, an entry whose text starts with
// a newline opens a new line at that entry's time.
std::vector<TTimedLine> FromSylt(const std::vector<TID3SyncedText>& entries) {
  TID3SyncedLyricsFrame frame(nullptr);
  frame.SetLines(entries);
  return SyncedLyricsLines(frame, 0);
}

}  // namespace

TEST(WordTimes, EnhancedLrcAndSyltSyllablesGiveTheSameWords) {
  const std::u16string shalom = u"\u05E9\u05DC\u05D5\u05DD", olam = u"\u05E2\u05D5\u05DC\u05DD";
  // Each case is checked four ways: parsing LRC, reading SYLT, writing LRC and parsing it, and
  // writing SYLT entries and reading them.
  struct Case {
    const char* name;
    std::u16string lrc;
    std::vector<TID3SyncedText> sylt;
    // In each expected word the first two numbers are its start and length in ms, and the next two
    // its offset and length in the line's text. For example, line at 5200 runs to Next at 7000,
    // giving 1800. In "ends stamped", the stamps of the space and the empty entry end la at 1400
    // and li at 2500. In the Hebrew case, offsets count UTF-16 units (0, then 5).
    Lines lines;
  } cases[] = {
      {"a word per stamp; the last lasts until the next line, at most 3 s",
       u"[00:04.10]<00:04.10>Word <00:04.60>timed <00:05.20>line\n[00:07.00]<00:07.00>Next",
       {{u"\nWord ", 4100}, {u"timed ", 4600}, {u"line", 5200}, {u"\nNext", 7000}},
       {{4100, u"Word timed line", {{4100, 500, 0, 4}, {4600, 600, 5, 5}, {5200, 1800, 11, 4}}},
        {7000, u"Next", {{7000, kMaxOpenWordMs, 0, 4}}}}},
      {"ends stamped",
       u"[00:01.00]<00:01.00>la<00:01.40> <00:02.00>li<00:02.50>",
       {{u"\nla", 1000}, {u" ", 1400}, {u"li", 2000}, {u"", 2500}},
       {{1000, u"la li", {{1000, 400, 0, 2, true}, {2000, 500, 3, 2, true}}}}},
      {"text before the first stamp is sung at the line's time",
       u"[00:01.00]Oh <00:01.50>yeah",
       {{u"\nOh ", 1000}, {u"yeah", 1500}},
       {{1000, u"Oh yeah", {{1000, 500, 0, 2}, {1500, kMaxOpenWordMs, 3, 4}}}}},
      {"the first word after the line's time",
       u"[00:01.00]<00:01.30>late\n[00:02.00]<00:02.00>on",
       {{u"\n", 1000}, {u"late", 1300}, {u"\non", 2000}},
       {{1000, u"late", {{1300, 700, 0, 4}}}, {2000, u"on", {{2000, kMaxOpenWordMs, 0, 2}}}}},
      {"Hebrew, in reading order",
       u"[00:02.00]<00:02.00>" + shalom + u" <00:02.80>" + olam,
       {{u"\n" + shalom + u" ", 2000}, {olam, 2800}},
       {{2000, shalom + u" " + olam, {{2000, 800, 0, 4}, {2800, kMaxOpenWordMs, 5, 4}}}}},
      {"a time that goes back is held at the word before",
       u"[00:01.00]<00:01.00>a <00:00.50>b",
       {{u"\na ", 1000}, {u"b", 500}},
       {{1000, u"a b", {{1000, 0, 0, 1}, {1000, kMaxOpenWordMs, 2, 1}}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLrc(c.lrc).Lines, c.lines) << c.name;
    EXPECT_EQ(FromSylt(c.sylt), c.lines) << c.name;
    // And back through each writer to the same words.
    TTimedLyrics lyrics;
    // Only the lines are set; every other field keeps its default.
    lyrics.Lines = c.lines;
    EXPECT_EQ(ParseLrc(LrcText(lyrics)).Lines, c.lines) << c.name;
    EXPECT_EQ(FromSylt(SyncedEntries(c.lines)), c.lines) << c.name;
  }
}

TEST(WordTimes, HowFarALineIsSung) {
  const TTimedLine line{1000, u"la li", {{1000, 400, 0, 2, true}, {2000, 500, 3, 2, true}}};
  struct Case {
    std::int64_t at;
    int word;
    // LitUnits is the word's offset plus the sung fraction of its length. At 2250, li (offset 3,
    // length 2) is half sung, giving 3 + 1 = 4. In the gap from 1400 to 2000, la stays whole at 0
    // + 2.
    double fraction, lit;
  } cases[] = {
      {900, -1, 0, 0}, {1000, 0, 0, 0},   {1200, 0, 0.5, 1}, {1700, 0, 1, 2},
      {2000, 1, 0, 3}, {2250, 1, 0.5, 4}, {9000, 1, 1, 5},
  };
  for (const auto& c : cases) {
    const TWordFill fill = WordFillAt(line, c.at);
    EXPECT_EQ(fill.Word, c.word) << c.at;
    EXPECT_DOUBLE_EQ(fill.Fraction, c.fraction) << c.at;
    EXPECT_DOUBLE_EQ(fill.LitUnits, c.lit) << c.at;
  }
  // A line with no words never lights one, at any time.
  EXPECT_EQ(WordFillAt({1000, u"whole line"}, 5000).Word, -1) << "no words, nothing lit";
  const TWordFill instant = WordFillAt({0, u"a", {{100, 0, 0, 1}}}, 100);
  // A zero length gives a fraction of 1 rather than a division by zero.
  EXPECT_EQ(instant.Fraction, 1) << "a word of no length is sung at once";
}
