/*
 * Reads, writes, checks and converts the ID3 frames whose value is text: plain text frames, number
 * frames and version 2.4 timestamps, all built on TID3CustomTextFrame. The base reads an encoding
 * byte and a first string; for text frames it also keeps the further null-separated values in
 * FMoreValues. Number frames keep a uint32 and, when the text is not that number printed plainly,
 * the text itself. Timestamp frames keep a TDateTime and also the text as read, when it has one of
 * the six timestamp precisions. ChangeToVersion carries dates across versions: to 2.4 the year
 * frames feed fiRecordingTime and fiOrigReleaseTime, back to 2.2/2.3 those split into year, date
 * and time, and extra text values are joined with "/".
 */
#include "text_frames.h"

#include <cmath>
#include <cstdio>

#include "controller.h"
#include "frame_lookup.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// Widens each byte to one UTF-16 unit unchanged; it is only given snprintf output of digits and
// separators, so no code page is involved.
std::u16string fromAscii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

// A part that does not convert counts as -1.
int partValue(const std::u16string& text) {
  int v = 0;
  // Since -1 lies below every lower bound CheckFrame uses (0 or 1), a part that is not a number
  // fails its range check; a sign is accepted, so "+5" counts as 5.
  return TryTextToInt(text, v) ? v : -1;
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool isYearMember(TID3FrameID id) { return id == fiYear || id == fiOrigYear; }

// Two digits of "DDMM" or "HHMM".
bool twoDigits(const std::u16string& text, std::size_t at, int& out) {
  // The length test keeps at and at+1 inside the text for at 0 or 2; any other length, such as
  // "1201x", is rejected before indexing.
  if (text.size() != 4) return false;
  const char16_t a = text[at], b = text[at + 1];
  if (a < u'0' || a > u'9' || b < u'0' || b > u'9') return false;
  out = (a - u'0') * 10 + (b - u'0');
  return true;
}

// TDRC from the version 2.3 date frames, for the conversion to 2.4: only the
// parts they hold, so a year alone stays a year. A day or a time that is no
// day or time is not carried.
void makeRecordingTime(TID3Controller* controller, std::int64_t year) {
  // The four-digit year form only covers 1..9999; any other year leaves TDRC uncreated.
  if (year < 1 || year > 9999) return;
  char buf[32];
  // "%.4d" pads with zeros, so year 12 becomes "0012".
  std::snprintf(buf, sizeof buf, "%.4d", static_cast<int>(year));
  std::string text = buf;
  const TID3TextFrame* tdat = TID3TextFrame::Find(controller, fiDate);
  int day = 0, month = 0;
  TDateTime date = 0;
  // TDAT is DDMM, so the day is read first; the date is carried only when EncodeCalendarDate
  // accepts it, so "3102" (31 February) leaves just "yyyy".
  if (tdat && twoDigits(tdat->Text(), 0, day) && twoDigits(tdat->Text(), 2, month) &&
      EncodeCalendarDate(year, month, day, date)) {
    std::snprintf(buf, sizeof buf, "-%.2d-%.2d", month, day);
    text += buf;
    // The time is looked at only after a date was carried, as a timestamp with hours needs the day
    // before it.
    const TID3TextFrame* time = TID3TextFrame::Find(controller, fiTime);
    int hour = 0, minute = 0;
    if (time && twoDigits(time->Text(), 0, hour) && twoDigits(time->Text(), 2, minute) &&
        hour <= 23 && minute <= 59) {
      // TIME holds no seconds, so they are written as zero: "1405" becomes "T14:05:00".
      std::snprintf(buf, sizeof buf, "T%.2d:%.2d:00", hour, minute);
      text += buf;
    }
  }
  // An existing TDRC would be overwritten, but ChangeToVersion calls this only when none is
  // present.
  TID3TimestampFrame* tdrc = TID3TimestampFrame::FindOrCreate(controller, fiRecordingTime);
  tdrc->SetText(fromAscii(text.c_str()));
  tdrc->UpdateFrameSize();
}

// "/" joins the values of a 2.4 frame for the versions that hold one value,
// as players read it there.
std::u16string joinedValues(const std::u16string& first, const std::vector<std::u16string>& more) {
  std::u16string all = first;
  // For example "Rock" with more values {"Pop", "Jazz"} becomes "Rock/Pop/Jazz".
  for (const std::u16string& value : more) all += u"/" + value;
  return all;
}

std::u16string twoByTwo(int a, int b) {
  char buf[32];
  // The DDMM or HHMM form of TDAT and TIME: (5, 3) becomes "0503".
  std::snprintf(buf, sizeof buf, "%.2d%.2d", a, b);
  return fromAscii(buf);
}

}  // namespace

