/*
 * Tests TID3Stream, the byte stream that reads and writes tag fields: sync-safe integers, the
 * encodings allowed for a version, strings, numbers, dates and languages, all bounded by frame
 * regions. It also covers the memory stream and the unsynchronisation coders used alongside it. A
 * read test fills a stream with StreamOf, sets the allowed and source encodings, optionally opens
 * a region with BeginReadFrame, and checks both the value and the number of bytes consumed. Write
 * tests compare Contents with the expected bytes, and errors are compared by message through
 * ErrorOf.
 */
#include "tags/id3_stream.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tags/id3_error.h"
#include "tags/text_codec.h"

using namespace varlo::tags;
using varlo::test::Bytes;

namespace {

TID3Stream StreamOf(const Bytes& b) {
  TID3Stream s;
  s.Write(b.data(), static_cast<std::int64_t>(b.size()));
  // Writing leaves the position at the end, so it is reset before anything is read.
  s.SetPosition(0);
  return s;
}

// Copies the bytes from Memory up to Size, whatever the current position.
Bytes Contents(TMemoryStream& s) { return Bytes(s.Memory(), s.Memory() + s.Size()); }

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EID3Error& e) {
    return e.what();
  }
  // An empty result means no EID3Error was thrown.
  return "";
}

}  // namespace

