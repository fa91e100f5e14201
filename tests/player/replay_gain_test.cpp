// ReplayGain from the tags mutagen writes (as taggers do), and the gain a
// track plays at in each mode.
#include "player/replay_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/tag_frames.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::TagFrame;

// A number is accepted with an optional single sign and surrounding spaces, with or without
// exponent, followed by at most one dB or LU in any case. A decimal comma, nan, inf, a doubled
// sign, no digits or a repeated unit are refused.
TEST(ReplayGain, NumbersAsTaggersWriteThem) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"-6.48 dB", true, -6.48},
      {"+2.10 dB", true, 2.1},
      {"-6.48", true, -6.48},
      {" -7.0 LU ", true, -7.0},
      {"0.988831", true, 0.988831},
      {"-6.48db", true, -6.48},
      {"1e1 dB", true, 10},
      {"", false, 0},
      {"dB", false, 0},
      {"-6,48 dB", false, 0},
      {"loud", false, 0},
      {"nan", false, 0},
      {"inf dB", false, 0},
      {"--3 dB", false, 0},
      {"+-3", false, 0},
      {"3 dB dB", false, 0},
  };
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(ParseReplayGainNumber(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

// Writes a placeholder file, tags it through mutagen with the frames given, and reads the
// ReplayGain tags back. problems is cleared before each read, so it holds only that read's
// messages.
class ReplayGainTags : public ::testing::Test {
 protected:
  TReplayGainTags Read(const std::vector<TagFrame>& frames) {
    test::WriteFileBytes(file, test::BytesOf("audio"));
    EXPECT_TRUE(test::WriteTagFrames(file, frames)) << "mutagen";
    problems.clear();
    return ReadReplayGainTags(file, problems);
  }
  test::TempDir dir;
  std::string file = dir.File("song.mp3");
  std::vector<std::string> problems;
};

// TXXX descriptions match in any case, and win over an RVA2 "track" frame in the same tag, whose
// -3 is not used.
TEST_F(ReplayGainTags, TxxxInAnyCaseElseRva2) {
  TReplayGainTags t = Read({{"TXXX", "replaygain_track_gain", "-7.25 dB"},
                            {"TXXX", "REPLAYGAIN_TRACK_PEAK", "0.912"},
                            {"TXXX", "ReplayGain_Album_Gain", "-6.00 dB"},
                            {"TXXX", "replaygain_album_peak", "1.05"},
                            {"RVA2", "track", "-3 0.5"}});
  EXPECT_EQ(t.TrackGain, -7.25);
  EXPECT_EQ(t.TrackPeak, 0.912);
  EXPECT_EQ(t.AlbumGain, -6.0);
  EXPECT_EQ(t.AlbumPeak, 1.05);
  EXPECT_TRUE(problems.empty());

  // Only RVA2, as some players write it: "track" and "album" by identification.
  t = Read(
      {{"RVA2", "track", "-4.5 0.75"}, {"RVA2", "Album", "-2 0.875"}, {"RVA2", "other", "9 1"}});
  EXPECT_EQ(t.TrackGain, -4.5);
  ASSERT_TRUE(t.TrackPeak);
  // RVA2 peaks come back only near the value written, hence EXPECT_NEAR.
  EXPECT_NEAR(*t.TrackPeak, 0.75, 1e-4);
  EXPECT_EQ(t.AlbumGain, -2.0);
  EXPECT_NEAR(*t.AlbumPeak, 0.875, 1e-4);

  // A tag with no ReplayGain frames leaves all four fields empty.
  t = Read({{"TALB", "Nothing here", ""}});
  EXPECT_FALSE(t.TrackGain || t.TrackPeak || t.AlbumGain || t.AlbumPeak);
}

// A gain that is no number and a negative peak are dropped. A gain past the limit is kept but held
// at +24 dB, and each case adds one message.
TEST_F(ReplayGainTags, WhatDoesNotParseIsNamedAndNeverAHugeGain) {
  const TReplayGainTags t = Read({{"TXXX", "REPLAYGAIN_TRACK_GAIN", "very loud"},
                                  {"TXXX", "REPLAYGAIN_TRACK_PEAK", "-1"},
                                  {"TXXX", "REPLAYGAIN_ALBUM_GAIN", "+96 dB"},
                                  {"TXXX", "REPLAYGAIN_ALBUM_PEAK", "0.5"}});
  EXPECT_FALSE(t.TrackGain);
  EXPECT_FALSE(t.TrackPeak);
  EXPECT_EQ(t.AlbumGain, 24.0);
  EXPECT_EQ(t.AlbumPeak, 0.5);
  // In the tag's order, which is mutagen's.
  EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()),
            std::set<std::string>(
                {"REPLAYGAIN_TRACK_GAIN \"very loud\" is not a number; ignored",
                 "REPLAYGAIN_TRACK_PEAK \"-1\" is no peak; ignored",
                 "REPLAYGAIN_ALBUM_GAIN \"+96 dB\" is beyond any loudness correction; held at "
                 "+24.00 dB"}));
}