// ---- free routines ---------------------------------------------------------

bool TryTextToInt(const std::u16string& text, int& out) {
  std::size_t i = 0;
  bool negative = false;
  // One leading sign is allowed; a sign alone or an empty text fails on the next line, and spaces
  // fail as non-digits.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
    // Checked after every digit so the int64 never overflows on long texts; 2147483648 is let
    // through for "-2147483648".
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  // Rejects +2147483648 once the sign is applied; -2147483648 passes and fits in int.
  if (v > 2147483647LL) return false;
  out = static_cast<int>(v);
  return true;
}

bool EncodeCalendarDate(std::int64_t year, int month, int day, TDateTime& out) {
  // Only this range goes to TryEncodeDate, which rejects a bad month or day.
  if (year >= 1 && year <= 9999) return TryEncodeDate(static_cast<int>(year), month, day, out);
  const double y = static_cast<double>(year);
  // Outside 1..9999 an estimated day count is built from a year of 365.2422454 days and a month of
  // about 30.44 days, with month and day unchecked, so it always succeeds: year 0, month 1, day 1
  // gives -693593.
  const double whole = year > 0 ? std::trunc((y - 1) * 365.2422454 - 693593 + 1.7882454)
                                : std::trunc(y * 365.2422454 - 693593);
  out = std::nearbyint(whole + (static_cast<double>(month) - 1) * 30.436853783333333334) +
        (static_cast<double>(day) - 1);
  return true;
}

void DecodeTimestamp(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                     int& second) {
  int millisecond = 0;
  DecodeDate(value, year, month, day);
  // Past 9999 the calendar repeats every 400 years (146097 days).
  constexpr double kLastDate = 2958465, kCycle = 146097;
  // When DecodeDate gave year 0 for a value past kLastDate, the value is moved back whole 400-year
  // cycles to at most kLastDate, decoded there, and 400 years per cycle added back; for kLastDate
  // + 10, cycles is 1. The 1e11 bound keeps the cycle count within int.
  if (year == 0 && std::isfinite(value) && value > kLastDate && value <= 1e11) {
    const double cycles = std::floor((value - kLastDate) / kCycle) + 1;
    DecodeDate(value - cycles * kCycle, year, month, day);
    if (year != 0) year += static_cast<int>(cycles) * 400;
  }
  // Whole cycles do not change the fraction, so the time of day is read from the value as given.
  DecodeTime(value, hour, minute, second, millisecond);
}

// ---- TID3CustomTextFrame ---------------------------------------------------

void TID3CustomTextFrame::ReadFrame() {
  // An empty body has no encoding byte; what follows belongs to the next frame.
  if (Stream().BytesTillEndOfFrame() <= 0) {
    SetText(std::u16string());
    return;
  }
  // The encoding byte decides how ReadStringEnc decodes every string that follows.
  ReadEncoding();
  std::u16string text;
  Stream().ReadStringEnc(text);
  SetText(text);
  // Version 2.4 lets a text frame hold several values, and taggers write them
  // so in older tags too; a trailing null ends the last one rather than
  // adding an empty one.
  std::vector<std::u16string> more;
  // Only fcText frames collect further values; for other classes anything after the first string
  // is dropped.
  if (FrameClass() == TID3FrameClass::fcText) {
    while (Stream().BytesTillEndOfFrame() > 0) {
      const std::int64_t at = Stream().Position();
      more.emplace_back();
      Stream().ReadStringEnc(more.back());
      // Without this check a string read that consumes nothing would loop forever; the empty value
      // just added is then removed by the trim below.
      if (Stream().Position() == at) break;  // a stray byte no string can hold
    }
    while (!more.empty() && more.back().empty()) more.pop_back();
  }
  // Assigned after SetText, because TID3TextFrame::SetText clears FMoreValues.
  FMoreValues = std::move(more);
}

