#include "player/credit_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace varlo::player {
namespace {

TEST(CreditRows, TheRowTheAreaTopCutsShowsWholeOrNotAtAll) {
  // Rows of 30 pixels, the first 2 pixels below the text's top, 10 rows.
  const struct {
    int textTop, areaTop, rest;
  } cases[] = {
      {100, 74, 100},    // the text starts below the area's top: nothing cut
      {72, 74, 72},      // the first row starts exactly at the top
      {60, 74, 72},      // 12 of 30 hidden: it comes down whole
      {50, 74, 42},      // 22 of 30 hidden: it goes up out of sight
      {57, 74, 72},      // half shows: whole
      {-176, 74, -168},  // a later row, 8 hidden
      {-104, 74, -108},  // a later row, 26 hidden: it goes, the next one starts at the top
      {-229, 74, -229},  // the text's last row ended above the area: nothing cut
      {-400, 74, -400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textTop);
    const int rest = WholeRowsTop(c.textTop, 2, 30, 10, c.areaTop);
    EXPECT_EQ(rest, c.rest);
    EXPECT_LE(std::abs(rest - c.textTop), 15);
  }
}

TEST(CreditRows, FractionalPitchesAreMeasuredAsTheRowsAreDrawn) {
  // Rows of 29.6 pixels: wherever the text stops, the row at the top is whole.
  for (int textTop = -300; textTop < 80; ++textTop) {
    const int rest = WholeRowsTop(textTop, 0.4, 29.6, 12, 40);
    bool cut = false;
    for (int k = 0; k < 12; ++k) {
      const long top = rest + std::lround(0.4 + k * 29.6);
      const long bottom = rest + std::lround(0.4 + (k + 1) * 29.6);
      cut = cut || (top < 40 && bottom > 40);
    }
    EXPECT_FALSE(cut) << textTop;
  }
}

TEST(CreditRows, NoRowsOrNoPitchLeaveTheTextWhereItIs) {
  EXPECT_EQ(WholeRowsTop(13, 0, 30, 0, 20), 13);
  EXPECT_EQ(WholeRowsTop(13, 0, 0, 5, 20), 13);
}

}  // namespace
}  // namespace varlo::player
