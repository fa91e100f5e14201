// One continuous tone cut in three at places inside MPEG frames, each part
// encoded by lame with its own delay and padding, played through SDL's disk
// driver: the output is mpg123's decoding of each part, joined sample for
// sample, with no silence and no step where one part meets the next.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "platform/mpg123_device.h"
#include "player/playback.h"
#include "sound_output.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::Samples;

class GaplessOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // 26.04, 26.9 and 23.6 frames of 1152 samples.
    const std::int64_t cuts[] = {0, 30000, 61000, 88200};
    const char* names[] = {"a.mp3", "b.mp3", "c.mp3"};
    for (int i = 0; i < 3; ++i) {
      const QString file = QString::fromStdString(dir.File(names[i]));
      if (!test::EncodeWithLame(test::Tone(cuts[i], cuts[i + 1] - cuts[i], 440, 12000),
                                file.toStdString()))
        GTEST_SKIP() << "no lame";
      const Samples decoded = test::DecodedByMpg123(file.toStdString());
      if (decoded.empty()) GTEST_SKIP() << "no mpg123";
      // The encoder's delay and padding are gone: the part's own length.
      ASSERT_EQ(decoded.size(), static_cast<std::size_t>(2 * (cuts[i + 1] - cuts[i])));
      files << file;
      decoded_[file] = decoded;
    }
  }

  // Plays until the playback stops and compares the sound with the decoded
  // parts in the order they played; the joins of parts that follow each
  // other on the tone show no step larger than the tone's own.
  void PlayAndCompare(const std::function<void(Playback&)>& start,
                      const std::function<void(Playback&, int)>& changed = {}) {
    test::DiskOutput look;
    Playback playback(std::make_unique<platform::TMpg123Device>());
    playback.add(files);
    start(playback);
    played = test::PlayedUntilStopped(playback, [&](int n) {
      if (changed) changed(playback, n);
    });
    Samples expected;
    std::vector<std::size_t> joins;
    for (const QString& f : played) {
      if (!expected.empty()) joins.push_back(expected.size());
      expected.insert(expected.end(), decoded_[f].begin(), decoded_[f].end());
    }
    ASSERT_TRUE(look.WaitFor(expected.size() / 2));
    const Samples out = look.Since();
    const std::ptrdiff_t at = test::Align(out, expected);
    ASSERT_GE(at, 0);
    EXPECT_LE(test::LargestDifference(out, at, expected), 1);
    // And then silence: nothing more was played.
    const auto end = out.begin() + at + static_cast<std::ptrdiff_t>(expected.size());
    EXPECT_TRUE(std::all_of(end, end + 2000, [](std::int16_t s) { return s == 0; }));

    int toneStep = 0;
    for (std::size_t i = 2; i < expected.size(); i += 2)
      if (std::find(joins.begin(), joins.end(), i) == joins.end())
        toneStep = std::max(toneStep, std::abs(expected[i] - expected[i - 2]));
    for (std::size_t k = 0; k < joins.size(); ++k) {
      if (files.indexOf(played[static_cast<qsizetype>(k + 1)]) !=
          files.indexOf(played[static_cast<qsizetype>(k)]) + 1)
        continue;
      const std::size_t j = static_cast<std::size_t>(at) + joins[k];
      EXPECT_LE(std::abs(out[j] - out[j - 2]), toneStep) << "join " << k;
    }
  }

  test::TempDir dir;
  QStringList files;
  QStringList played;
  std::map<QString, Samples> decoded_;
};

TEST_F(GaplessOutput, TheListInOrder) {
  PlayAndCompare([](Playback& p) { p.playEntry(0); });
  EXPECT_EQ(played, files);
}

TEST_F(GaplessOutput, Shuffle) {
  PlayAndCompare([](Playback& p) {
    p.setShuffle(true);
    p.playEntry(0);
  });
  ASSERT_EQ(played.size(), 3);
  EXPECT_EQ(QSet<QString>(played.begin(), played.end()).size(), 3);
}

// Parts queued to play next follow without a gap too; the list then goes on
// from the last of them.
TEST_F(GaplessOutput, Queue) {
  PlayAndCompare([](Playback& p) {
    p.playEntry(0);
    p.toggleQueued({2, 1});
  });
  EXPECT_EQ(played, QStringList({files[0], files[2], files[1], files[2]}));
}

// Repeat one plays the first part twice; then repeat all goes round once
// more; then repeat off ends the list.
TEST_F(GaplessOutput, RepeatOneThenAll) {
  PlayAndCompare(
      [](Playback& p) {
        p.setRepeat(rmOne);
        p.playEntry(0);
      },
      [](Playback& p, int changes) {
        if (changes == 1) p.setRepeat(rmAll);
        if (changes == 4) p.setRepeat(rmOff);
      });
  EXPECT_EQ(played,
            QStringList({files[0], files[0], files[1], files[2], files[0], files[1], files[2]}));
}

}  // namespace
}  // namespace varlo::player
