// The level of what the player sends to the sound output, per ReplayGain
// mode: each track's RMS through SDL's disk driver against mpg123's decoding
// of the file, within 0.05 dB of the gain its tags and the settings give.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/mpg123_device.h"
#include "player/playback.h"
#include "sound_output.h"
#include "support/tag_frames.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::Samples;

class ReplayGainOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two tracks of album X, one of album Y whose stored peak holds its gain
    // at +6.02 dB, and one without tags.
    const struct {
      const char* name;
      double hz;
      std::vector<test::TagFrame> frames;
    } tracks[] = {
        {"x1.mp3",
         330,
         {{"TALB", "X", ""},
          {"TXXX", "REPLAYGAIN_TRACK_GAIN", "-6.00 dB"},
          {"TXXX", "REPLAYGAIN_ALBUM_GAIN", "-3.00 dB"},
          {"TXXX", "REPLAYGAIN_ALBUM_PEAK", "0.3"}}},
        {"x2.mp3",
         440,
         {{"TALB", "X", ""},
          {"TXXX", "replaygain_track_gain", "-9.00 dB"},
          {"TXXX", "replaygain_album_gain", "-3.00 dB"}}},
        {"y.mp3", 550, {{"TALB", "Y", ""}, {"RVA2", "track", "8 0.5"}, {"RVA2", "album", "8 0.5"}}},
        {"u.mp3", 660, {}},
    };
    for (const auto& t : tracks) {
      const std::string file = dir.File(t.name);
      if (!test::EncodeWithLame(test::Tone(0, 26000, t.hz, 3000), file)) GTEST_SKIP() << "no lame";
      const Samples decoded = test::DecodedByMpg123(file);
      if (decoded.empty()) GTEST_SKIP() << "no mpg123";
      if (!t.frames.empty()) ASSERT_TRUE(test::WriteTagFrames(file, t.frames)) << "mutagen";
      files << QString::fromStdString(file);
      reference.push_back(test::Rms(decoded, 0, decoded.size() / 2));
      lengths.push_back(decoded.size() / 2);
      decoded_.insert(decoded_.end(), decoded.begin(), decoded.end());
    }
  }

  // Plays the list in order with the settings; the gain of each track in dB.
  std::vector<double> Gains(const TReplayGainSettings& settings) {
    test::DiskOutput look;
    Playback playback(std::make_unique<platform::TMpg123Device>());
    playback.add(files);
    playback.setReplayGain(settings);
    playback.playEntry(0);
    const QStringList played = test::PlayedUntilStopped(playback);
    EXPECT_EQ(played, files);
    EXPECT_TRUE(look.WaitFor(decoded_.size() / 2));
    const Samples out = look.Since();
    // The tracks follow each other without a gap, the first where the sound starts.
    const std::ptrdiff_t first = test::Align(out, decoded_);
    EXPECT_GE(first, 0);
    std::vector<double> gains;
    std::size_t at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(first, 0)) / 2;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      gains.push_back(20 * std::log10(test::Rms(out, at, lengths[k]) / reference[k]));
      at += lengths[k];
    }
    return gains;
  }

  test::TempDir dir;
  QStringList files;
  std::vector<double> reference;
  std::vector<std::size_t> lengths;
  Samples decoded_;
};

TEST_F(ReplayGainOutput, EachModeAtTheTagsGain) {
  const double heldByPeak = 20 * std::log10(2.0);
  const struct {
    const char* what;
    TReplayGainSettings settings;
    std::vector<double> gains;
  } cases[] = {
      {"off", {rgOff, 5, 5, true}, {0, 0, 0, 0}},
      {"track", {rgTrack, 0, -2, true}, {-6, -9, heldByPeak, -2}},
      {"album", {rgAlbum, 0, -2, true}, {-3, -3, heldByPeak, -2}},
      // X is played in order: its album gain; Y stands alone: its track gain.
      {"album in order, pre-amp", {rgAlbumInOrder, 2, 1, true}, {-1, -1, heldByPeak, 1}},
      {"track, no clipping guard", {rgTrack, 0, 0, false}, {-6, -9, 8, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> gains = Gains(c.settings);
    ASSERT_EQ(gains.size(), c.gains.size());
    for (std::size_t k = 0; k < gains.size(); ++k)
      EXPECT_NEAR(gains[k], c.gains[k], 0.05) << files[static_cast<qsizetype>(k)].toStdString();
  }
}

}  // namespace
}  // namespace varlo::player
