/*
 * Tests the date and time routines, where a TDateTime counts days from 1899-12-30 in its whole
 * part and holds the time of day as its fraction. Encoding uses the proleptic Gregorian calendar
 * for years 1 to 9999, returns false for any invalid part, and leaves its output untouched when it
 * does. Decoding must invert encoding for every day and every second. It rounds to the nearest
 * millisecond and carries into the date, takes negative values as days towards zero with the time
 * from the fraction's absolute value, and gives zeros for values out of range, NaN or infinite.
 */
#include "tags/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varlo::tags {
namespace {

struct Ymd {
  int y, m, d;
};

struct DateCase {
  Ymd date;
  double value;
};

// Day numbers run from 1899-12-30 as 0; for example 1900-03-01 is 2 for 1900-01-01, plus 31 days
// of January and 28 of February, since 1900 is not a leap year: 61.
const DateCase kDateCases[] = {
    {{1899, 12, 30}, 0},    {{1899, 12, 31}, 1},    {{1900, 1, 1}, 2},
    {{1900, 3, 1}, 61},     {{1899, 12, 29}, -1},   {{1899, 1, 1}, -363},
    {{1800, 1, 1}, -36522}, {{1, 1, 1}, -693593},   {{1, 12, 31}, -693229},
    {{1970, 1, 1}, 25569},  {{2000, 1, 1}, 36526},  {{2000, 2, 29}, 36585},
    {{2000, 3, 1}, 36586},  {{2014, 12, 3}, 41976}, {{9999, 12, 31}, 2958465},
};

TEST(DateTimeTest, EncodeAndDecodeDates) {
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(testing::Message() << c.date.y << "-" << c.date.m << "-" << c.date.d);
    // The output starts at a value no case expects, so an encode that reports success without
    // writing fails the check.
    TDateTime value = 12345;
    ASSERT_TRUE(TryEncodeDate(c.date.y, c.date.m, c.date.d, value));
    EXPECT_EQ(value, c.value);
    int y = -1, m = -1, d = -1;
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ(y, c.date.y);
    EXPECT_EQ(m, c.date.m);
    EXPECT_EQ(d, c.date.d);
  }
}

TEST(DateTimeTest, ValidDates) {
  struct Case {
    Ymd date;
    bool valid;
  };
  const Case cases[] = {
      // Leap years: every 4th, not every 100th, but every 400th (proleptic).
      {{2000, 2, 29}, true},
      {{2004, 2, 29}, true},
      {{1600, 2, 29}, true},
      {{4, 2, 29}, true},
      {{400, 2, 29}, true},
      {{2024, 2, 29}, true},
      {{1900, 2, 29}, false},
      {{2100, 2, 29}, false},
      {{2001, 2, 29}, false},
      {{100, 2, 29}, false},
      {{2023, 2, 29}, false},
      {{2000, 2, 30}, false},
      // Month lengths.
      {{2014, 1, 31}, true},
      {{2014, 4, 30}, true},
      {{2014, 4, 31}, false},
      {{2014, 6, 31}, false},
      {{2014, 9, 31}, false},
      {{2014, 11, 31}, false},
      {{2014, 12, 31}, true},
      {{2014, 12, 32}, false},
      // Ranges.
      {{1, 1, 1}, true},
      {{9999, 12, 31}, true},
      {{0, 1, 1}, false},
      {{10000, 1, 1}, false},
      {{-1, 1, 1}, false},
      {{2014, 0, 1}, false},
      {{2014, 13, 1}, false},
      {{2014, -1, 1}, false},
      {{2014, 1, 0}, false},
      {{2014, 1, -5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.y << "-" << c.date.m << "-" << c.date.d);
    EXPECT_EQ(IsValidDate(c.date.y, c.date.m, c.date.d), c.valid);
    TDateTime value = 777;
    EXPECT_EQ(TryEncodeDate(c.date.y, c.date.m, c.date.d, value), c.valid);
    if (!c.valid) {
      EXPECT_EQ(value, 777);  // untouched
    }
  }
}

TEST(DateTimeTest, EveryDayRoundTrips) {
  TDateTime expected = -693593;  // 1 January 0001
  // The loop visits valid dates in calendar order, so each must be exactly one more than the one
  // before.
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= 31; ++d) {
        if (!IsValidDate(y, m, d)) continue;
        TDateTime value = 0;
        ASSERT_TRUE(TryEncodeDate(y, m, d, value));
        ASSERT_EQ(value, expected) << y << "-" << m << "-" << d;
        int yy, mm, dd;
        DecodeDate(value, yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
        expected += 1;
      }
    }
  }
  // One past 9999-12-31, whose day number is 2958465.
  EXPECT_EQ(expected, 2958466);
}

