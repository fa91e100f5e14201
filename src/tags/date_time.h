// Date-time values: days since 30 December 1899, the time of day as the
// fraction; 0 means no date.
#pragma once

namespace varlo::tags {

using TDateTime = double;

// Proleptic Gregorian calendar, years 1..9999 (1 January 0001 is -693593,
// 31 December 9999 is 2958465); times 00:00:00.000..23:59:59.999.
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);
// False (and out untouched) for an invalid date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
// Date and time together; before 30 December 1899 the time is subtracted
// (-1.25 is 29 December 1899 06:00), so that the decoders below give it back.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime& out);

// The date part counts whole days towards zero; the time is the fraction's
// absolute value, so a date before 1899 keeps its time of day.
// The value is first rounded to the nearest millisecond (so 23:59:59.9996
// decodes as 00:00:00.000 of the next day). A value outside years 1..9999, or
// not a number, decodes as the date 0-0-0; the time of a non-finite or huge
// (beyond 1e11 days) value as 0:00:00.000.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

}  // namespace varlo::tags