TEST(SyncSafe, EncodesAndDecodes) {
  // Each byte takes 7 bits, highest group first: 257 is 2 × 128 + 1, giving 00 00 02 01. Bits
  // above width × 7 are lost, so 0x10000000 in four bytes writes zeros, while five bytes hold 35
  // bits.
  struct Case {
    std::uint64_t value;
    int width;
    Bytes bytes;
  } cases[] = {
      {257, 4, {0x00, 0x00, 0x02, 0x01}},
      {0x0FFFFFFF, 4, {0x7F, 0x7F, 0x7F, 0x7F}},
      {0x10000000, 4, {0x00, 0x00, 0x00, 0x00}},  // bit 28 dropped
      {0, 1, {0x00}},
      {0x7FFFFFFFFull, 5, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
  };
  for (const auto& c : cases) {
    TID3Stream s;
    s.WriteSyncSafeInteger(c.value, static_cast<std::uint8_t>(c.width));
    EXPECT_EQ(Contents(s), c.bytes) << c.value;
  }
  // Bit 7 is ignored on read; the 32-bit form keeps the low bits of 5 bytes.
  TID3Stream s = StreamOf({0xFF, 0x80, 0x80, 0x80, 0x81});
  std::uint32_t v = 0;
  EXPECT_EQ(s.ReadSyncSafeInteger(v, 5), 5);
  EXPECT_EQ(v, (std::uint32_t{0x7F} << 28) | 1);
}

TEST(TagStream, AllowedEncodingsByVersionAndForce) {
  // Without a forced encoding, 2.2 and 2.3 allow Latin-1 and UTF-16, and 2.4 allows all four.
  // UTF-8 or UTF-16BE forced on 2.3 falls back to UTF-16 alone, while 2.4 and higher versions keep
  // the forced encoding. A version below 2.2 takes a forced encoding but throws "Unknown version"
  // with ifeDontCare.
  struct Case {
    TID3Version version;
    TID3ForceEncoding forced;
    TID3Encodings allowed;
  } cases[] = {
      {ive2_3, ifeAuto, {ienISO_8859_1, ienUTF_16}},
      {ive2_2, ifeDontCare, {ienISO_8859_1, ienUTF_16}},
      {ive2_4, ifeAuto, {ienISO_8859_1, ienUTF_16, ienUTF_16BE, ienUTF_8}},
      {ive2_3, ifeUTF_8, {ienUTF_16}},
      {ive2_3, ifeUTF_16BE, {ienUTF_16}},
      {ive2_4, ifeUTF_16BE, {ienUTF_16BE}},
      {iveHigherThan2_4, ifeUTF_8, {ienUTF_8}},
      {iveLowerThan2_2, ifeISO_8859_1, {ienISO_8859_1}},
  };
  for (const auto& c : cases) {
    TID3Stream s;
    s.InitAllowedEncodings(c.version, c.forced);
    EXPECT_TRUE(s.AllowedEncodings() == c.allowed) << int(c.version) << "/" << int(c.forced);
  }
  TID3Stream s;
  EXPECT_EQ(ErrorOf([&] { s.InitAllowedEncodings(iveLowerThan2_2, ifeDontCare); }),
            "Unknown version");
}

TEST(TagStream, DestinationEncodingFallsBackInPreferenceOrder) {
  TID3Stream s;
  s.InitAllowedEncodings(ive2_3, ifeAuto);
  // On 2.3, a UTF-8 source has no matching destination and becomes UTF-16, while Latin-1 stays as
  // it is.
  s.SetSourceEncoding(ienUTF_8);
  EXPECT_EQ(s.DestEncoding(), ienUTF_16);
  s.SetSourceEncoding(ienISO_8859_1);
  EXPECT_EQ(s.DestEncoding(), ienISO_8859_1);

  // A UTF-8 string in a 2.3 tag is decoded as UTF-8 but reported as UTF-16.
  TID3Stream r = StreamOf({3, 0xD7, 0x90, 0});
  r.InitAllowedEncodings(ive2_3, ifeAuto);
  TID3Encoding e = ienISO_8859_1;
  r.ReadEnc(e);
  EXPECT_EQ(e, ienUTF_16);
  std::u16string t;
  r.ReadStringEnc(t);
  EXPECT_EQ(t, u"\u05D0");

  // Encoding byte 4 lies past the four encodings, so ReadEnc throws.
  TID3Stream bad = StreamOf({4});
  bad.InitAllowedEncodings(ive2_4, ifeAuto);
  EXPECT_EQ(ErrorOf([&] { bad.ReadEnc(e); }), "Unknown encoding");
}

TEST(TagStream, ReadsStringsWithinTheFrame) {
  // Sets the ANSI code page used below for Latin-1 bytes, so E0 and FA decode as U+05D0 and
  // U+05EA.
  SetAnsiCodePage(TCodePage::cpWindows1255);
  // Consumed counts a terminator that is read: "ab" plus its zero takes 3 of 4 bytes. UTF-16 needs
  // a byte-order mark: a bad mark consumes its two bytes and yields nothing, a single byte yields
  // nothing and consumes nothing, and an odd last byte is left unread. The region caps every read,
  // as with "abcd" limited to 2.
  struct Case {
    const char* name;
    TID3Encoding encoding;
    Bytes bytes;
    int region;  // -1: no region
    std::u16string text;
    int consumed;
  } cases[] = {
      {"latin1 terminated", ienISO_8859_1, {'a', 'b', 0, 'c'}, 4, u"ab", 3},
      {"latin1 unterminated takes the rest, no more", ienISO_8859_1, {'a', 'b', 'c'}, 3, u"abc", 3},
      {"latin1 stops at region end", ienISO_8859_1, {'a', 'b', 'c', 'd'}, 2, u"ab", 2},
      {"latin1 through the code page", ienISO_8859_1, {0xE0, 0xFA}, 2, u"\u05D0\u05EA", 2},
      {"utf16 little endian", ienUTF_16, {0xFF, 0xFE, 'h', 0, 'i', 0, 0, 0}, 8, u"hi", 8},
      {"utf16 big endian mark", ienUTF_16, {0xFE, 0xFF, 0x05, 0xD0, 0, 0}, 6, u"\u05D0", 6},
      {"utf16 bad mark", ienUTF_16, {0x41, 0x00, 0x42, 0x00}, 4, u"", 2},
      {"utf16 one byte left", ienUTF_16, {0xFF}, 1, u"", 0},
      {"utf16 odd tail", ienUTF_16, {0xFF, 0xFE, 'a', 0, 'b'}, 5, u"a", 4},
      {"utf16be", ienUTF_16BE, {0, 'o', 0, 'k', 0, 0, 0, 'x'}, 8, u"ok", 6},
      {"utf8", ienUTF_8, {0xD7, 0x90, 'z', 0}, 4, u"\u05D0z", 4},
      {"no region reads to the end of the buffer", ienISO_8859_1, {'q', 'r'}, -1, u"qr", 2},
  };
  for (const auto& c : cases) {
    TID3Stream s = StreamOf(c.bytes);
    s.InitAllowedEncodings(ive2_4, ifeAuto);
    s.SetSourceEncoding(c.encoding);
    if (c.region >= 0) s.BeginReadFrame(c.region);
    // Starting from "junk" shows that the output is replaced even when nothing is read.
    std::u16string text = u"junk";
    EXPECT_EQ(s.ReadStringEnc(text), c.consumed) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(s.Position(), c.consumed) << c.name;
  }
}

TEST(TagStream, UserStringSecondIsEmptyAtFrameEnd) {
  TID3Stream s = StreamOf({0xFF, 0xFE, 'd', 0, 0, 0, 'n', 'e', 'x', 't'});
  s.InitAllowedEncodings(ive2_3, ifeAuto);
  s.SetSourceEncoding(ienUTF_16);
  // Region 6 covers the mark, "d" and its two-byte terminator; the second string starts at the
  // region end and comes back empty although "next" follows in the buffer.
  s.BeginReadFrame(6);
  std::u16string a, b = u"x";
  s.ReadUserString(a, b);
  EXPECT_EQ(a, u"d");
  EXPECT_EQ(b, u"");
}

TEST(TagStream, WritesWhatEncodedTextLengthAnnounces) {
  const std::u16string texts[] = {
      u"",          u"plain",           u"\u05E9\u05DC\u05D5\u05DD",
      u"caf\u00E9", u"\U0001F3B5 note", std::u16string(1, u'\xD800') + u"x"};
  for (TID3Encoding e : {ienISO_8859_1, ienUTF_16, ienUTF_16BE, ienUTF_8}) {
    for (const auto& t : texts) {
      TID3Stream s;
      s.InitAllowedEncodings(ive2_4, ifeAuto);
      s.SetSourceEncoding(e);
      // The region is sized by EncodedTextLength, so EndWriteFrame passes only if WriteStringEnc
      // wrote exactly that many bytes.
      s.BeginWriteFrame(EncodedTextLength(t, e));
      s.WriteStringEnc(t);
      EXPECT_NO_THROW(s.EndWriteFrame()) << int(e);
    }
  }
  EXPECT_EQ(TerminatorLength(ienUTF_16BE), 2);
  EXPECT_EQ(TerminatorLength(ienUTF_8), 1);
}

TEST(TagStream, RegionMisuseAndSizeMismatch) {
  TID3Stream s;
  s.BeginWriteFrame(2);
  // Only one region may be open at a time.
  EXPECT_EQ(ErrorOf([&] { s.BeginReadFrame(1); }), "Already reading/writing frame");
  s.WriteByte(1);
  // One byte was written into a region announced as two.
  EXPECT_EQ(ErrorOf([&] { s.EndWriteFrame(); }),
            "Frame size differs from actually amount of data written");
  EXPECT_EQ(ErrorOf([&] { s.EndReadFrame(); }), "Not reading frame");
  TID3Stream t;
  EXPECT_EQ(ErrorOf([&] { t.EndWriteFrame(); }), "Not writing frame");
}

TEST(TagStream, EndReadFrameMovesToTheRegionEnd) {
  TID3Stream s = StreamOf({1, 2, 3, 4, 5, 6});
  s.BeginReadFrame(4);
  std::uint8_t b;
  s.ReadByte(b);
  s.EndReadFrame();
  // The position moves to the region end, 4, although only 1 byte was read.
  EXPECT_EQ(s.Position(), 4);
}

TEST(TagStream, NumberNeedsExactlyFourBytesLeft) {
  // With 3 or 5 bytes left in the region, ReadNumber reads nothing, returns 0 and sets v to 0
  // instead of leaving 77; only exactly 4 bytes give the big-endian value of 00 00 01 02.
  for (int left : {3, 4, 5}) {
    TID3Stream s = StreamOf({0, 0, 1, 2, 9});
    s.BeginReadFrame(left);
    std::uint32_t v = 77;
    const int n = s.ReadNumber(v);
    EXPECT_EQ(n, left == 4 ? 4 : 0);
    EXPECT_EQ(v, left == 4 ? 0x0102u : 0u);
  }
}

TEST(TagStream, ReadsDates) {
  // A non-digit makes ReadDate consume nothing; eight digits are consumed even when month 13 or 30
  // February makes no valid date, and all three of these cases give the zero date.
  struct Case {
    std::string bytes;
    int consumed;
    int year, month, day;  // 0: the zero date
  } cases[] = {
      {"20141203", 8, 2014, 12, 3}, {"2014120x", 0, 0, 0, 0},    {"20141303", 8, 0, 0, 0},
      {"20140230", 8, 0, 0, 0},     {"19000101", 8, 1900, 1, 1},
  };
  for (const auto& c : cases) {
    TID3Stream s = StreamOf(varlo::test::BytesOf(c.bytes));
    // The value -1 shows whether ReadDate wrote d at all.
    TDateTime d = -1;
    EXPECT_EQ(s.ReadDate(d), c.consumed) << c.bytes;
    EXPECT_EQ(s.Position(), c.consumed);
    if (c.year == 0) {
      EXPECT_EQ(d, 0) << c.bytes;
    } else {
      int y, m, dd;
      DecodeDate(d, y, m, dd);
      EXPECT_EQ(y * 10000 + m * 100 + dd, c.year * 10000 + c.month * 100 + c.day);
    }
  }
  TID3Stream w;
  TDateTime d = 0;
  ASSERT_TRUE(TryEncodeDate(2014, 12, 3, d));
  w.WriteDate(d);
  // The zero date is written as 18991230.
  w.WriteDate(0);
  EXPECT_EQ(Contents(w), varlo::test::BytesOf("2014120318991230"));
}

TEST(TagStream, LanguageAndPadding) {
  TID3Stream s = StreamOf({'e', 'n'});
  std::string lang = "xx";
  // With fewer than three bytes, nothing is consumed and lang is cleared.
  EXPECT_EQ(s.ReadLanguage(lang), 0);
  EXPECT_EQ(lang, "");
  TID3Stream w;
  EXPECT_EQ(ErrorOf([&] { w.WriteLanguage("en"); }), "Language is not of length 3");
  w.WriteLanguage("heb");
  // WritePadding writes zero bytes and returns their count.
  EXPECT_EQ(w.WritePadding(3), 3);
  EXPECT_EQ(w.WritePadding(0), 0);
  EXPECT_EQ(Contents(w), (Bytes{'h', 'e', 'b', 0, 0, 0}));
}

TEST(TagStream, ReadFromStreamRefusesSizesPastTheSource) {
  TMemoryStream src;
  src.Write("abc", 3);
  src.SetPosition(0);
  TID3Stream s;
  // Asking for more than the source holds throws and leaves this stream empty; the later read of 3
  // still gets all of "abc".
  EXPECT_EQ(ErrorOf([&] { s.ReadFromStream(src, 0x0FFFFFFF); }), "Stream read error");
  EXPECT_EQ(s.Size(), 0);
  s.ReadFromStream(src, 3);
  EXPECT_EQ(Contents(s), varlo::test::BytesOf("abc"));
}

// Bytes once written and cut off must not come back when the stream grows.
TEST(TagStream, GrowingAddsZeros) {
  TMemoryStream s;
  s.Write("abcdef", 6);
  // Shrinking to 2 and growing to 5 fills with zeros, not the old "cde".
  s.SetSize(2);
  s.SetSize(5);
  EXPECT_EQ(Contents(s), (Bytes{'a', 'b', 0, 0, 0}));
  s.SetSize(2);
  s.SetPosition(6);
  // Writing at position 6 when the size is 2 zero-fills offsets 2 to 5 first.
  s.Write("z", 1);
  EXPECT_EQ(Contents(s), (Bytes{'a', 'b', 0, 0, 0, 0, 'z'}));
}

TEST(Unsynchronisation, EncodesAndDecodes) {
  // A zero is inserted after FF when the next byte is E0 or 00, FF FF 00 thus gaining two; FF 41
  // and an FF that ends the data stay as they are.
  struct Case {
    Bytes plain, encoded;
  } cases[] = {
      {{0xFF, 0xE0}, {0xFF, 0x00, 0xE0}}, {{0xFF, 0x00}, {0xFF, 0x00, 0x00}},
      {{0xFF, 0x41}, {0xFF, 0x41}},       {{0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0xFF, 0x00, 0x00}},
      {{0x12, 0xFF}, {0x12, 0xFF}},
  };
  for (const auto& c : cases) {
    TMemoryStream in, out, back;
    in.Write(c.plain.data(), static_cast<std::int64_t>(c.plain.size()));
    in.SetPosition(0);
    EncodeUnsynchronisation(in, out, static_cast<std::int64_t>(c.plain.size()));
    EXPECT_EQ(Contents(out), c.encoded);
    out.SetPosition(0);
    DecodeUnsynchronisation(out, back, out.Size());
    EXPECT_EQ(Contents(back), c.plain);
  }
  // Decoding alone: a zero after a dropped zero stays.
  TMemoryStream in, out;
  Bytes b = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xE0};
  in.Write(b.data(), 6);
  in.SetPosition(0);
  DecodeUnsynchronisation(in, out, 6);
  // Decoding drops only the zero right after FF: FF 00 00 gives FF 00, and FF 00 E0 gives FF E0.
  EXPECT_EQ(Contents(out), (Bytes{0xFF, 0x00, 0xFF, 0xE0}));
}