TEST(DateTimeTest, Times) {
  struct Case {
    int h, m, s, ms;
    bool valid;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},   {9, 2, 56, 0, true},  {12, 0, 0, 0, true},    {23, 59, 59, 999, true},
      {24, 0, 0, 0, false}, {-1, 0, 0, 0, false}, {0, 60, 0, 0, false},   {0, -1, 0, 0, false},
      {0, 0, 60, 0, false}, {0, 0, -1, 0, false}, {0, 0, 0, 1000, false}, {0, 0, 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.ms);
    EXPECT_EQ(IsValidTime(c.h, c.m, c.s, c.ms), c.valid);
    TDateTime value = 777;
    ASSERT_EQ(TryEncodeTime(c.h, c.m, c.s, c.ms, value), c.valid);
    if (!c.valid) {
      EXPECT_EQ(value, 777);
      continue;
    }
    // The fraction is milliseconds over the 86400000 in a day; 12:00 gives 43200000 / 86400000 =
    // 0.5.
    EXPECT_DOUBLE_EQ(value, (((c.h * 60.0 + c.m) * 60 + c.s) * 1000 + c.ms) / 86400000.0);
    int h, m, s, ms;
    DecodeTime(value, h, m, s, ms);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(ms, c.ms);
  }
  TDateTime noon = 0;
  ASSERT_TRUE(TryEncodeTime(12, 0, 0, 0, noon));
  EXPECT_EQ(noon, 0.5);
}

TEST(DateTimeTest, DateAndTime20141203) {
  TDateTime value = 0;
  ASSERT_TRUE(TryEncodeDateTime(2014, 12, 3, 9, 2, 56, 0, value));
  // 2014-12-03 is day 41976, and 09:02:56 adds 32576 of the 86400 seconds in a day.
  EXPECT_DOUBLE_EQ(value, 41976 + (9 * 3600 + 2 * 60 + 56) / 86400.0);
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  EXPECT_EQ(y, 2014);
  EXPECT_EQ(mo, 12);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(h, 9);
  EXPECT_EQ(mi, 2);
  EXPECT_EQ(s, 56);
  EXPECT_EQ(ms, 0);
  TDateTime untouched = 5;
  EXPECT_FALSE(TryEncodeDateTime(2014, 2, 29, 9, 2, 56, 0, untouched));
  EXPECT_FALSE(TryEncodeDateTime(2014, 12, 3, 24, 0, 0, 0, untouched));
  EXPECT_EQ(untouched, 5);
}

