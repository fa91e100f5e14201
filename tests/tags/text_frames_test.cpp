/*
 * Tests the ID3 text-frame classes: plain text frames, number frames and timestamp frames. Each
 * test builds a tag image in memory, opens it through OpenedTag, and then finds or creates frames
 * by member ID. It sets text or values, and checks what the frames report back: shown text,
 * numeric value, emptiness, size and validity. Several tests commit the tag to its file and reopen
 * it, then compare the raw frame bodies written there. Others convert a tag between ID3v2
 * versions.
 */
#include "tags/text_frames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "opened_tag.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

std::string Utf8(const std::u16string& s) { return ToUtf8(s); }

// The message of the EID3Error that the call raises, or "" when it raises none.
template <class F>
std::string ErrorOf(F&& call) {
  // Only EID3Error is caught, so any other exception escapes and fails the test on its own.
  try {
    call();
  } catch (const EID3Error& e) {
    return e.what();
  }
  return "";
}

// A date that cannot be encoded leaves v at 0 and records a failed expectation, so a bad table
// entry shows up at once and is not silently compared against 0.
TDateTime Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  TDateTime v = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, m, d, hh, mm, ss, 0, v));
  return v;
}

// Builds a tag of the given version that holds no frames, as the starting point for tests that
// create every frame they use.
Bytes EmptyTag(int version) { return Tag(version, {}, 64); }

}  // namespace

// Find returns nullptr, and does not raise, for a missing frame, a frame of another class, a null
// controller or a closed tag. FindOrCreate raises in each case where it cannot return a usable
// frame.
TEST(TextFrames, FindAndFindOrCreate) {
  OpenedTag o(Tag(3, Frame(3, "TPE2", Latin1Text("Queen")), 16));
  TID3TextFrame* band = TID3TextFrame::Find(&o.tag, fiBand);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->Text(), u"Queen");
  // FindOrCreate must hand back the frame already present and not add a second one.
  EXPECT_EQ(TID3TextFrame::FindOrCreate(&o.tag, fiBand), band);
  EXPECT_EQ(TID3NumberFrame::Find(&o.tag, fiBand), nullptr) << "another class";
  EXPECT_EQ(TID3TextFrame::Find(nullptr, fiBand), nullptr);

  // A created frame is appended after the frames read from the tag, and it starts out empty.
  TID3TextFrame* title = TID3TextFrame::FindOrCreate(&o.tag, fiTitle);
  EXPECT_EQ(o.Names(), (std::vector<std::string>{"TPE2", "TIT2"}));
  EXPECT_TRUE(title->IsEmpty());
  EXPECT_EQ(ErrorOf([&] { TID3TextFrame::FindOrCreate(&o.tag, fiLeadArtist); }),
            "Frame class 'TID3TextFrame' cannot be used to represent frame ID 'TPE1'");
  EXPECT_EQ(ErrorOf([&] { TID3NumberFrame::FindOrCreate(nullptr, fiYear); }),
            "No controller specified");

  // After Close the frames are out of reach even though the pointer to the tag is still valid.
  o.tag.Close();
  EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiBand), nullptr) << "inactive controller";
  EXPECT_EQ(ErrorOf([&] { TID3TimestampFrame::FindOrCreate(&o.tag, fiRecordingTime); }),
            "Controller is not active");
}

