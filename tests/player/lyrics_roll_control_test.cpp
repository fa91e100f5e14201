// The user's hand on the timed roll, on a fake clock: a drag and the return
// 3 seconds after it, a click that seeks, the timing shift.
#include "player/lyrics_roll_control.h"

#include <gtest/gtest.h>

using namespace varlo::player;

namespace {

// Lines of 40 pixels from the top of the text, one every two seconds from
// 2 s; an area of 500 pixels, so a line at the reading height has its middle
// at 200.
TLyricsRollControl MakeRoll() {
  TLyricsRollControl roll;
  roll.SetLines({{2000, 0, 40}, {4000, 40, 40}, {6000, 80, 40}, {8000, 120, 40}});
  roll.SetArea(500, -500);
  return roll;
}

}  // namespace

TEST(LyricsRollControl, ADragMovesTheTextAndTheRollReturnsThreeSecondsAfterRelease) {
  TLyricsRollControl roll = MakeRoll();
  std::int64_t now = 100000;  // the fake clock
  const double song = roll.At(4000, now).Offset;
  EXPECT_DOUBLE_EQ(song, 20 - 200 + 40);
  roll.Press(300, now);
  roll.Move(250, now += 50);  // up by 50: the text goes up with the pointer
  EXPECT_DOUBLE_EQ(roll.At(4000, now).Offset, song + 50);
  EXPECT_EQ(roll.Release(250, now += 50), -1) << "a drag is no click";
  // Held while the song plays on, for three seconds.
  EXPECT_DOUBLE_EQ(roll.At(5000, now + 2999).Offset, song + 50);
  EXPECT_EQ(roll.At(5000, now + 2999).CurrentLine, 1) << "the sung line still follows the song";
  // Then a short glide back, with no jump at either end.
  const double target = roll.At(7000, now + 100000).Offset;
  const double mid = roll.At(7000, now + TLyricsRollControl::kReturnAfterMs +
                                       TLyricsRollControl::kReturnGlideMs / 2)
                         .Offset;
  EXPECT_DOUBLE_EQ(mid, (song + 50 + target) / 2);
  EXPECT_DOUBLE_EQ(
      roll.At(7000, now + TLyricsRollControl::kReturnAfterMs + TLyricsRollControl::kReturnGlideMs)
          .Offset,
      target);
}

TEST(LyricsRollControl, APressDuringTheHoldPicksTheTextUpWhereItIs) {
  TLyricsRollControl roll = MakeRoll();
  std::int64_t now = 0;
  roll.At(4000, now);
  roll.Press(300, now);
  roll.Release(200, now += 10);  // up by 100
  const double held = roll.At(4000, now += 1000).Offset;
  roll.Press(200, now);
  roll.Move(180, now += 10);
  EXPECT_DOUBLE_EQ(roll.At(4000, now).Offset, held + 20);
  // Still held while pressed, however long.
  EXPECT_DOUBLE_EQ(roll.At(4000, now + 60000).Offset, held + 20);
}

TEST(LyricsRollControl, AClickOnALineGivesItsTimeToSeekTo) {
  TLyricsRollControl roll = MakeRoll();
  // At 4 s the second line (40..80 in the text) has its middle at 200.
  const TRollPosition p = roll.At(4000, 0);
  ASSERT_EQ(p.CurrentLine, 1);
  struct Case {
    double y;
    int line;
  } cases[] = {{200, 1}, {245, 2}, {281, 3}, {138, -1}, {321, -1}};
  for (const auto& c : cases) {
    roll.Press(c.y, 10);
    roll.Move(c.y + 2, 20);  // a hand's tremble is still a click
    EXPECT_EQ(roll.Release(c.y + 1, 30), c.line) << c.y;
    EXPECT_DOUBLE_EQ(roll.At(4000, 40).Offset, p.Offset) << "a click moves nothing";
  }
  EXPECT_EQ(roll.LineTime(2), 6000);
}

TEST(LyricsRollControl, TheShiftMovesTheLinesInTime) {
  TLyricsRollControl roll = MakeRoll();
  roll.SetShift(-300);  // three presses of "["
  EXPECT_EQ(roll.At(3700, 0).CurrentLine, 1);
  EXPECT_DOUBLE_EQ(roll.At(3700, 0).Offset, 60 - 200);
  EXPECT_EQ(roll.LineTime(1), 3700);
  roll.SetShift(2500);
  EXPECT_EQ(roll.At(4000, 0).CurrentLine, -1);
  EXPECT_EQ(roll.LineTime(0), 4500);
  roll.SetShift(-5000);
  EXPECT_EQ(roll.LineTime(0), 0) << "never a time before the track";
}