void TID3CustomTextFrame::WriteFrame() {
  // The first value has no terminator and each further value is preceded by one, so no trailing
  // null is written, as ReadFrame expects.
  WriteEncoding();
  Stream().WriteStringEnc(GetText());
  for (const std::u16string& value : FMoreValues) {
    Stream().WriteTerminatorEnc();
    Stream().WriteStringEnc(value);
  }
}

std::vector<std::u16string> TID3CustomTextFrame::Values() const {
  // The list always has at least one element, the text, even when it is empty.
  std::vector<std::u16string> values{GetText()};
  values.insert(values.end(), FMoreValues.begin(), FMoreValues.end());
  return values;
}

void TID3CustomTextFrame::SetValues(const std::vector<std::u16string>& values) {
  // SetText runs first because TID3TextFrame::SetText clears FMoreValues; for classes other than
  // fcText values after the first are dropped.
  SetText(values.empty() ? std::u16string() : values.front());
  if (values.size() > 1 && FrameClass() == TID3FrameClass::fcText)
    FMoreValues.assign(values.begin() + 1, values.end());
  UpdateFrameSize();
}

bool TID3CustomTextFrame::SupportsVersion(TID3Version version) const {
  // Listed date frames belong only to the versions that define them; other IDs defer to TID3Frame.
  switch (FFrameID) {
    case fiDate:
    case fiTime:
    case fiOrigYear:
    case fiRecordingDates:
    case fiSize:
    case fiYear:
      return version == ive2_2 || version == ive2_3;
    case fiEncodingTime:
    case fiOrigReleaseTime:
    case fiRecordingTime:
    case fiReleaseTime:
    case fiTaggingTime:
    case fiMood:
    case fiProducedNotice:
    case fiSetSubTitle:
      return version == ive2_4;
    case fiFileOwner:
    case fiEncoderSettings:
    case fiPodcastDescription:
    case fiPodcastID:
      return version == ive2_3 || version == ive2_4;
    default:
      return TID3Frame::SupportsVersion(version);
  }
}

// The size counts the encoding byte, so under 2 means an empty first value and no further values.
bool TID3CustomTextFrame::GetIsEmpty() const { return GetFrameSize(FEncoding) < 2; }

bool TID3CustomTextFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Any later frame with the same ID counts, regardless of its text or values.
  return later && later->FrameID() == FFrameID;
}

bool TID3CustomTextFrame::NeedsUnicode() const {
  for (const std::u16string& value : Values())
    if (TextNeedsUnicode(value)) return true;
  return false;
}

std::uint32_t TID3CustomTextFrame::GetFrameSize(TID3Encoding encoding) const {
  // The +1 is the encoding byte; each further value adds a terminator, whose length depends on the
  // encoding, as WriteFrame writes them.
  std::uint32_t size = static_cast<std::uint32_t>(EncodedTextLength(GetText(), encoding)) + 1;
  for (const std::u16string& value : FMoreValues)
    size += static_cast<std::uint32_t>(TerminatorLength(encoding) + EncodedTextLength(value, encoding));
  return size;
}

void TID3CustomTextFrame::Clear() {
  SetText(std::u16string());
  TID3Frame::Clear();
}

void TID3CustomTextFrame::Assign(const TID3Frame* source) {
  // Values are copied only from another custom-text frame; the base Assign runs either way.
  if (IsCustomText(source)) SetValues(static_cast<const TID3CustomTextFrame*>(source)->Values());
  TID3Frame::Assign(source);
}

bool TID3CustomTextFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  // Matches IsDuplicateOf: a member may be added only while the controller holds none of it.
  return !controller.HasFrame(member);
}

// ---- TID3TextFrame ---------------------------------------------------------

void TID3TextFrame::SetText(const std::u16string& text) {
  // Setting the same text while extra values exist still clears them, as SetText replaces the
  // whole value list.
  if (text == FText && FMoreValues.empty()) return;
  FText = text;
  FMoreValues.clear();
  UpdateFrameSize();
}