// The left column is the text given to SetText and the right column is what Text() then shows.
// Text that cannot be parsed leaves value 0, which shows as the base date 1899-12-30.
TEST(TextFrames, TimestampText) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"2014-12-03T09:02:56", "2014-12-03T09:02:56"},
      {"2014-12-03", "2014-12-03"},
      // A timestamp of lesser precision keeps its text.
      {"2014", "2014"},
      {"2014-12", "2014-12"},
      {"2014-12-03T09:02", "2014-12-03T09:02"},
      {"2014-12-03T", "2014-12-03"},
      // Digits of an unfinished hour or minute end up as the seconds.
      {"2014-12-03T9", "2014-12-03T00:00:09"},
      {"2014-12-03T09:5", "2014-12-03T09:00:05"},
      {"2014-12-03T09:02:56+02:00", "2014-12-03T09:02:56"},
      {"2014/12/03 09.02.56", "2014-12-03T09:02:56"},  // field ends are not checked
      {"2014-12-03Tab", "2014-12-03"},
      {"2014-12-03x09", "2014-12-03T09:00:00"},
      {"2014-13-40", "1899-12-30"},
      {"2014-02-30", "1899-12-30"},
      {"2014-12-03T25:00:00", "1899-12-30"},
      {"20141203", "1899-12-30"},
      // Year 0 is no calendar year: its approximate day count is taken as it is.
      {"", "0001-01-01"},
      {"0000-06-15", "0000-06-15"},
  };
  OpenedTag o(EmptyTag(4));
  TID3TimestampFrame* f = TID3TimestampFrame::FindOrCreate(&o.tag, fiRecordingTime);
  // Value 0 is the base date, so a fresh timestamp frame shows 1899-12-30 and not an empty string.
  EXPECT_EQ(f->Text(), u"1899-12-30") << "a new frame holds 0";
  for (const auto& c : cases) {
    f->SetText(U(c.text));
    EXPECT_EQ(Utf8(f->Text()), c.shown) << c.text;
  }
  // The value of a parsed full timestamp must equal the encoded date and time, so text and value
  // agree.
  f->SetText(u"2014-12-03T09:02:56");
  EXPECT_EQ(f->Value(), Date(2014, 12, 3, 9, 2, 56));
  f->SetValue(Date(2014, 12, 3, 0, 0, 0));
  EXPECT_EQ(f->Text(), u"2014-12-03") << "midnight shows the date alone";
  EXPECT_FALSE(f->IsEmpty());

  // The year 12000 encodes without error. The half day added gives 12:00:00, and only the year is
  // clamped to 9999 in the text.
  TDateTime late = 0;
  ASSERT_TRUE(EncodeCalendarDate(12000, 7, 4, late));
  f->SetValue(late + 0.5);
  EXPECT_EQ(f->Text(), u"9999-07-04T12:00:00") << "years past 9999 show as 9999";
}

// Values count days from 1899-12-30, which is 0; for example, 2014-12-03 is day 41976. Impossible
// months or days fail for positive years, while the case of year -5, month 13, day 40 shows that
// years at or below zero are not range-checked.
TEST(TextFrames, EncodeCalendarDate) {
  struct Case {
    std::int64_t year;
    int month, day;
    bool ok;
    double value;
  } cases[] = {
      {2014, 12, 3, true, 41976},   {1899, 12, 30, true, 0},       {2014, 2, 30, false, 0},
      {2014, 13, 1, false, 0},      {0, 1, 1, true, -693593},      {0, 6, 15, true, -693427},
      {-1, 1, 1, true, -693958},    {-5, 13, 40, true, -695015},   {10000, 1, 1, true, 2958466},
      {12000, 7, 4, true, 3689136}, {65535, 1, 1, true, 23242194},
  };
  for (const auto& c : cases) {
    TDateTime v = 0;
    EXPECT_EQ(EncodeCalendarDate(c.year, c.month, c.day, v), c.ok) << c.year;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.year << "-" << c.month << "-" << c.day;
    }
  }
  // Decoding keeps the full year 12000, so the 9999 clamp seen in TimestampText applies only when
  // the text is formed.
  int y, m, d, hh, mm, ss;
  DecodeTimestamp(3689136, y, m, d, hh, mm, ss);
  EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({12000, 7, 4}));
}

// Each case sets text and then reads back value, shown text and emptiness. The text always
// survives unchanged, even when the value falls back to 0. For example, "-5" wraps to 0xFFFFFFFB,
// and "2147483648", one past the largest signed 32-bit number, gives 0.
TEST(TextFrames, NumberText) {
  struct Case {
    TID3FrameID member;
    const char* text;
    std::uint32_t value;
    const char* shown;
    bool empty;
  } cases[] = {
      {fiYear, "25", 25, "25", false},
      {fiYear, "2014", 2014, "2014", false},
      {fiYear, "", 0, "0000", true},
      {fiOrigYear, "abc", 0, "abc", false},
      {fiSongLen, "25", 25, "25", false},
      {fiSongLen, "0", 0, "0", false},
      {fiSongLen, "+7", 7, "+7", false},
      {fiSongLen, "-5", 0xFFFFFFFB, "-5", false},
      {fiSongLen, "2147483647", 2147483647, "2147483647", false},
      {fiSongLen, "2147483648", 0, "2147483648", false},
      {fiSongLen, "12 ", 0, "12 ", false},
      {fiSongLen, "0x10", 0, "0x10", false},
  };
  OpenedTag o(EmptyTag(3));
  for (const auto& c : cases) {
    TID3NumberFrame* f = TID3NumberFrame::FindOrCreate(&o.tag, c.member);
    f->SetText(U(c.text));
    EXPECT_EQ(f->Value(), c.value) << c.text;
    EXPECT_EQ(Utf8(f->Text()), c.shown) << c.text;
    EXPECT_EQ(f->IsEmpty(), c.empty) << c.text;
    // The size is the text plus the one encoding byte; a Latin-1 number frame carries no
    // terminator.
    EXPECT_EQ(f->FrameSize(), f->Text().size() + 1) << c.text;
  }
}

