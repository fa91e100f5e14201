/*
 * Converts between calendar fields and TDateTime day counts on the proleptic Gregorian calendar.
 * Encoding counts days from 1 January 0001 with the leap-year corrections, then shifts by
 * kDateDelta so that 30 December 1899 is 0. Decoding rounds to whole milliseconds first, undoes
 * the shift and splits the days into 400-, 100-, 4- and 1-year cycles.
 */
#include "date_time.h"

#include <cmath>
#include <cstdint>

namespace varlo::tags {
namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Day number (1 January 0001 = 1) of 30 December 1899, the value 0.
constexpr std::int64_t kDateDelta = 693594;
constexpr std::int64_t kLastDay = 3652059;  // 31 December 9999
// 1e11 days times 86400000 ms is 8.64e18, just under the int64 maximum of about 9.22e18.
constexpr double kMaxDays = 1e11;           // |value| * kMSecsPerDay stays inside int64

// Cumulative days before each month, common year then leap year; entry 12 is the year length.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

constexpr bool isLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The value rounded to whole milliseconds; false when it cannot be.
bool toMilliseconds(TDateTime value, std::int64_t& ms) {
  if (!std::isfinite(value) || std::fabs(value) > kMaxDays) return false;
  ms = std::llround(value * static_cast<double>(kMSecsPerDay));
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const int* before = kDaysBeforeMonth[isLeapYear(year) ? 1 : 0];
  // The difference of two cumulative entries is the month length, e.g. February 2024: 60 - 31 =
  // 29.
  return day <= before[month] - before[month - 1];
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  const std::int64_t y = year - 1;
  // E.g. 30 December 1899: y = 1898 gives 692770 + 474 - 18 + 4 = 693230, plus 334 + 30 = 693594,
  // which minus kDateDelta is 0.
  const std::int64_t dayNumber = y * 365 + y / 4 - y / 100 + y / 400 +
                                 kDaysBeforeMonth[isLeapYear(year) ? 1 : 0][month - 1] + day;
  out = static_cast<TDateTime>(dayNumber - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (!IsValidTime(hour, minute, second, millisecond)) return false;
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  // E.g. 06:00 is 21600000 ms, 0.25 of a day.
  out = static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMSecsPerDay);
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime& out) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(year, month, day, date) ||
      !TryEncodeTime(hour, minute, second, millisecond, time)) {
    return false;
  }
  out = date >= 0 ? date + time : date - time;
  return true;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  year = month = day = 0;
  std::int64_t ms = 0;
  if (!toMilliseconds(value, ms)) return;
  // E.g. -1.25 gives ms -108000000, which divides to -1, the day number of 29 December 1899.
  const std::int64_t dayNumber = kDateDelta + ms / kMSecsPerDay;  // division truncates to zero
  if (dayNumber < 1 || dayNumber > kLastDay) return;

  constexpr std::int64_t kDays400 = 146097, kDays100 = 36524, kDays4 = 1461, kDays1 = 365;
  std::int64_t d = dayNumber - 1;  // days since 1 January 0001
  std::int64_t y = 1 + 400 * (d / kDays400);
  d %= kDays400;
  std::int64_t n = d / kDays100;
  // Only d = 146096, 31 December of a year divisible by 400, divides to 4; clamping keeps it in
  // the fourth century with d = 36524.
  if (n == 4) n = 3;  // the last day of a 400-year cycle
  d -= n * kDays100;
  y += 100 * n;
  y += 4 * (d / kDays4);
  d %= kDays4;
  n = d / kDays1;
  // Likewise day 1460 of a 4-year block, 31 December of its leap year, stays in year 3 with d =
  // 365.
  if (n == 4) n = 3;  // the last day of a 4-year cycle
  d -= n * kDays1;
  y += n;

  year = static_cast<int>(y);
  const int* before = kDaysBeforeMonth[isLeapYear(year) ? 1 : 0];
  // The month search below ends because d is always below the year length, the table's entry 12.
  int m = 1;
  while (d >= before[m]) ++m;
  month = m;
  day = static_cast<int>(d - before[m - 1]) + 1;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  hour = minute = second = millisecond = 0;
  std::int64_t ms = 0;
  if (!toMilliseconds(value, ms)) return;
  // The sign is dropped so a negative value keeps its time of day: -1.25 gives 108000000 %
  // 86400000 = 21600000, i.e. 06:00.
  if (ms < 0) ms = -ms;
  ms %= kMSecsPerDay;
  millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, millisecond);
}

}  // namespace varlo::tags
