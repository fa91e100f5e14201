/*
 * Checks how track times and the elapsed/remaining readout are formatted, and how a click toggles
 * the mode.
 */
#include "player/time_readout.h"

#include <gtest/gtest.h>

#include <string>

#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using tags::ToUtf8;

// Seconds are truncated (999 gives 0:00), hours appear from 3600000 on or when asked for, and
// negative times show as 0:00.
TEST(TimeReadout, FormatsTrackTimes) {
  const struct {
    std::int64_t ms;
    bool withHours;
    const char* text;
  } cases[] = {
      {0, false, "0:00"},          {999, false, "0:00"},          {1000, false, "0:01"},
      {59999, false, "0:59"},      {60000, false, "1:00"},        {65000, false, "1:05"},
      {599000, false, "9:59"},     {3599999, false, "59:59"},     {3600000, false, "1:00:00"},
      {3725000, false, "1:02:05"}, {36000000, false, "10:00:00"}, {-5000, false, "0:00"},
      {65000, true, "0:01:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(FormatTrackTime(c.ms, c.withHours)), c.text) << c.ms;
}

// The remaining time 200000 − 65400 = 134600 shows as 2:15 rather than the truncated 2:14. A
// length of an hour or more gives both sides hours, and a length of 0 gives only the elapsed time,
// with no sign.
TEST(TimeReadout, ElapsedRemainingAndTotal) {
  const struct {
    std::int64_t position, length;
    TTimeReadoutMode mode;
    const char* text;
  } cases[] = {
      {65400, 200000, trElapsed, "1:05 / 3:20"},
      {65400, 200000, trRemaining, "-2:15 / 3:20"},
      {0, 200000, trRemaining, "-3:20 / 3:20"},
      {200000, 200000, trRemaining, "-0:00 / 3:20"},
      {250000, 200000, trElapsed, "3:20 / 3:20"},  // past the end: held at the length
      {65000, 3725000, trElapsed, "0:01:05 / 1:02:05"},
      {65000, 3725000, trRemaining, "-1:01:00 / 1:02:05"},
      {65000, 0, trElapsed, "1:05"},  // length not known
      {65000, 0, trRemaining, "1:05"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(TimeReadout(c.position, c.length, c.mode)), c.text) << c.position;
}

TEST(TimeReadout, AClickToggles) {
  EXPECT_EQ(ToggledTimeReadout(trElapsed), trRemaining);
  // Toggling twice gives back the mode it started from.
  EXPECT_EQ(ToggledTimeReadout(ToggledTimeReadout(trElapsed)), trElapsed);
}

}  // namespace
}  // namespace varlo::player