// Only the year member has an upper limit, which is 9999. The heBoolean mode reports the fault
// without touching the value, heRaise throws, and heAutoCorrect resets the value to 0.
TEST(TextFrames, NumberCheck) {
  OpenedTag o(EmptyTag(3));
  TID3NumberFrame* year = TID3NumberFrame::FindOrCreate(&o.tag, fiYear);
  TID3NumberFrame* length = TID3NumberFrame::FindOrCreate(&o.tag, fiSongLen);
  length->SetValue(12345);
  EXPECT_TRUE(length->CheckFrame(heBoolean)) << "only years are limited";
  year->SetValue(9999);
  EXPECT_TRUE(year->CheckFrame(heBoolean));
  year->SetValue(12345);
  EXPECT_FALSE(year->CheckFrame(heBoolean));
  EXPECT_EQ(year->Value(), 12345u);
  EXPECT_EQ(ErrorOf([&] { year->CheckFrame(heRaise); }),
            "Error in frame TYER (TYER), '12345' is an invalid value. Value is too big");
  // After the correction the value is 0 and the text is "0000", so the size is 4 characters plus
  // the encoding byte, which makes 5.
  EXPECT_TRUE(year->CheckFrame(heAutoCorrect));
  EXPECT_EQ(year->Value(), 0u);
  EXPECT_EQ(year->FrameSize(), 5u);
}

// The corrected value is nullptr when the text is valid. Otherwise it is the value that
// heAutoCorrect must write: "0101" for a date, "0000" for a time, and an empty string for the
// track and set-part members. An error message is checked only where the table gives one.
TEST(TextFrames, TextChecks) {
  struct Case {
    TID3FrameID member;
    const char* text;
    const char* corrected;  // nullptr: valid
    const char* message;
  } cases[] = {
      {fiDate, "2512", nullptr, ""},
      {fiDate, "3201", "0101",
       "Error in frame TDAT (TDAT), '3201' is an invalid date value.\r\n"
       "Value must be of format 'DDMM'"},
      {fiDate, "251", "0101", ""},
      {fiDate, "0012", "0101", ""},
      {fiTime, "2359", nullptr, ""},
      {fiTime, "2460", "0000",
       "Error in frame TIME (TIME), '2460' is an invalid time value.\r\n"
       "Value must be of format 'HHMM'"},
      {fiTime, "12:3", "0000", ""},
      {fiTrackNum, "3/12", nullptr, ""},
      {fiTrackNum, "7", nullptr, ""},
      {fiTrackNum, "", nullptr, ""},
      {fiTrackNum, "3/x", "",
       "Error in frame TRCK (TRCK), '3/x' is an invalid 'part in set' value"},
      {fiTrackNum, "/5", "", ""},
      {fiTrackNum, "3/", "", ""},
      {fiTrackNum, "-1", "", ""},
      {fiPartInSet, "1/2", nullptr, ""},
      {fiPartInSet, "a", "", ""},
      {fiTitle, "3201/x", nullptr, ""},
  };
  OpenedTag o(EmptyTag(3));
  for (const auto& c : cases) {
    TID3TextFrame* f = TID3TextFrame::FindOrCreate(&o.tag, c.member);
    f->SetText(U(c.text));
    // heBoolean answers true exactly when the text is valid.
    EXPECT_EQ(f->CheckFrame(heBoolean), c.corrected == nullptr) << c.text;
    EXPECT_EQ(Utf8(f->Text()), c.text) << "heBoolean leaves the value";
    if (c.corrected && *c.message) {
      EXPECT_EQ(ErrorOf([&] { f->CheckFrame(heRaise); }), c.message);
    }
    // heAutoCorrect always ends with a valid frame, so it returns true whether it changed the text
    // or not.
    EXPECT_TRUE(f->CheckFrame(heAutoCorrect)) << c.text;
    EXPECT_EQ(Utf8(f->Text()), c.corrected ? c.corrected : c.text);
    EXPECT_EQ(f->FrameSize(), f->Text().size() + 1);
  }
}