bool TID3TextFrame::CheckFrame(TID3HandleError mode) {
  bool valid = true;
  std::u16string replacement;
  std::string message;
  const std::string quoted = "'" + ToUtf8(FText) + "'";
  switch (FFrameID) {
    case fiDate:
      // Day and month are checked separately, so "3102" passes here; "12a4" fails because "a4"
      // counts as -1.
      valid = FText.size() == 4 && inRange(partValue(FText.substr(0, 2)), 1, 31) &&
              inRange(partValue(FText.substr(2, 2)), 1, 12);
      replacement = u"0101";
      message = quoted + " is an invalid date value.\r\nValue must be of format 'DDMM'";
      break;
    case fiTime:
      valid = FText.size() == 4 && inRange(partValue(FText.substr(0, 2)), 0, 23) &&
              inRange(partValue(FText.substr(2, 2)), 0, 59);
      replacement = u"0000";
      message = quoted + " is an invalid time value.\r\nValue must be of format 'HHMM'";
      break;
    case fiPartInSet:
    case fiTrackNum: {
      const std::size_t slash = FText.find(u'/');
      // An empty text is valid; without a slash, or with one at the start, the whole text must be
      // a number, so "/5" fails; "3/" fails since its empty part does not convert.
      if (FText.empty())
        valid = true;
      else if (slash == std::u16string::npos || slash == 0)
        valid = partValue(FText) >= 0;
      else
        valid = partValue(FText.substr(0, slash)) >= 0 && partValue(FText.substr(slash + 1)) >= 0;
      message = quoted + " is an invalid 'part in set' value";
      break;
    }
    default:
      return true;
  }
  if (valid) return true;
  switch (mode) {
    case heAutoCorrect:
      // For track and part frames the replacement is empty, so a bad value is erased.
      FText = replacement;
      RefreshFrameSize();
      return true;
    case heRaise:
      FrameError(message);
    case heBoolean:
      break;
  }
  return false;
}

void TID3TextFrame::ChangeToVersion(TID3Version version) {
  // TDAT and TIME go into TDRC with the year, which TYER brings (see
  // TID3NumberFrame); without a year they hold no date to carry over.
  if ((version == ive2_2 || version == ive2_3) && !FMoreValues.empty()) {
    // Versions 2.2 and 2.3 hold one value per frame, so the values are joined into the text.
    FText = joinedValues(FText, FMoreValues);
    FMoreValues.clear();
    UpdateFrameSize();
  }
}

TID3TextFrame* TID3TextFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3TextFrame>(controller, member, TID3FrameClass::fcText);
}