// ReadAlbumTitle keeps the spaces as tagged. SameAlbumTitle compares without regard to case or
// surrounding spaces but not extra words. A missing file gives an empty title.
TEST_F(ReplayGainTags, AlbumTitles) {
  Read({{"TALB", "  Kind of Blue ", ""}});
  EXPECT_EQ(ReadAlbumTitle(file), u"  Kind of Blue ");
  EXPECT_TRUE(SameAlbumTitle(ReadAlbumTitle(file), u"kind of blue"));
  EXPECT_FALSE(SameAlbumTitle(u"Kind of Blue", u"Kind of Blue (Live)"));
  EXPECT_EQ(ReadAlbumTitle(dir.File("missing.mp3")), u"");
}

// Pre-amp: -8 + 3.5 = -4.5. Peak limits: +4 + 5 = 9 dB, but with a peak of 0.5 the gain is held at
// 20·log10(1/0.5), about 6.02. Without the guard it stays 9. Untagged: the fallback -4.5 is used,
// with the pre-amp of 6 not added. A fallback of 40 is held at kMaxPreampDb. Off gives 0 whatever
// the tags.
TEST(ReplayGain, TheGainEachModePlaysAt) {
  TReplayGainTags both;
  both.TrackGain = -8;
  both.TrackPeak = 0.5;
  both.AlbumGain = -5;
  both.AlbumPeak = 0.9;
  TReplayGainTags trackOnly;
  trackOnly.TrackGain = 4;
  trackOnly.TrackPeak = 0.5;
  const TReplayGainTags none;
  const struct {
    const char* what;
    const TReplayGainTags& tags;
    TReplayGainSettings settings;
    bool album;
    double db;
  } cases[] = {
      {"off", both, {rgOff, 6, 3, true}, true, 0},
      {"track", both, {rgTrack, 0, 0, true}, false, -8},
      {"album", both, {rgAlbum, 0, 0, true}, true, -5},
      {"pre-amp", both, {rgTrack, 3.5, 0, true}, false, -4.5},
      // The album gain stands in for a missing track gain and back.
      {"track gain for the album", trackOnly, {rgAlbum, 0, 0, false}, true, 4},
      // +4 dB on a peak of 0.5 would not clip; +9 dB would, held at +6.02.
      {"peak allows", trackOnly, {rgTrack, 0, 0, true}, false, 4},
      {"peak limits", trackOnly, {rgTrack, 5, 0, true}, false, 20 * std::log10(2.0)},
      {"no guard", trackOnly, {rgTrack, 5, 0, false}, false, 9},
      {"untagged", none, {rgAlbum, 6, -4.5, true}, true, -4.5},
      {"untagged, held", none, {rgTrack, 0, 40, true}, false, kMaxPreampDb},
  };
  // EXPECT_NEAR with 1e-9 covers rounding in the log10 case.
  for (const auto& c : cases)
    EXPECT_NEAR(ReplayGainDb(c.tags, c.settings, c.album), c.db, 1e-9) << c.what;
}

}  // namespace
}  // namespace varlo::player