// A UTF-16 frame always carries a two-byte byte-order mark, which is why its empty size is 3: the
// encoding byte plus the mark. It is also why its size for the same text is 2 more than in
// UTF-16BE, 13 against 11.
TEST(TextFrames, SizesAndEmptiness) {
  OpenedTag o(EmptyTag(4));
  TID3TextFrame* f = TID3TextFrame::FindOrCreate(&o.tag, fiTitle);
  EXPECT_TRUE(f->IsEmpty());
  // Only the encoding changes here, with no text set, yet the frame stops counting as empty.
  f->SetEncoding(ienUTF_16);
  EXPECT_FALSE(f->IsEmpty()) << "the byte-order mark counts";
  EXPECT_EQ(f->FrameSize(), 3u);
  f->SetText(U(std::string("A") + kShalom));
  EXPECT_EQ(f->GetFrameSize(ienISO_8859_1), 6u);
  EXPECT_EQ(f->GetFrameSize(ienUTF_16), 13u);
  EXPECT_EQ(f->GetFrameSize(ienUTF_16BE), 11u);
  EXPECT_EQ(f->GetFrameSize(ienUTF_8), 10u);
  EXPECT_EQ(ErrorOf([&] { f->GetFrameSize(static_cast<TID3Encoding>(4)); }), "Unknown encoding");
}

// Unicode is needed only when some character cannot be written in the single-byte code page used
// for ISO-8859-1 frames. The comments mark which characters the expected results take to be in
// that page.
TEST(TextFrames, NeedsUnicode) {
  struct Case {
    const char* text;
    bool needs;
  } cases[] = {
      {"Cafe", false},        {"\xC3\x97", false},    // the multiplication sign is in Windows-1255
      {kShalom, true},        {"Caf\xC3\xA9", true},  // e acute is not: it would be written as '?'
      {"\xE2\x82\xAC", true},
  };
  OpenedTag o(EmptyTag(4));
  TID3TextFrame* f = TID3TextFrame::FindOrCreate(&o.tag, fiTitle);
  for (const auto& c : cases) {
    f->SetText(U(c.text));
    EXPECT_EQ(f->NeedsUnicode(), c.needs) << c.text;
  }
}

// The four frames hold the same text under encoding bytes 0 to 3. Each one must decode back to
// that text.
TEST(TextFrames, HebrewInEveryEncodingReads) {
  const Bytes body = Concat({Frame(4, "TIT2", Concat({Bytes{0}, kShalom1255})),
                             Frame(4, "TALB", Concat({Bytes{1}, Utf16(U(kShalom))})),
                             Frame(4, "TPE2", Concat({Bytes{2}, Utf16(U(kShalom), false, true)})),
                             Frame(4, "TIT3", Concat({Bytes{3}, BytesOf(kShalom), Bytes{0}}))});
  OpenedTag o(Tag(4, body, 32));
  for (TID3FrameID id : {fiTitle, fiAlbum, fiBand, fiSubTitle})
    EXPECT_EQ(Utf8(TID3TextFrame::Find(&o.tag, id)->Text()), kShalom) << int(id);

  // A commit that follows no change must write the frame body back byte for byte.
  o.CommitAndReopen();
  EXPECT_EQ(BodyInFile(o.path, "TIT2"), Concat({Bytes{0}, kShalom1255}))
      << "a frame nobody changed keeps its bytes";
  TID3TextFrame::Find(&o.tag, fiTitle)->SetText(U(kShalom) + u"!");
  o.CommitAndReopen();
  EXPECT_EQ(BodyInFile(o.path, "TIT2"), Concat({Bytes{1}, Utf16(U(kShalom) + u"!")}))
      << "Hebrew needs UTF-16 when the encoding is chosen automatically";
  // Forcing ISO-8859-1 writes the album as single-byte code-page bytes, and it still reads back as
  // the same text.
  o.tag.SetWriteEncodingAs(ifeISO_8859_1);
  o.CommitAndReopen();
  EXPECT_EQ(BodyInFile(o.path, "TALB"), Concat({Bytes{0}, kShalom1255}));
  EXPECT_EQ(Utf8(TID3TextFrame::Find(&o.tag, fiAlbum)->Text()), kShalom);
}