// Encoding h:m:s on a day then decoding gives the same h:m:s back, for every
// second of the day and on days far from zero on both sides.
TEST(DateTimeTest, EverySecondRoundTrips) {
  const Ymd days[] = {{1899, 12, 30}, {2014, 12, 3}, {9999, 12, 31},
                      {1899, 12, 29}, {1800, 1, 1},  {1, 1, 1}};
  for (const Ymd& day : days) {
    for (int t = 0; t < 86400; ++t) {
      // Each second is tried with no milliseconds and with a millisecond value that varies across
      // the day, reaching every value from 0 to 999.
      const int h = t / 3600, m = t / 60 % 60, s = t % 60, ms = (t * 7) % 1000;
      for (int msec : {0, ms}) {
        TDateTime value = 0;
        ASSERT_TRUE(TryEncodeDateTime(day.y, day.m, day.d, h, m, s, msec, value));
        int y, mo, d, hh, mi, ss, mss;
        DecodeDateTime(value, y, mo, d, hh, mi, ss, mss);
        ASSERT_TRUE(y == day.y && mo == day.m && d == day.d && hh == h && mi == m && ss == s &&
                    mss == msec)
            << day.y << "-" << day.m << "-" << day.d << " " << h << ":" << m << ":" << s << "."
            << msec << " decoded " << y << "-" << mo << "-" << d << " " << hh << ":" << mi << ":"
            << ss << "." << mss;
      }
    }
  }
}

struct DecodeCase {
  double value;
  int y, mo, d, h, mi, s, ms;
};

TEST(DateTimeTest, DecodeNegativeAndEdgeValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // -1.25 splits into day -1 (1899-12-29) and fraction 0.25 (06:00); 2958465.999999 leaves
  // 0.999999 x 86400000 = 86399913.6 ms, rounded to 86399914, which is 23:59:59.914.
  const DecodeCase cases[] = {
      // Negative values: days towards zero, time from the fraction's absolute value.
      {-0.5, 1899, 12, 30, 12, 0, 0, 0},
      {-0.25, 1899, 12, 30, 6, 0, 0, 0},
      {-1.0, 1899, 12, 29, 0, 0, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0, 0},
      {-1.75, 1899, 12, 29, 18, 0, 0, 0},
      {-2.5, 1899, 12, 28, 12, 0, 0, 0},
      {-693593.0, 1, 1, 1, 0, 0, 0, 0},
      {-693593.5, 1, 1, 1, 12, 0, 0, 0},
      // Rounding to the nearest millisecond, carrying into the date.
      {0.5 / 86400000 * 0.9, 1899, 12, 30, 0, 0, 0, 0},
      {1.4 / 86400000, 1899, 12, 30, 0, 0, 0, 1},
      {1 - 0.4 / 86400000, 1899, 12, 31, 0, 0, 0, 0},
      {1 - 0.6 / 86400000, 1899, 12, 30, 23, 59, 59, 999},
      {-1 + 0.4 / 86400000, 1899, 12, 29, 0, 0, 0, 0},
      {2958465.999999, 9999, 12, 31, 23, 59, 59, 914},
      // Out of range or not a number: the zero date; time of huge values 0.
      {2958466.0, 0, 0, 0, 0, 0, 0, 0},
      {2958465.9999999999, 0, 0, 0, 0, 0, 0, 0},
      {-693594.0, 0, 0, 0, 0, 0, 0, 0},
      {-693594.5, 0, 0, 0, 12, 0, 0, 0},
      {1e12, 0, 0, 0, 0, 0, 0, 0},
      {-1e300, 0, 0, 0, 0, 0, 0, 0},
      {nan, 0, 0, 0, 0, 0, 0, 0},
      {inf, 0, 0, 0, 0, 0, 0, 0},
      {-inf, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::fixed << c.value);
    int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1, ms = -1;
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(mo, c.mo);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(mi, c.mi);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(ms, c.ms);
  }
}

TEST(DateTimeTest, NegativeDatesComposeLikeTheOriginal) {
  TDateTime value = 0;
  // A day before zero takes its time as a fraction below the day number, so 06:00 on 1899-12-29 is
  // -1 - 0.25, not -1 + 0.25.
  ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0, value));
  EXPECT_EQ(value, -1.25);
  ASSERT_TRUE(TryEncodeDateTime(1899, 12, 30, 6, 0, 0, 0, value));
  EXPECT_EQ(value, 0.25);
  ASSERT_TRUE(TryEncodeDateTime(1899, 12, 31, 18, 0, 0, 0, value));
  EXPECT_EQ(value, 1.75);
}

}  // namespace
}  // namespace varlo::tags