TID3TextFrame* TID3TextFrame::FindOrCreate(TID3Controller* controller, TID3FrameID member) {
  RequireController(controller);
  // An existing frame is returned, so no second frame of the member is added.
  if (TID3TextFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3TextFrame>(controller, member, TID3FrameClass::fcText);
}

// ---- TID3NumberFrame -------------------------------------------------------

bool TID3NumberFrame::GetIsEmpty() const {
  // Only year members can be empty; any other number frame reports content even at 0.
  return isYearMember(FFrameID) && FValue == 0 && FStoredText.empty();
}

std::u16string TID3NumberFrame::GetText() const {
  if (!FStoredText.empty()) return FStoredText;
  char buf[32];
  // Years pad to four digits ("0987"); other numbers print plainly.
  std::snprintf(buf, sizeof buf, isYearMember(FFrameID) ? "%.4d" : "%d",
                static_cast<std::int32_t>(FValue));
  return fromAscii(buf);
}

void TID3NumberFrame::SetText(const std::u16string& text) {
  int v = 0;
  FValue = TryTextToInt(text, v) ? static_cast<std::uint32_t>(v) : 0;
  FStoredText.clear();
  // Text is kept only when the number would not print back the same: for a year "2001" keeps
  // nothing, "87" is kept as it would print "0087", and "c2001" keeps its text with a value of 0.
  if (!text.empty() && GetText() != text) FStoredText = text;
  RefreshFrameSize();
}

void TID3NumberFrame::SetValue(std::uint32_t value) {
  // Setting a value drops stored text, so GetText prints the number from then on.
  if (value == FValue && FStoredText.empty()) return;
  FValue = value;
  FStoredText.clear();
  UpdateFrameSize();
}

bool TID3NumberFrame::CheckFrame(TID3HandleError mode) {
  // Only year members of five digits or more fail; other number frames always pass.
  if (!isYearMember(FFrameID) || FValue < 10000) return true;
  switch (mode) {
    case heAutoCorrect:
      FValue = 0;
      RefreshFrameSize();
      return true;
    case heRaise:
      FrameError("'" + std::to_string(static_cast<std::int32_t>(FValue)) +
                 "' is an invalid value. Value is too big");
    case heBoolean:
      break;
  }
  return false;
}

void TID3NumberFrame::ChangeToVersion(TID3Version version) {
  // Acts only when moving to 2.4, inside a controller, with a non-zero value.
  if (version != ive2_4 || !FController || FValue == 0) return;
  const TID3FrameIDs present = FController->Frames().GetFrameIDs();
  if (FFrameID == fiYear && !present.Contains(fiRecordingTime)) {
    // Only the low 16 bits go on: 70000 gives 4464; makeRecordingTime then ignores years outside
    // 1..9999.
    makeRecordingTime(FController, FValue & 0xFFFF);
  } else if (FFrameID == fiOrigYear && !present.Contains(fiOrigReleaseTime) && FValue <= 9999) {
    // The year, as TORY holds no more.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4d", static_cast<int>(FValue));
    TID3TimestampFrame* tdor = TID3TimestampFrame::FindOrCreate(FController, fiOrigReleaseTime);
    tdor->SetText(fromAscii(buf));
    tdor->UpdateFrameSize();
  }
}

TID3NumberFrame* TID3NumberFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3NumberFrame>(controller, member, TID3FrameClass::fcNumber);
}

TID3NumberFrame* TID3NumberFrame::FindOrCreate(TID3Controller* controller, TID3FrameID member) {
  RequireController(controller);
  if (TID3NumberFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3NumberFrame>(controller, member, TID3FrameClass::fcNumber);
}

// ---- TID3TimestampFrame ----------------------------------------------------

namespace {

// yyyy, yyyy-MM, yyyy-MM-dd, yyyy-MM-ddTHH, yyyy-MM-ddTHH:mm or the whole
// yyyy-MM-ddTHH:mm:ss: the precisions a timestamp may be written in.
bool isTimestampForm(const std::u16string& t) {
  // 'd' marks a digit; every other character must match exactly, and each precision is a prefix of
  // the pattern.
  static const char kPattern[] = "dddd-dd-ddTdd:dd:dd";
  const std::size_t n = t.size();
  if (n != 4 && n != 7 && n != 10 && n != 13 && n != 16 && n != 19) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const bool digit = t[i] >= u'0' && t[i] <= u'9';
    if (kPattern[i] == 'd' ? !digit : t[i] != static_cast<char16_t>(kPattern[i])) return false;
  }
  return true;
}

}  // namespace

std::u16string TID3TimestampFrame::GetText() const {
  // The text as read while the value is unchanged: a year alone ("2014")
  // stays a year instead of becoming a day.
  if (!FReadText.empty()) return FReadText;
  int year, month, day, hour, minute, second;
  DecodeTimestamp(FValue, year, month, day, hour, minute, second);
  // Keeps the year field at four digits.
  if (year > 9999) year = 9999;
  char buf[64];
  // A value at exactly midnight prints only the date.
  if (hour == 0 && minute == 0 && second == 0)
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", year, month, day);
  else
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", year, month, day, hour, minute,
                  second);
  return fromAscii(buf);
}