// Each case forces one write encoding on one version and checks the raw title body on disk. The
// 2.2 and 2.3 cases that force UTF-16BE or UTF-8 are written as UTF-16 with encoding byte 1. The
// number frame, and the timestamp frame in 2.4 only, must also survive the round trip.
TEST(TextFrames, RoundTripInEveryEncodingAndVersion) {
  const std::u16string text = U(std::string("Hi ") + kShalom);
  struct Case {
    int version;
    TID3ForceEncoding forced;
    Bytes titleBody;
  } cases[] = {
      {2, ifeISO_8859_1, Concat({Bytes{0}, BytesOf("Hi "), kShalom1255})},
      {2, ifeUTF_16, Concat({Bytes{1}, Utf16(text)})},
      {3, ifeUTF_16BE, Concat({Bytes{1}, Utf16(text)})},  // 2.3 knows no UTF-16BE
      {3, ifeUTF_8, Concat({Bytes{1}, Utf16(text)})},
      {4, ifeISO_8859_1, Concat({Bytes{0}, BytesOf("Hi "), kShalom1255})},
      {4, ifeUTF_16, Concat({Bytes{1}, Utf16(text)})},
      {4, ifeUTF_16BE, Concat({Bytes{2}, Utf16(text, false, true)})},
      {4, ifeUTF_8, Concat({Bytes{3}, BytesOf("Hi "), BytesOf(kShalom)})},
  };
  for (const auto& c : cases) {
    OpenedTag o(EmptyTag(c.version));
    o.tag.SetWriteEncodingAs(c.forced);
    TID3TextFrame::FindOrCreate(&o.tag, fiTitle)->SetText(text);
    TID3NumberFrame::FindOrCreate(&o.tag, fiSongLen)->SetValue(1234);
    // Only version 4 receives the timestamp frame, matching the support table in
    // SupportsVersionByMember.
    if (c.version == 4)
      TID3TimestampFrame::FindOrCreate(&o.tag, fiRecordingTime)->SetText(u"2014-12-03T09:02:56");
    o.CommitAndReopen();
    const std::string title = c.version == 2 ? "TT2" : "TIT2";
    EXPECT_EQ(BodyInFile(o.path, title), c.titleBody) << c.version << " " << int(c.forced);
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiTitle)->Text(), text);
    EXPECT_EQ(TID3NumberFrame::Find(&o.tag, fiSongLen)->Value(), 1234u);
    if (c.version == 4) {
      EXPECT_EQ(TID3TimestampFrame::Find(&o.tag, fiRecordingTime)->Text(), u"2014-12-03T09:02:56");
    }
  }
}

// The tag is read with two TIT2 frames. AddFrame refuses to create a third, yet a check passes
// until a frame is touched.
TEST(TextFrames, DuplicatesAreFoundByMember) {
  const Bytes body =
      Concat({Frame(3, "TIT2", Latin1Text("one")), Frame(3, "TALB", Latin1Text("album")),
              Frame(3, "TIT2", Latin1Text("two"))});
  OpenedTag o(Tag(3, body));
  EXPECT_EQ(ErrorOf([&] { o.tag.AddFrame(fiTitle); }), "Tag already contains a 'TIT2' frame");
  // Frames are judged only after a change, so the untouched duplicate still passes.
  EXPECT_TRUE(o.tag.Frames().CheckFrames(heBoolean)) << "frames as read are not judged";
  Touch(o.tag.Frames()[2]);
  EXPECT_FALSE(o.tag.Frames().CheckFrames(heBoolean));
  EXPECT_EQ(ErrorOf([&] { o.tag.Frames().CheckFrames(heRaise); }),
            "Error in frame TIT2 (TIT22), Frame is a duplicate of another frame in the tag");
  // The correction drops the later duplicate and keeps the first title, "one".
  EXPECT_TRUE(o.tag.Frames().CheckFrames(heAutoCorrect));
  EXPECT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TALB"}));
  EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiTitle)->Text(), u"one");
}

