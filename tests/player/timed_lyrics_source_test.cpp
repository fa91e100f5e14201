// Which timed lyrics a track gets: the frame, the file beside it, LRC in the
// plain lyrics frame; and the bounds on the file.
#include "player/timed_lyrics_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "player/timed_lyrics_writer.h"
#include "support/test_files.h"
#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/synced_lyrics_frame.h"

using namespace varlo::player;
using namespace varlo::tags;
using namespace varlo::test;

namespace varlo::player {
// Declaring the printer in the type's own namespace lets gtest find it by argument-dependent
// lookup, so failed comparisons of Lines show readable entries.
void PrintTo(const TTimedLine& l, std::ostream* os);  // in lrc_lyrics_test.cpp
}  // namespace varlo::player

namespace {

using Lines = std::vector<TTimedLine>;

// Which sources MakeTrack writes; with all three off the track still gets a plain lyrics frame,
// but one with no timestamps in it.
struct Sources {
  bool sylt = false, lrc = false, usltLrc = false;
};

// A track "Song.mp3" in dir with the asked sources; the SYLT says "frame",
// the file "file", the USLT "uslt", each at 1 s.
std::string MakeTrack(const TempDir& dir, const Sources& s) {
  // The stem matters: the lyrics file is looked for beside the track under the same stem, here
  // Song.lrc.
  const std::string path = dir.File("Song.mp3");
  // An empty path tells the caller that no MP3 could be made, and the tests skip on it.
  if (!MakeMp3(path)) return {};
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  if (s.sylt) {
    auto* f = TID3SyncedLyricsFrame::FindOrCreate(&tag, sctLyrics);
    f->SetLanguage("eng");
    f->SetLines({{u"frame", 1000}});
  }
  // The plain lyrics frame is written in every case; only usltLrc decides whether its text is LRC
  // or untimed words.
  auto* uslt = TID3ContentFrame::FindOrCreate(&tag, fiUnsyncedLyrics);
  uslt->SetLanguage("eng");
  uslt->SetText(s.usltLrc ? u"[00:01.00]uslt" : u"plain words");
  // The tag is committed before the .lrc file is written, so each source is on disk when Find
  // runs.
  tag.Commit();
  if (s.lrc) WriteFileBytes(dir.File("Song.lrc"), BytesOf("[00:01.00]file\n"));
  return path;
}

// A fresh controller reads the tag back from disk rather than reusing the one MakeTrack filled in.
TTimedLyricsFound Find(const std::string& path) {
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  return FindTimedLyrics(tag, path);
}

}  // namespace

// Each case drops the source that outranked the one before, so the order proven is synced frame,
// then the file beside the track, then LRC in the plain frame, then none; untimed plain words
// count as none.
TEST(TimedLyricsSource, TheFirstFoundWins) {
  struct Case {
    Sources sources;
    TTimedLyricsOrigin origin;
    const char16_t* text;
  } cases[] = {
      {{true, true, true}, tloSyncedFrame, u"frame"},
      {{false, true, true}, tloLrcFile, u"file"},
      {{false, false, true}, tloLyricsFrame, u"uslt"},
      {{false, false, false}, tloNone, nullptr},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, so no Song.lrc is left over from an earlier case.
    TempDir dir;
    const std::string path = MakeTrack(dir, c.sources);
    if (path.empty()) GTEST_SKIP() << "lame is missing";
    const TTimedLyricsFound found = Find(path);
    EXPECT_EQ(found.Origin, c.origin) << c.origin;
    if (c.text)
      EXPECT_EQ(found.Lyrics.Lines, (Lines{{1000, c.text}})) << c.origin;
    else
      EXPECT_TRUE(found.Lyrics.Lines.empty());
    EXPECT_EQ(found.Message, "");
  }
}

// The stem "Song.Name" keeps its inner dot. A differently cased file is found while it is the only
// one, the exact name wins once both exist, and a missing folder gives an empty path.
TEST(TimedLyricsSource, TheLrcFileIsFoundInAnyLetterCase) {
  TempDir dir;
  const std::string track = dir.File("Song.Name.mp3");
  WriteFileBytes(track, {});
  EXPECT_EQ(FindLrcBeside(track), "");
  WriteFileBytes(dir.File("SONG.NAME.LRC"), {});
  EXPECT_EQ(FindLrcBeside(track), dir.File("SONG.NAME.LRC"));
  WriteFileBytes(dir.File("Song.Name.lrc"), {});
  EXPECT_EQ(FindLrcBeside(track), dir.File("Song.Name.lrc")) << "the exact name first";
  EXPECT_EQ(FindLrcBeside(dir.Path() + "/missing/x.mp3"), "");
}