void TID3TimestampFrame::SetText(const std::u16string& text) {
  // YYYY-MM-DDTHH:MM:SS; what stands at the field ends is not checked.
  static constexpr int kFieldEnds[5] = {5, 8, 11, 14, 17};
  FReadText.clear();
  // At most 19 units, made single-byte so each character is one byte.
  const std::string s = UnicodeToAnsi(text.substr(0, 19));
  const int length = static_cast<int>(s.size());
  // The defaults make "2014" encode as 1 January 2014.
  int fields[5] = {0, 1, 1, 0, 0};  // year, month, day, hour, minute
  int next = 0, accumulator = 0, stop = length + 1;
  // Digits build the current field; at a field end it is stored and the separator skipped. For
  // "2014-05" the year is stored at position 5, "05" accumulates, and the loop ends with stop 8.
  for (int pos = 1; pos <= length; ++pos) {
    if (next < 5 && pos == kFieldEnds[next]) {
      fields[next++] = accumulator;
      accumulator = 0;
      continue;
    }
    const char c = s[static_cast<std::size_t>(pos - 1)];
    if (c < '0' || c > '9') {
      stop = pos;
      break;
    }
    accumulator = accumulator * 10 + (c - '0');
  }
  // Stores the last field when the text ends or stops exactly at a field end, as with stop 8 for
  // "2014-05"; a field cut short elsewhere keeps its default.
  if (next < 5 && stop == kFieldEnds[next]) {
    fields[next] = accumulator;
    accumulator = 0;
  }
  TDateTime value = 0;
  if (!EncodeCalendarDate(fields[0], fields[1], fields[2], value)) {
    FValue = 0;
    return;
  }
  // A stop at 12 or beyond means text ran past the day, so a time is encoded; the accumulator then
  // holds the seconds.
  if (stop >= 12) {
    TDateTime time = 0;
    // An hour above 23 or a minute above 59 zeroes the value, as a bad date does.
    if (!TryEncodeTime(fields[3], fields[4], accumulator, 0, time)) {
      FValue = 0;
      return;
    }
    value += time;
  }
  FValue = value;
  // FReadText was cleared above, so text in other forms is shown as printed from the value.
  if (isTimestampForm(text)) FReadText = text;
}

void TID3TimestampFrame::SetValue(TDateTime value) {
  // An equal value keeps any read text; a new one drops it so GetText prints from the value.
  if (value == FValue) return;
  FValue = value;
  FReadText.clear();
  UpdateFrameSize();
}

void TID3TimestampFrame::ChangeToVersion(TID3Version version) {
  // A value of 0 is no date: nothing to carry over.
  if ((version != ive2_2 && version != ive2_3) || !FController || FValue == 0) return;
  const TID3FrameIDs present = FController->Frames().GetFrameIDs();
  int year, month, day, hour, minute, second;
  DecodeTimestamp(FValue, year, month, day, hour, minute, second);
  // TDRC splits only when no year, date or time frame exists, so those are never overwritten.
  if (FFrameID == fiRecordingTime && !present.Contains(fiYear) && !present.Contains(fiDate) &&
      !present.Contains(fiTime)) {
    // Only the parts the timestamp holds: yyyy, yyyy-MM-dd, yyyy-MM-ddTHH:mm...
    const std::size_t precision = GetText().size();
    TID3NumberFrame::FindOrCreate(FController, fiYear)->SetValue(static_cast<std::uint32_t>(year));
    if (precision >= 10)
      TID3TextFrame::FindOrCreate(FController, fiDate)->SetText(twoByTwo(day, month));
    if (precision >= 16)
      TID3TextFrame::FindOrCreate(FController, fiTime)->SetText(twoByTwo(hour, minute));
  } else if (FFrameID == fiOrigReleaseTime && !present.Contains(fiOrigYear)) {
    // Only the year of the original release time is carried, and only when no such year frame
    // exists.
    TID3NumberFrame::FindOrCreate(FController, fiOrigYear)
        ->SetValue(static_cast<std::uint32_t>(year));
  }
}

TID3TimestampFrame* TID3TimestampFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3TimestampFrame>(controller, member, TID3FrameClass::fcTimestamp);
}

TID3TimestampFrame* TID3TimestampFrame::FindOrCreate(TID3Controller* controller,
                                                     TID3FrameID member) {
  RequireController(controller);
  if (TID3TimestampFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3TimestampFrame>(controller, member, TID3FrameClass::fcTimestamp);
}

}  // namespace varlo::tags