// For each member the test checks which of the versions 2.2, 2.3 and 2.4 accept it, based on the
// member and not on the tag version it was created in.
TEST(TextFrames, SupportsVersionByMember) {
  struct Case {
    TID3FrameID member;
    bool v22, v23, v24;
  } cases[] = {
      {fiTitle, true, true, true},
      {fiDate, true, true, false},
      {fiYear, true, true, false},
      {fiSize, true, true, false},
      {fiRecordingTime, false, false, true},
      {fiMood, false, false, true},
      {fiSetSubTitle, false, false, true},
      {fiFileOwner, false, true, true},
      {fiEncoderSettings, false, true, true},
      {fiLeadArtist, true, true, true},
  };
  OpenedTag o(EmptyTag(4));
  for (const auto& c : cases) {
    TID3Frame* f = o.tag.AddFrame(c.member);
    EXPECT_EQ(f->SupportsVersion(ive2_2), c.v22) << f->FrameName();
    EXPECT_EQ(f->SupportsVersion(ive2_3), c.v23) << f->FrameName();
    EXPECT_EQ(f->SupportsVersion(ive2_4), c.v24) << f->FrameName();
  }
}

// A frame that the write version does not support is left out of the file rather than written
// there.
TEST(TextFrames, RecordingTimeIsNotWrittenIn23) {
  OpenedTag o(Tag(
      4, Concat({Frame(4, "TIT2", Latin1Text("t")), Frame(4, "TDRC", Latin1Text("2014-12-03"))})));
  o.tag.SetWriteVersionAs(ifv2_3);
  o.tag.Commit();
  std::vector<std::string> ids;
  for (auto& f : FramesInFile(o.path)) ids.push_back(f.first);
  EXPECT_EQ(ids, (std::vector<std::string>{"TIT2"}));
}

// Going to 2.4, TYER, TDAT and TIME merge into one TDRC. TDAT is read as DDMM and TIME as HHMM, so
// "2512" and "1830" give 1999-12-25T18:30:00. Going back to 2.3 splits TDRC into year, DDMM date
// and HHMM time.
TEST(TextFrames, VersionConversionOfDates) {
  OpenedTag old(
      Tag(3, Concat({Frame(3, "TYER", Latin1Text("1999")), Frame(3, "TDAT", Latin1Text("2512")),
                     Frame(3, "TIME", Latin1Text("1830")), Frame(3, "TORY", Latin1Text("1987"))})));
  old.tag.ChangeToVersion(ive2_4);
  // The old year, date and time frames are gone, and TORY has become TDOR.
  EXPECT_EQ(old.Names(), (std::vector<std::string>{"TDOR", "TDRC"}));
  EXPECT_EQ(TID3TimestampFrame::Find(&old.tag, fiRecordingTime)->Text(), u"1999-12-25T18:30:00");
  EXPECT_EQ(TID3TimestampFrame::Find(&old.tag, fiOrigReleaseTime)->Text(), u"1987");

  OpenedTag now(Tag(4, Concat({Frame(4, "TDRC", Latin1Text("2014-12-03T09:02:56")),
                               Frame(4, "TDOR", Latin1Text("1987"))})));
  // In the other direction, 09:02:56 becomes TIME "0902"; the seconds have no place in HHMM.
  now.tag.ChangeToVersion(ive2_3);
  EXPECT_EQ(now.Names(), (std::vector<std::string>{"TORY", "TYER", "TDAT", "TIME"}));
  EXPECT_EQ(TID3NumberFrame::Find(&now.tag, fiYear)->Value(), 2014u);
  EXPECT_EQ(TID3TextFrame::Find(&now.tag, fiDate)->Text(), u"0312");
  EXPECT_EQ(TID3TextFrame::Find(&now.tag, fiTime)->Text(), u"0902");
  EXPECT_EQ(TID3NumberFrame::Find(&now.tag, fiOrigYear)->Value(), 1987u);
}

