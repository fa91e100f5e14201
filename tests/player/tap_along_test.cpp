// Tapping along: stamps of lines and words, taken back, into timed lines; the
// plain lyrics found to tap to.
#include "player/tap_along.h"

#include <gtest/gtest.h>

#include "player/timed_lyrics_writer.h"
#include "support/test_files.h"
#include "tags/tag_facade.h"

using namespace varlo::player;
using namespace varlo::test;

namespace varlo::player {
// gtest finds PrintTo by argument-dependent lookup, so it must be declared in TTimedLine's
// namespace for failures to print lines readably.
void PrintTo(const TTimedLine& l, std::ostream* os);  // in lrc_lyrics_test.cpp
}  // namespace varlo::player

TEST(TapAlong, LinesAndWordsStampedInTurnAndTakenBack) {
  TTapAlong taps({u"Word timed line", u"Next", u"last one"});
  // Nothing has been stamped yet, so there is nothing to take back.
  EXPECT_FALSE(taps.TakeBack());
  EXPECT_TRUE(taps.StampLine(1000));
  EXPECT_TRUE(taps.StampWord(1500));  // "timed": the line's stamp was "Word"'s
  EXPECT_TRUE(taps.StampWord(1400));  // held at the stamp before it
  EXPECT_TRUE(taps.StampWord(3000));  // past the last word: the next line
  EXPECT_EQ(taps.CurrentLine(), 1);
  EXPECT_TRUE(taps.StampLine(4000));
  EXPECT_FALSE(taps.StampLine(5000)) << "every line is stamped";
  EXPECT_TRUE(taps.HasWordStamps());
  // The second number of each word is the time to the next stamp: Word runs 1000→1500 (500), timed
  // is held at 1500 (0), and line runs to the next line's 3000 (1500). The last two numbers are
  // each word's offset and length in the text. The last line got no word taps, so it has no words.
  EXPECT_EQ(
      taps.Result(),
      (std::vector<TTimedLine>{
          {1000, u"Word timed line", {{1000, 500, 0, 4}, {1500, 0, 5, 5}, {1500, 1500, 11, 4}}},
          {3000, u"Next", {{3000, 1000, 0, 4}}},
          {4000, u"last one"}}));

  // Taken back one stamp at a time, in the reverse order.
  EXPECT_TRUE(taps.TakeBack());
  // The first take-back removes the last line's 4000.
  EXPECT_EQ(taps.TimedLines(), 2);
  EXPECT_TRUE(taps.TakeBack());
  EXPECT_EQ(taps.TimedLines(), 1);
  EXPECT_EQ(taps.LineTime(1), -1);
  EXPECT_TRUE(taps.TakeBack());
  // Next comes line's held 1500.
  EXPECT_EQ(taps.WordTimes(0), (std::vector<std::int64_t>{1000, 1500}));
  EXPECT_TRUE(taps.TakeBack());
  // With timed's stamp gone, only Word's time is left, and that equals the line's own time.
  EXPECT_TRUE(taps.WordTimes(0).empty()) << "the line is timed whole again";
  EXPECT_EQ(taps.Result(), (std::vector<TTimedLine>{{1000, u"Word timed line"}}));
  EXPECT_TRUE(taps.TakeBack());
  // The fifth take-back removes the line stamp itself.
  EXPECT_FALSE(taps.HasStamps());
  EXPECT_TRUE(taps.Result().empty());
  // A word tap first stamps the first line and its first word.
  EXPECT_TRUE(taps.StampWord(200));
  // The single word stamp covers all 15 characters of the line. With no later stamp, it lasts
  // kMaxOpenWordMs.
  EXPECT_EQ(taps.Result(),
            (std::vector<TTimedLine>{{200, u"Word timed line", {{200, kMaxOpenWordMs, 0, 15}}}}));
}

TEST(TapAlong, LinesToTapAndTheLrcBesideTheTrack) {
  // Each line is trimmed, \r\n, \r and \n all split lines, and blank lines are dropped.
  EXPECT_EQ(TapLines(u"  one \r\n\r\n\ttwo\rthree\n \n"),
            (std::vector<std::u16string>{u"one", u"two", u"three"}));
  EXPECT_TRUE(TapLines(u" \n\r\n").empty());
  // Runs of spaces and tabs split the words a, bc and d.
  EXPECT_EQ(TapWords(u" a  bc\td ").size(), 3u);
  const struct {
    const char* track;
    const char* lrc;
  } cases[] = {{"/m/song.mp3", "/m/song.lrc"},
               {"/m/a.b/song", "/m/a.b/song.lrc"},
               {"/m/.hidden", "/m/.hidden.lrc"},
               {"song.MP3", "song.lrc"}};
  // Only an extension in the file name is replaced, whatever its case. A dot in a folder name, or
  // a name that starts with a dot, just gets .lrc added.
  for (const auto& c : cases) EXPECT_EQ(LrcPathFor(c.track), c.lrc) << c.track;
}

TEST(TapAlong, PlainLyricsFromTheFrameElseTheTextFileBeside) {
  TempDir dir;
  const std::string track = dir.File("song.mp3");
  // The bytes are not audio, so the tag holds nothing.
  WriteFileBytes(track, BytesOf("not audio"));
  varlo::tags::TID3v2 tag;
  tag.SetFileName(track);
  tag.SetActive(true);
  EXPECT_TRUE(FindUntimedLyrics(tag, track).Text.empty());
  // Song.TXT differs from song.mp3 in case and is still found.
  WriteFileBytes(dir.File("Song.TXT"), BytesOf("from the text file\n"));
  TUntimedLyrics found = FindUntimedLyrics(tag, track);
  EXPECT_EQ(found.Text, u"from the text file\n");
  EXPECT_FALSE(found.InTag);
  EXPECT_EQ(found.TextFile, dir.File("Song.TXT"));

  PutPlainLyrics(tag, u"la letra", {"spa", u""});
  PutPlainLyrics(tag, u"[00:01.00]the words\n[00:02.00]in time", {"eng", u""});
  // No user language is given: English is chosen over Spanish.
  found = FindUntimedLyrics(tag, track, {"", {}});
  EXPECT_TRUE(found.InTag);
  EXPECT_EQ(found.Key, (TLyricsFrameKey{"eng", u""})) << "English without the user's language";
  EXPECT_EQ(found.Text, u"the words\nin time") << "LRC text gives its lines";
  // Spanish is chosen when it is the user's language.
  found = FindUntimedLyrics(tag, track, {"spa", {}});
  EXPECT_EQ(found.Text, u"la letra");
}
