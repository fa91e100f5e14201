// The roll's place as a function of playback time, and the playback time
// between the device's reports, on a fake clock.
#include "player/lyrics_roll.h"

#include <gtest/gtest.h>

using namespace varlo::player;

namespace {

// Four lines of 40 pixels under 100 pixels of details, in an area of 500:
// the reading height is at 200, so a line's middle stands there when the
// offset is its top + 20 - 200.
const std::vector<TRollLine> kLines = {
    {2000, 100, 40}, {5000, 140, 40}, {6000, 180, 40}, {10000, 220, 40}};
constexpr double kArea = 500;
constexpr double kStart = -500;  // the text starts just below the area

double ReadingY(const TRollPosition& p, const TRollLine& l) {
  return l.Top + l.Height / 2 - p.Offset;
}

}  // namespace

TEST(LyricsRoll, EachLineStandsAtTheReadingHeightAtItsTime) {
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const TRollPosition p = RollPosition(kLines, kLines[i].TimeMs, kArea, kStart);
    EXPECT_EQ(p.CurrentLine, static_cast<int>(i));
    EXPECT_DOUBLE_EQ(ReadingY(p, kLines[i]), kArea * kReadingHeight) << i;
  }
}

TEST(LyricsRoll, MovesSmoothlyBetweenLineTimes) {
  struct Case {
    std::int64_t time;
    double offset;
    int current;
  } cases[] = {
      {0, -500, -1},     // at the start of the track
      {1000, -290, -1},  // halfway to the first line
      {2000, -80, 0},    // the first line: 120 - 200
      {3500, -60, 0},    // halfway in three seconds to the second line (-40)
      {5500, -20, 1},    // halfway to the third (0)
      {8000, 20, 2},     // halfway to the last (40)
      {10000, 40, 3},    // the last line
      {99000, 40, 3},    // stays after it
  };
  for (const auto& c : cases) {
    const TRollPosition p = RollPosition(kLines, c.time, kArea, kStart);
    EXPECT_DOUBLE_EQ(p.Offset, c.offset) << c.time;
    EXPECT_EQ(p.CurrentLine, c.current) << c.time;
  }
  // No step anywhere: 10 ms of playback never move the text more than a few pixels.
  double last = RollPosition(kLines, 0, kArea, kStart).Offset;
  for (std::int64_t t = 10; t <= 12000; t += 10) {
    const double now = RollPosition(kLines, t, kArea, kStart).Offset;
    EXPECT_LE(std::abs(now - last), 3.0) << t;
    EXPECT_GE(now, last) << "the roll only moves up while playing, at " << t;
    last = now;
  }
}

TEST(LyricsRoll, ASeekOrAPauseIsInStepAtOnce) {
  TPlaybackClock clock;
  clock.Report(1000, true, 50000);
  EXPECT_EQ(clock.PositionAt(50400), 1400);
  // A seek: the very next frame shows the place of the new time.
  clock.Report(6000, true, 50500);
  EXPECT_EQ(clock.PositionAt(50500), 6000);
  const TRollPosition p = RollPosition(kLines, clock.PositionAt(50500), kArea, kStart);
  EXPECT_EQ(p.CurrentLine, 2);
  EXPECT_DOUBLE_EQ(ReadingY(p, kLines[2]), 200);
  // Paused: time stands, however long.
  clock.Report(6200, false, 50700);
  EXPECT_EQ(clock.PositionAt(90000), 6200);
  // Resumed at double speed.
  clock.Report(6200, true, 91000, 2.0);
  EXPECT_EQ(clock.PositionAt(91250), 6700);
  // A device that stops reporting does not carry the roll away.
  EXPECT_EQ(clock.PositionAt(99000), 6200 + 2 * TPlaybackClock::maxAheadMs);
  // A clock that goes back does not move the roll back.
  EXPECT_EQ(clock.PositionAt(90000), 6200);
}

TEST(LyricsRoll, EdgeCases) {
  EXPECT_EQ(RollPosition({}, 5000, kArea, kStart).Offset, kStart);
  EXPECT_EQ(RollPosition({}, 5000, kArea, kStart).CurrentLine, -1);
  // A first line at time 0 is at the reading height from the start.
  const std::vector<TRollLine> atZero = {{0, 0, 30}, {0, 30, 30}, {1000, 60, 30}};
  const TRollPosition p = RollPosition(atZero, 0, kArea, kStart);
  EXPECT_EQ(p.CurrentLine, 1) << "of lines at the same time the last is sung";
  EXPECT_DOUBLE_EQ(p.Offset, 45 - 200);
  // A timing shift that puts a line before 0.
  const std::vector<TRollLine> early = {{-300, 0, 30}, {700, 30, 30}};
  EXPECT_EQ(RollPosition(early, 0, kArea, kStart).CurrentLine, 0);
  EXPECT_DOUBLE_EQ(RollPosition(early, -300, kArea, kStart).Offset, 15 - 200);
}

TEST(LyricsRoll, AClickFindsTheLineUnderIt) {
  EXPECT_EQ(RollLineAt(kLines, 99), -1);
  EXPECT_EQ(RollLineAt(kLines, 100), 0);
  EXPECT_EQ(RollLineAt(kLines, 179.5), 1);
  EXPECT_EQ(RollLineAt(kLines, 259), 3);
  EXPECT_EQ(RollLineAt(kLines, 260), -1);
}