// The conversion creates a date only from a year with a value, and it never overwrites a TDRC that
// is already present.
TEST(TextFrames, VersionConversionEdgeCases) {
  // A day without a year is no date: no year is made up for it.
  OpenedTag noYear(Tag(3, Frame(3, "TDAT", Latin1Text("0102"))));
  noYear.tag.ChangeToVersion(ive2_4);
  EXPECT_TRUE(noYear.Names().empty());

  // An existing TDRC wins; the old frames are dropped all the same.
  OpenedTag both(
      Tag(3, Concat({Frame(3, "TYER", Latin1Text("1999")), Frame(3, "TDRC", Latin1Text("2001"))})));
  both.tag.ChangeToVersion(ive2_4);
  EXPECT_EQ(both.Names(), (std::vector<std::string>{"TDRC"}));
  EXPECT_EQ(TID3TimestampFrame::Find(&both.tag, fiRecordingTime)->Text(), u"2001");

  // Frames without a value invent no date.
  OpenedTag empty(
      Tag(3, Concat({Frame(3, "TYER", Latin1Text("")), Frame(3, "TDAT", Latin1Text(""))})));
  empty.tag.ChangeToVersion(ive2_4);
  EXPECT_TRUE(empty.Names().empty());
  // This text parses to value 0, as in TimestampText, so it yields no 2.3 date frames at all.
  OpenedTag zero(Tag(4, Frame(4, "TDRC", Latin1Text("2014-13-40"))));
  zero.tag.ChangeToVersion(ive2_3);
  EXPECT_TRUE(zero.Names().empty());
}

// Assign copies the source frame's text into this frame's own form. Assign(nullptr) clears the
// text.
TEST(TextFrames, AssignCopiesText) {
  OpenedTag o(Tag(4, Concat({Frame(4, "TALB", Latin1Text("Album")),
                             Frame(4, "TCON", BytesOf(std::string("\0Rock\0Pop\0", 10)))})));
  TID3TextFrame* title = TID3TextFrame::FindOrCreate(&o.tag, fiTitle);
  // The first frame is the album, read in file order.
  title->Assign(o.tag.Frames()[0]);
  EXPECT_EQ(title->Text(), u"Album");
  title->Assign(o.tag.Frames()[1]);
  EXPECT_EQ(title->Text(), u"RockPop") << "a genre list has no separator in its text";
  TID3NumberFrame* length = TID3NumberFrame::FindOrCreate(&o.tag, fiSongLen);
  // A number frame that is given text which is not a number ends with value 0.
  length->Assign(title);
  EXPECT_EQ(length->Value(), 0u);
  title->Assign(nullptr);
  EXPECT_EQ(title->Text(), u"");
}

// Each malformed title body must read without raising, give the text listed for it, and leave the
// following album frame intact. This shows that a bad body affects no frame but its own.
TEST(TextFrames, BadBodiesReadSafely) {
  struct Case {
    const char* name;
    Bytes body;
    const char16_t* text;
  } cases[] = {
      {"empty body", {}, u""},
      {"encoding only", {1}, u""},
      {"BOM only", {1, 0xFF, 0xFE}, u""},
      {"odd UTF-16", {1, 0xFF, 0xFE, 'A', 0, 'B'}, u"A"},
      {"no BOM", {1, 'A', 0, 'B', 0}, u""},
      {"UTF-16BE odd", {2, 0, 'A', 0}, u"A"},
      {"terminated", {0, 'A', 'B', 0, 'C'}, u"AB"},
      {"UTF-8 cut", {3, 'A', 0xD7}, u"A\uFFFD"},
  };
  // A fresh tag is built for each case, so no malformed frame can influence the next one.
  for (const auto& c : cases) {
    OpenedTag o(Tag(4, Concat({Frame(4, "TIT2", c.body), Frame(4, "TALB", Latin1Text("next"))})));
    ASSERT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TALB"})) << c.name;
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiTitle)->Text(), c.text) << c.name;
    EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiAlbum)->Text(), u"next") << c.name;
  }
  // An encoding byte above 3 costs only its own frame, kept raw.
  OpenedTag o(Tag(3, Concat({Frame(3, "TIT2", {7, 'A'}), Frame(3, "TALB", Latin1Text("next"))})));
  EXPECT_EQ(o.Names(), (std::vector<std::string>{"TIT2", "TALB"}));
  EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiTitle), nullptr);
  EXPECT_EQ(TID3TextFrame::Find(&o.tag, fiAlbum)->Text(), u"next");
}