// The track's plain frame holds LRC, so when the file beside it cannot be used that frame still
// serves, and Message names the file and the reason.
TEST(TimedLyricsSource, AFileThatCannotBeUsedIsNamedAndTheNextSourceServes) {
  TempDir dir;
  const std::string path = MakeTrack(dir, {false, false, true});
  if (path.empty()) GTEST_SKIP() << "lame is missing";
  const std::string lrc = dir.File("Song.lrc");
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(lrc.c_str(), 0600), 0); },
       "it is not a regular file but a FIFO"},
      {"a folder", [&] { ASSERT_EQ(::mkdir(lrc.c_str(), 0700), 0); },
       "it is not a regular file but a folder"},
      {"too large",
       [&] {
         WriteFileBytes(lrc, {});
         // (16 << 20) + 1 = 16777217 bytes, one byte past 16 MiB; truncate grows the empty file to
         // that size without writing to it.
         ASSERT_EQ(::truncate(lrc.c_str(), (16 << 20) + 1), 0);
       },
       "it is larger than the limit of 16 MiB"},
      {"no timed lines", [&] { WriteFileBytes(lrc, BytesOf("just words\n")); }, "no timed lines"},
  };
  // Whatever the last case left is removed first: unlink takes a file or a FIFO, rmdir a folder,
  // and the call that does not fit simply fails.
  for (const auto& c : cases) {
    ::unlink(lrc.c_str());
    ::rmdir(lrc.c_str());
    c.make();
    const TTimedLyricsFound found = Find(path);
    EXPECT_EQ(found.Origin, tloLyricsFrame) << c.name;
    EXPECT_EQ(found.Message, "Lyrics file " + lrc + ": " + c.message) << c.name;
  }
}

// SyncedLyricsLines turns SYLT entries into timed lines in milliseconds, sorted by time. A "\n" or
// "\r\n" at the start of an entry begins a new line, and the entries between breaks become the
// words of that line.
TEST(TimedLyricsSource, SyncedFrameLinesInMillisecondsFromEitherFormat) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  // lame's 44.1 kHz Layer III: 1152 samples a frame.
  const double perFrame = MillisecondsPerMpegFrame(tag.FileInfo());
  // 1152000 / 44100 ≈ 26.122 ms per frame.
  EXPECT_NEAR(perFrame, 1152000.0 / 44100, 1e-9);
  auto* f = TID3SyncedLyricsFrame::FindOrCreate(&tag, sctLyrics);
  struct Case {
    const char* name;
    TID3TimestampFormat format;
    std::vector<TID3SyncedText> entries;
    Lines lines;
  } cases[] = {
      {"a line per entry",
       tfMilliseconds,
       {{u"b", 2000}, {u"a", 1000}},
       {{1000, u"a"}, {2000, u"b"}}},
      {"syllables joined to their line as its words",
       tfMilliseconds,
       {{u"\nla ", 1000}, {u"li", 1500}, {u"\r\nlo", 3000}, {u"\n", 4000}},
       {{1000, u"la li", {{1000, 500, 0, 2}, {1500, 1500, 3, 2}}},
        {3000, u"lo", {{3000, 1000, 0, 2}}},
        {4000, u""}}},
      {"MPEG frames", tfMPEGFrames, {{u"x", 38}}, {{993, u"x"}}},
  };
  for (const auto& c : cases) {
    // One frame is reused; each case overwrites its timestamp format and its entries.
    f->SetTimestampFormat(c.format);
    f->SetLines(c.entries);
    // In the syllable case "la" takes characters 0–1 and "li" characters 3–4 of "la li", and each
    // word lasts until the next entry starts: 1500 − 1000 = 500 and 3000 − 1500 = 1500. The last
    // "\n" gives an empty line at 4000. With MPEG frames, 38 × 26.122 ≈ 992.65 rounds to 993.
    EXPECT_EQ(SyncedLyricsLines(*f, perFrame), c.lines) << c.name;
  }
}

TEST(TimedLyricsWriter, SavedLyricsAreFoundAgainAndPlainCopyMatches) {
  TempDir dir;
  const std::string path = dir.File("s.mp3");
  if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
  // The empty line at 1500 checks that a blank line survives the round trip, and the Hebrew one
  // that non-Latin text does too.
  const Lines lines = {{0, u"a"}, {1500, u""}, {3000, u"\u05D0\u05D1"}};
  {
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    PutTimedLyrics(tag, lines, {"eng", u""});
    tag.Commit();
  }
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  const TTimedLyricsFound found = TimedLyricsInTag(tag);
  EXPECT_EQ(found.Origin, tloSyncedFrame);
  EXPECT_EQ(found.Lyrics.Lines, lines);
  // On disk every line after the first is stored with a leading "\n" as its line break.
  EXPECT_EQ(TID3SyncedLyricsFrame::Find(&tag, sctLyrics)->Lines()[2].Text, u"\n\u05D0\u05D1");
  // The plain copy joins the texts with "\n", so the empty line leaves a blank line between "a"
  // and the Hebrew text.
  EXPECT_EQ(TID3ContentFrame::Find(&tag, fiUnsyncedLyrics)->Text(), u"a\n\n\u05D0\u05D1");
  EXPECT_EQ(TID3ContentFrame::Find(&tag, fiUnsyncedLyrics)->Language(), "eng");
}