TEST(Unsynchronisation, CarriesTheFlagAcrossChunks) {
  // FF sits at offset 30719 or 61439, the last byte before 30 × 1024 or 60 × 1024, with E0 right
  // after; the single zero must still land between them at at + 1, so the FF seen at the end of
  // one block must still count when the next begins.
  for (std::size_t at : {std::size_t{30719}, std::size_t{61439}}) {
    Bytes plain(at + 10, 0x11);
    plain[at] = 0xFF;
    plain[at + 1] = 0xE0;
    TMemoryStream in, out, back;
    in.Write(plain.data(), static_cast<std::int64_t>(plain.size()));
    in.SetPosition(0);
    EncodeUnsynchronisation(in, out, in.Size());
    ASSERT_EQ(out.Size(), static_cast<std::int64_t>(plain.size()) + 1);
    EXPECT_EQ(out.Memory()[at + 1], 0x00);
    EXPECT_EQ(out.Memory()[at + 2], 0xE0);
    out.SetPosition(0);
    DecodeUnsynchronisation(out, back, out.Size());
    EXPECT_EQ(Contents(back), plain);
  }
  TMemoryStream shortIn, sink;
  shortIn.Write("ab", 2);
  shortIn.SetPosition(0);
  // Asking to decode 5 bytes from a 2-byte source throws.
  EXPECT_EQ(ErrorOf([&] { DecodeUnsynchronisation(shortIn, sink, 5); }),
            "Could not read data from stream");
}