// ChooseLyricsVersion returns an index into the versions, or -1 when there are none. An exact
// language-and-description pick wins. Without one, the user's language is tried, with "ger"
// matching "deu"; then English in any case ("ENG" at 1 comes before "eng" at 2); then the first
// version. A pick whose description is gone falls back to its language, and a pick whose language
// is gone falls back to the rule.
TEST(TimedLyricsSource, OfSeveralVersionsThePickTheUsersLanguageEnglishTheFirst) {
  const std::vector<TLyricsFrameKey> versions = {
      {"heb", u""}, {"ENG", u""}, {"eng", u"karaoke"}, {"deu", u""}};
  const std::vector<TLyricsFrameKey> noEnglish = {{"heb", u""}, {"spa", u""}};
  struct Case {
    const char* name;
    const std::vector<TLyricsFrameKey>& versions;
    TLyricsPreference preference;
    int chosen;
  } cases[] = {
      {"no language of the user's: English", versions, {"", {}}, 1},
      {"the user's language", versions, {"heb", {}}, 0},
      {"the user's language in another code", versions, {"ger", {}}, 3},
      {"the user's language missing: English", versions, {"fre", {}}, 1},
      {"no English: the first", noEnglish, {"fre", {}}, 0},
      {"the pick", versions, {"heb", {"eng", u"karaoke"}}, 2},
      {"a pick whose description is gone: its language", versions, {"heb", {"eng", u"x"}}, 1},
      {"a pick whose language is gone: the rule", versions, {"heb", {"fre", u""}}, 0},
      {"none", {}, {"heb", {}}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseLyricsVersion(c.versions, c.preference), c.chosen) << c.name;
}

// Versions lists the lyrics frames in tag order, leaving the chords frame out, and Others is
// Versions without the one shown. Passing an Other as the pick swaps which version is shown.
TEST(TimedLyricsSource, TheTagOffersItsOtherTimedVersions) {
  TempDir dir;
  const std::string path = dir.File("s.mp3");
  if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
  {
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    // Hebrew first, as the file that showed only Hebrew had it; chords are
    // not lyrics.
    PutTimedLyrics(tag, {{1000, u"\u05E9\u05DC\u05D5\u05DD"}}, {"heb", u""});
    PutTimedLyrics(tag, {{1000, u"Hello"}}, {"eng", u""});
    // AddFrame adds a further SYLT frame whose content type is then set to chords, so it sits
    // beside the two lyrics frames.
    auto* chords = static_cast<TID3SyncedLyricsFrame*>(tag.AddFrame(fiSyncedLyrics));
    chords->SetContentType(sctChord);
    chords->SetLanguage("spa");
    chords->SetLines({{u"Am", 10}});
    tag.Commit();
  }
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  TTimedLyricsFound found = FindTimedLyrics(tag, path, {"", {}});
  EXPECT_EQ(found.Lyrics.Lines, (Lines{{1000, u"Hello"}}));
  EXPECT_EQ(found.Versions, (std::vector<TLyricsFrameKey>{{"heb", u""}, {"eng", u""}}));
  EXPECT_EQ(found.Others(), (std::vector<TLyricsFrameKey>{{"heb", u""}}));
  found = FindTimedLyrics(tag, path, {"", found.Others()[0]});
  EXPECT_EQ(found.Lyrics.Lines, (Lines{{1000, u"\u05E9\u05DC\u05D5\u05DD"}}));
  EXPECT_EQ(found.Others(), (std::vector<TLyricsFrameKey>{{"eng", u""}}));
}

// PutTimedLyrics looks up the synced frame by language, so "de" reaches the "deu" frame, which
// keeps its code and gets the new lines. A frame in another language, synced or plain, is left
// alone. An empty key falls back to DefaultLyricsLanguage.
TEST(TimedLyricsWriter, WritesTheFramesOfItsLanguageAndLeavesTheOthers) {
  TempDir dir;
  const std::string path = dir.File("w.mp3");
  if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  auto* spanish = TID3ContentFrame::FindOrCreate(&tag, fiUnsyncedLyrics);
  spanish->SetLanguage("spa");
  spanish->SetText(u"la letra");
  auto* german = PutTimedLyrics(tag, {{0, u"alt"}}, {"deu", u""});
  EXPECT_EQ(PutTimedLyrics(tag, {{0, u"neu"}}, {"de", u""}), german) << "one language, two codes";
  EXPECT_EQ(german->Language(), "deu");
  auto* english = PutTimedLyrics(tag, {{0, u"new"}}, {"eng", u""});
  EXPECT_NE(english, german);
  EXPECT_EQ(spanish->Text(), u"la letra");
  EXPECT_EQ(german->Lines(), (std::vector<TID3SyncedText>{{u"neu", 0}}));
  EXPECT_EQ(PutPlainLyrics(tag, u"x", {})->Language(), DefaultLyricsLanguage());
}
