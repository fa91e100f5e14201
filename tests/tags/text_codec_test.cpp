/*
 * Checks the text conversions used for tag data: single-byte code pages to and from UTF-16, the
 * library-wide ANSI code page and how its starting value is chosen from settings, environment and
 * locale, UTF-8 decoding and encoding, and letter case for UTF-16 text and for code-page bytes.
 * Most checks compare hex strings built by the Hex helpers, so a failure shows the exact units or
 * bytes. Code page conversion keeps one unit per byte and one byte per unit, with U+FFFD for
 * undefined bytes and '?' for units a page lacks. Tests that change the library-wide code page or
 * the environment restore it afterwards.
 */
#include "tags/text_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tags/code_page_choice.h"

namespace varlo::tags {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the byte vector into a std::string so byte cases can feed the string overloads.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Renders each UTF-16 unit as four hex digits and a space. "%04X " plus its terminator needs six
// chars, which fits the eight-byte buffer.
std::string Hex(const std::u16string& s) {
  std::string out;
  char buf[8];
  for (char16_t c : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// Byte form of Hex: two digits and a space per byte, which fills the four-byte buffer exactly with
// the terminator. Casting through uint8_t keeps a byte above 0x7F from sign-extending where char
// is signed, which would print FFFFFFxx.
std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(static_cast<std::uint8_t>(c)));
    out += buf;
  }
  return out;
}

// Undefined positions per code page, as Windows defines them (Windows-1255
// with 0xCA defined).
int UndefinedCount(TCodePage cp) {
  // Number of the 256 bytes that decode to U+FFFD. 256 minus this is also the number of UTF-16
  // units that round-trip in that page. A page the switch does not list gives -1.
  switch (cp) {
    case TCodePage::cpWindows874:
      return 31;
    case TCodePage::cpWindows1250:
      return 5;
    case TCodePage::cpWindows1251:
      return 1;
    case TCodePage::cpWindows1252:
      return 5;
    case TCodePage::cpWindows1253:
      return 17;
    case TCodePage::cpWindows1254:
      return 7;
    case TCodePage::cpWindows1255:
      return 22;
    case TCodePage::cpWindows1256:
      return 0;
    case TCodePage::cpWindows1257:
      return 12;
    case TCodePage::cpWindows1258:
      return 9;
    case TCodePage::cpISO8859_1:
      return 0;
  }
  return -1;
}

// ---- Single-byte code pages ------------------------------------------------

struct ByteCase {
  TCodePage cp;
  std::uint8_t byte;
  char16_t unit;  // U+FFFD: undefined position
};

// Each case is checked both ways: a defined byte must decode to its unit and the unit must encode
// back to that byte, while a U+FFFD case must encode to '?'.
const ByteCase kByteCases[] = {
    // Windows-1255: letters, points, punctuation, specials.
    {TCodePage::cpWindows1255, 0x00, 0x0000},
    {TCodePage::cpWindows1255, 0x41, u'A'},
    {TCodePage::cpWindows1255, 0x7F, 0x007F},
    {TCodePage::cpWindows1255, 0xE0, 0x05D0},  // alef
    {TCodePage::cpWindows1255, 0xE9, 0x05D9},  // yod
    {TCodePage::cpWindows1255, 0xF9, 0x05E9},  // shin
    {TCodePage::cpWindows1255, 0xFA, 0x05EA},  // tav
    {TCodePage::cpWindows1255, 0x80, 0x20AC},  // euro
    {TCodePage::cpWindows1255, 0x85, 0x2026},
    {TCodePage::cpWindows1255, 0x96, 0x2013},
    {TCodePage::cpWindows1255, 0xA4, 0x20AA},  // new sheqel
    {TCodePage::cpWindows1255, 0xAA, 0x00D7},  // multiplication sign
    {TCodePage::cpWindows1255, 0xBA, 0x00F7},  // division sign
    {TCodePage::cpWindows1255, 0xA0, 0x00A0},
    {TCodePage::cpWindows1255, 0xC0, 0x05B0},  // sheva
    {TCodePage::cpWindows1255, 0xC9, 0x05B9},  // holam
    {TCodePage::cpWindows1255, 0xCA, 0x05BA},
    {TCodePage::cpWindows1255, 0xCE, 0x05BE},  // maqaf
    {TCodePage::cpWindows1255, 0xD3, 0x05C3},  // sof pasuq
    {TCodePage::cpWindows1255, 0xD4, 0x05F0},
    {TCodePage::cpWindows1255, 0xD7, 0x05F3},  // geresh
    {TCodePage::cpWindows1255, 0xD8, 0x05F4},  // gershayim
    {TCodePage::cpWindows1255, 0xFD, 0x200E},  // LRM
    {TCodePage::cpWindows1255, 0xFE, 0x200F},  // RLM
    // Windows-1255 undefined positions.
    {TCodePage::cpWindows1255, 0x81, 0xFFFD},
    {TCodePage::cpWindows1255, 0x8A, 0xFFFD},
    {TCodePage::cpWindows1255, 0x8C, 0xFFFD},
    {TCodePage::cpWindows1255, 0x8F, 0xFFFD},
    {TCodePage::cpWindows1255, 0x90, 0xFFFD},
    {TCodePage::cpWindows1255, 0x9A, 0xFFFD},
    {TCodePage::cpWindows1255, 0x9C, 0xFFFD},
    {TCodePage::cpWindows1255, 0x9F, 0xFFFD},
    {TCodePage::cpWindows1255, 0xD9, 0xFFFD},
    {TCodePage::cpWindows1255, 0xDF, 0xFFFD},
    {TCodePage::cpWindows1255, 0xFB, 0xFFFD},
    {TCodePage::cpWindows1255, 0xFC, 0xFFFD},
    {TCodePage::cpWindows1255, 0xFF, 0xFFFD},
    // Windows-1252.
    {TCodePage::cpWindows1252, 0x41, u'A'},
    {TCodePage::cpWindows1252, 0x80, 0x20AC},  // euro
    {TCodePage::cpWindows1252, 0x83, 0x0192},
    {TCodePage::cpWindows1252, 0x8A, 0x0160},
    {TCodePage::cpWindows1252, 0x8C, 0x0152},
    {TCodePage::cpWindows1252, 0x8E, 0x017D},
    {TCodePage::cpWindows1252, 0x93, 0x201C},
    {TCodePage::cpWindows1252, 0x99, 0x2122},
    {TCodePage::cpWindows1252, 0x9F, 0x0178},
    {TCodePage::cpWindows1252, 0xA4, 0x00A4},
    {TCodePage::cpWindows1252, 0xD7, 0x00D7},
    {TCodePage::cpWindows1252, 0xE0, 0x00E0},
    {TCodePage::cpWindows1252, 0xE9, 0x00E9},
    {TCodePage::cpWindows1252, 0xFF, 0x00FF},
    {TCodePage::cpWindows1252, 0x81, 0xFFFD},
    {TCodePage::cpWindows1252, 0x8D, 0xFFFD},
    {TCodePage::cpWindows1252, 0x8F, 0xFFFD},
    {TCodePage::cpWindows1252, 0x90, 0xFFFD},
    {TCodePage::cpWindows1252, 0x9D, 0xFFFD},
    // ISO-8859-1 is the identity.
    {TCodePage::cpISO8859_1, 0x00, 0x0000},
    {TCodePage::cpISO8859_1, 0x80, 0x0080},
    {TCodePage::cpISO8859_1, 0x81, 0x0081},
    {TCodePage::cpISO8859_1, 0x9F, 0x009F},
    {TCodePage::cpISO8859_1, 0xA4, 0x00A4},
    {TCodePage::cpISO8859_1, 0xE0, 0x00E0},
    {TCodePage::cpISO8859_1, 0xFF, 0x00FF},
    // The other Windows code pages, a few telling bytes each.
    {TCodePage::cpWindows874, 0xA1, 0x0E01},  // ko kai
    {TCodePage::cpWindows874, 0x85, 0x2026},
    {TCodePage::cpWindows874, 0xDB, 0xFFFD},
    {TCodePage::cpWindows1250, 0x8A, 0x0160},  // S caron
    {TCodePage::cpWindows1250, 0xB9, 0x0105},  // a ogonek
    {TCodePage::cpWindows1250, 0xF8, 0x0159},  // r caron
    {TCodePage::cpWindows1251, 0xC0, 0x0410},  // A
    {TCodePage::cpWindows1251, 0xFF, 0x044F},  // ya
    {TCodePage::cpWindows1251, 0xA8, 0x0401},  // Yo
    {TCodePage::cpWindows1251, 0x98, 0xFFFD},
    {TCodePage::cpWindows1253, 0xC1, 0x0391},  // Alpha
    {TCodePage::cpWindows1253, 0xF9, 0x03C9},  // omega
    {TCodePage::cpWindows1253, 0xD2, 0xFFFD},
    {TCodePage::cpWindows1254, 0xD0, 0x011E},  // G breve
    {TCodePage::cpWindows1254, 0xFD, 0x0131},  // dotless i
    {TCodePage::cpWindows1256, 0xC7, 0x0627},  // alef
    {TCodePage::cpWindows1256, 0x81, 0x067E},  // peh
    {TCodePage::cpWindows1257, 0xE8, 0x010D},  // c caron
    {TCodePage::cpWindows1257, 0xA1, 0xFFFD},
    {TCodePage::cpWindows1258, 0xC3, 0x0102},  // A breve
    {TCodePage::cpWindows1258, 0xF5, 0x01A1},  // o horn
    {TCodePage::cpWindows1258, 0xD0, 0x0110},  // D stroke
};

// Decoding goes through the pointer-and-length overload. An undefined byte is expected back as '?'
// because U+FFFD has no byte in these pages.
TEST(TextCodecTest, CodePageBytes) {
  for (const ByteCase& c : kByteCases) {
    SCOPED_TRACE(testing::Message() << "cp " << static_cast<int>(c.cp) << " byte "
                                    << Hex(std::string(1, static_cast<char>(c.byte))));
    const std::uint8_t b = c.byte;
    EXPECT_EQ(CodePageToUnicode(c.cp, &b, 1), std::u16string(1, c.unit));
    const std::string expectedBack = c.unit == 0xFFFD ? "?" : std::string(1, static_cast<char>(b));
    EXPECT_EQ(Hex(UnicodeToCodePage(c.cp, std::u16string(1, c.unit))), Hex(expectedBack));
  }
}

// Decoding all 256 bytes as one string also shows one unit per byte, undefined bytes included. The
// U+FFFD count must match UndefinedCount, and bytes below 0x80 must be ASCII in every page.
TEST(TextCodecTest, CodePageUndefinedCounts) {
  for (TCodePage cp : kAllCodePages) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::u16string text = CodePageToUnicode(cp, all);
    ASSERT_EQ(text.size(), 256u);
    int undefined = 0;
    for (char16_t u : text) undefined += u == 0xFFFD;
    EXPECT_EQ(undefined, UndefinedCount(cp)) << CodePageName(cp);
    for (int b = 0; b < 0x80; ++b) EXPECT_EQ(text[b], static_cast<char16_t>(b));
  }
}

// The combining marks of 1255 and 1258 are written by hand (iconv would fold
// them into the letter before them): each stays one character, both ways.
TEST(TextCodecTest, CombiningMarksStayOneCharacterPerByte) {
  const struct {
    TCodePage cp;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      // alef + qamats, shin + shin dot + dagesh, bet + dagesh
      {TCodePage::cpWindows1255, "\xE0\xC8\xF9\xD1\xCC\xE1\xCC",
       u"\u05D0\u05B8\u05E9\u05C1\u05BC\u05D1\u05BC"},
      {TCodePage::cpWindows1255, "\xC0\xCA\xCF\xD2", u"\u05B0\u05BA\u05BF\u05C2"},
      // e-circumflex + dot below; a + grave, o + acute, u + tilde, y + hook above
      {TCodePage::cpWindows1258, "Vi\xEA\xF2t", u"Vi\u00EA\u0323t"},
      {TCodePage::cpWindows1258, "a\xCCo\xECu\xDEy\xD2", u"a\u0300o\u0301u\u0303y\u0309"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Hex(CodePageToUnicode(c.cp, c.bytes)), Hex(c.text));
    EXPECT_EQ(Hex(UnicodeToCodePage(c.cp, c.text)), Hex(c.bytes));
  }
}

TEST(TextCodecTest, CodePageRoundTripsEveryByteAndUnit) {
  for (TCodePage cp : kAllCodePages) {
    SCOPED_TRACE(CodePageName(cp));
    // Every defined byte comes back as itself.
    for (int b = 0; b < 256; ++b) {
      const std::u16string u = CodePageToUnicode(cp, std::string(1, static_cast<char>(b)));
      if (u[0] != 0xFFFD) {
        EXPECT_EQ(UnicodeToCodePage(cp, u), std::string(1, static_cast<char>(b)));
      }
    }
    // Every unit either maps to a byte that decodes to it, or becomes '?'; and
    // the byte form always has one byte per unit.
    std::u16string units;
    // The string holds every unit, surrogates and U+FFFD included. Each must become exactly one
    // byte, so the sizes match.
    for (int u = 0; u < 0x10000; ++u) units += static_cast<char16_t>(u);
    const std::string bytes = UnicodeToCodePage(cp, units);
    ASSERT_EQ(bytes.size(), units.size());
    const std::u16string back = CodePageToUnicode(cp, bytes);
    int mapped = 0;
    for (int u = 0; u < 0x10000; ++u) {
      // A unit counts as mapped only when its byte decodes back to that same unit; '?' itself
      // counts, being ASCII. Every other unit must have been written as '?'.
      if (back[u] == static_cast<char16_t>(u)) {
        ++mapped;
      } else {
        ASSERT_EQ(bytes[u], '?') << std::hex << u;
      }
    }
    // Mapped units must equal defined bytes, so no two units can share a byte other than '?'. For
    // Windows-1252, for example, that is 256 - 5 = 251.
    EXPECT_EQ(mapped, 256 - UndefinedCount(cp));
  }
}

struct UnmappableCase {
  TCodePage cp;
  std::u16string text;
  std::string expected;
};

TEST(TextCodecTest, UnmappableUnitsBecomeQuestionMarks) {
  const UnmappableCase cases[] = {
      {TCodePage::cpWindows1252, u"\u05D0\u05D1", "??"},  // Hebrew in 1252
      {TCodePage::cpISO8859_1, u"\u20AC", "?"},           // euro in 8859-1
      {TCodePage::cpISO8859_1, u"\u05D0", "?"},
      {TCodePage::cpWindows1255, u"\u00E9t\u00E9", "?t?"},  // Latin letters in 1255
      {TCodePage::cpWindows1255, u"\u0160", "?"},
      {TCodePage::cpWindows1255, u"\uFFFD", "?"},
      {TCodePage::cpWindows1255, u"\u0081", "?"},  // C1 control: undefined in 1255
      {TCodePage::cpWindows1252, u"\u0081", "?"},
      {TCodePage::cpISO8859_1, u"\u0081", "\x81"},
      {TCodePage::cpWindows1255, u"\u4E2D\u6587", "??"},
      {TCodePage::cpWindows1255, u"a?b", "a?b"},
      // Surrogates: one '?' per unit, paired or not.
      {TCodePage::cpWindows1255, u"\U0001F600", "??"},
      {TCodePage::cpWindows1252, u"x\U0001F600y", "x??y"},
      {TCodePage::cpISO8859_1, u"\U0010FFFF", "??"},
      {TCodePage::cpWindows1255, std::u16string(1, 0xD800), "?"},
      {TCodePage::cpWindows1255, std::u16string(1, 0xDFFF) + u"\u05EA", "?\xFA"},
      // Mixed Hebrew text in 1255.
      {TCodePage::cpWindows1255, u"\u05E9\u05DC\u05D5\u05DD 1\u20AA", "\xF9\xEC\xE5\xED 1\xA4"},
      {TCodePage::cpWindows1252, u"caf\u00E9 \u20AC5",
       "caf\xE9 \x80"
       "5"},
  };
  for (const UnmappableCase& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    const std::string bytes = UnicodeToCodePage(c.cp, c.text);
    EXPECT_EQ(Hex(bytes), Hex(c.expected));
    EXPECT_EQ(bytes.size(), c.text.size());
  }
}

// Empty input gives empty output for both decode overloads, including a null pointer with length
// 0. An embedded NUL converts like any other unit, so lengths come from the string and not from a
// terminator.
TEST(TextCodecTest, EmptyAndEmbeddedZero) {
  for (TCodePage cp : kAllCodePages) {
    EXPECT_EQ(CodePageToUnicode(cp, std::string()), u"");
    EXPECT_EQ(CodePageToUnicode(cp, nullptr, 0), u"");
    EXPECT_EQ(UnicodeToCodePage(cp, u""), "");
    EXPECT_EQ(UnicodeToCodePage(cp, std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
  }
}

// ---- Library-wide code page -------------------------------------------------

class AnsiCodePageTest : public testing::Test {
 protected:
  // The page is saved before each test and restored by TearDown, so SetAnsiCodePage calls do not
  // carry into later tests.
  void SetUp() override { saved_ = AnsiCodePage(); }
  void TearDown() override { SetAnsiCodePage(saved_); }
  TCodePage saved_{};
};

// The same two bytes decode as Hebrew under 1255 and as Latin letters under 1252. In the other
// direction, the Hebrew unit becomes '?' under 1252 and é becomes '?' under 1255. Under
// ISO-8859-1, 0x80 is U+0080 and not the euro sign.
TEST_F(AnsiCodePageTest, FollowsTheSetting) {
  const std::string bytes = "\xE0\xE9";
  SetAnsiCodePage(TCodePage::cpWindows1255);
  EXPECT_EQ(AnsiCodePage(), TCodePage::cpWindows1255);
  EXPECT_EQ(AnsiToUnicode(bytes), u"\u05D0\u05D9");
  EXPECT_EQ(UnicodeToAnsi(u"\u05D0\u00E9"), "\xE0?");
  SetAnsiCodePage(TCodePage::cpWindows1252);
  EXPECT_EQ(AnsiToUnicode(bytes), u"\u00E0\u00E9");
  EXPECT_EQ(AnsiToUnicode(reinterpret_cast<const std::uint8_t*>("\x80"), 1), u"\u20AC");
  EXPECT_EQ(UnicodeToAnsi(u"\u05D0\u00E9"), "?\xE9");
  SetAnsiCodePage(TCodePage::cpISO8859_1);
  EXPECT_EQ(AnsiToUnicode("\x80"), u"\u0080");
}

TEST(CodePageNameTest, AcceptedNames) {
  // Accepted forms: a bare number, or the "cp", "windows-" or "win" prefix in any case, and
  // ISO-8859-1 as "8859-1", "latin1" or "ISO-8859-1".
  const std::pair<const char*, TCodePage> good[] = {
      {"1255", TCodePage::cpWindows1255},         {"1252", TCodePage::cpWindows1252},
      {"8859-1", TCodePage::cpISO8859_1},         {"latin1", TCodePage::cpISO8859_1},
      {"LATIN1", TCodePage::cpISO8859_1},         {"ISO-8859-1", TCodePage::cpISO8859_1},
      {"cp1251", TCodePage::cpWindows1251},       {"windows-1256", TCodePage::cpWindows1256},
      {"Windows-1258", TCodePage::cpWindows1258}, {"WIN1250", TCodePage::cpWindows1250},
      {"874", TCodePage::cpWindows874},           {"cp874", TCodePage::cpWindows874},
  };
  for (const auto& [name, cp] : good) {
    // out starts on a different page, so a pass shows that CodePageFromName wrote it.
    TCodePage out =
        cp == TCodePage::cpWindows1255 ? TCodePage::cpISO8859_1 : TCodePage::cpWindows1255;
    EXPECT_TRUE(CodePageFromName(name, out)) << name;
    EXPECT_EQ(out, cp) << name;
  }
  // Rejected names must leave out untouched. They include partial prefixes, a leading space or
  // zero, extra digits, and numbers outside the set such as 437 and 1259.
  for (const char* name : {"", "125", "12555", "1259", "01252", "utf-8", "latin-1", " 1255", "8859",
                           "cp", "windows-", "cp1255x", "437"}) {
    TCodePage out = TCodePage::cpWindows1252;
    EXPECT_FALSE(CodePageFromName(name, out)) << name;
    EXPECT_EQ(out, TCodePage::cpWindows1252) << name;
  }
  // CodePageName output must parse back to the same page.
  for (TCodePage cp : kAllCodePages) {
    TCodePage out{};
    EXPECT_TRUE(CodePageFromName(CodePageName(cp), out));
    EXPECT_EQ(out, cp);
  }
}

TEST(CodePageNameTest, LocaleLanguageChoosesTheCodePage) {
  // Only the language part before '_', '.' or '@' counts, in any case: "he" and "iw" give 1255,
  // but "hew" matches nothing. The "@latin" modifier moves Serbian from 1251 to 1250, while
  // "@euro" changes nothing. Anything unmatched, "C", "POSIX" and "" included, gives 1252.
  const std::pair<const char*, TCodePage> cases[] = {
      {"he_IL.UTF-8", TCodePage::cpWindows1255}, {"he", TCodePage::cpWindows1255},
      {"iw_IL", TCodePage::cpWindows1255},       {"ar_EG.UTF-8", TCodePage::cpWindows1256},
      {"fa_IR", TCodePage::cpWindows1256},       {"ru_RU.UTF-8", TCodePage::cpWindows1251},
      {"uk_UA.utf8", TCodePage::cpWindows1251},  {"be_BY", TCodePage::cpWindows1251},
      {"bg_BG", TCodePage::cpWindows1251},       {"mk_MK", TCodePage::cpWindows1251},
      {"sr_RS", TCodePage::cpWindows1251},       {"sr_RS@latin", TCodePage::cpWindows1250},
      {"el_GR.UTF-8", TCodePage::cpWindows1253}, {"tr_TR", TCodePage::cpWindows1254},
      {"az_AZ", TCodePage::cpWindows1254},       {"pl_PL", TCodePage::cpWindows1250},
      {"cs_CZ.UTF-8", TCodePage::cpWindows1250}, {"sk_SK", TCodePage::cpWindows1250},
      {"hu_HU", TCodePage::cpWindows1250},       {"sl_SI", TCodePage::cpWindows1250},
      {"hr_HR", TCodePage::cpWindows1250},       {"ro_RO", TCodePage::cpWindows1250},
      {"sq_AL", TCodePage::cpWindows1250},       {"et_EE", TCodePage::cpWindows1257},
      {"lv_LV", TCodePage::cpWindows1257},       {"lt_LT", TCodePage::cpWindows1257},
      {"vi_VN", TCodePage::cpWindows1258},       {"th_TH.UTF-8", TCodePage::cpWindows874},
      {"en_US.UTF-8", TCodePage::cpWindows1252}, {"de_DE@euro", TCodePage::cpWindows1252},
      {"C", TCodePage::cpWindows1252},           {"C.UTF-8", TCodePage::cpWindows1252},
      {"POSIX", TCodePage::cpWindows1252},       {"", TCodePage::cpWindows1252},
      {"HE_IL", TCodePage::cpWindows1255},       {"hew", TCodePage::cpWindows1252},
  };
  for (const auto& [locale, cp] : cases) {
    // Names are compared rather than enum values so a failure prints readable page names.
    EXPECT_EQ(CodePageName(CodePageForLocale(locale)), CodePageName(cp)) << locale;
  }
}

// The library-wide code page starts as DefaultCodePage() at its first use.
TEST(DefaultCodePageTest, EnvironmentThenLocale) {
  // Only variables that are set are recorded, so ones unset at the start are left unset at the
  // end.
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* name : {"VARLO_CODEPAGE", "LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr) saved.emplace_back(name, v);
  }
  struct Case {
    const char* codePage;  // VARLO_CODEPAGE
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    TCodePage expected;
  };
  // Precedence traced from the cases: a parseable VARLO_CODEPAGE wins over any locale. Otherwise
  // the first non-empty of LC_ALL, LC_CTYPE and LANG decides, so LC_ALL "C" gives 1252 despite a
  // Hebrew LANG, while an empty LC_ALL is skipped. An unparseable value such as "bogus" is ignored
  // and LANG decides. With nothing set the result is 1252.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, TCodePage::cpWindows1252},
      {nullptr, "C", nullptr, "he_IL.UTF-8", TCodePage::cpWindows1252},
      {nullptr, "", nullptr, "he_IL.UTF-8", TCodePage::cpWindows1255},
      {nullptr, nullptr, "ru_RU.UTF-8", "he_IL.UTF-8", TCodePage::cpWindows1251},
      {nullptr, "el_GR.UTF-8", "ru_RU.UTF-8", "he_IL.UTF-8", TCodePage::cpWindows1253},
      {"1255", nullptr, nullptr, "en_US.UTF-8", TCodePage::cpWindows1255},
      {"1252", "he_IL.UTF-8", nullptr, nullptr, TCodePage::cpWindows1252},
      {"8859-1", nullptr, nullptr, nullptr, TCodePage::cpISO8859_1},
      {"latin1", nullptr, nullptr, nullptr, TCodePage::cpISO8859_1},
      {"bogus", nullptr, nullptr, "he_IL", TCodePage::cpWindows1255},
  };
  // nullptr means the variable must be absent, not empty. setenv with overwrite 1 replaces any
  // current value.
  const auto put = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    put("VARLO_CODEPAGE", c.codePage);
    put("LC_ALL", c.lcAll);
    put("LC_CTYPE", c.lcCtype);
    put("LANG", c.lang);
    // DefaultCodePage is called once per case with no reset between cases, so it must read the
    // environment anew on each call.
    EXPECT_EQ(CodePageName(DefaultCodePage()), CodePageName(c.expected))
        << (c.codePage ? c.codePage : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
  for (const char* name : {"VARLO_CODEPAGE", "LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
}

// ApplyCodePageSetting returns false and changes nothing for an empty or unknown name, and returns
// true after switching for a known one. Once VARLO_CODEPAGE is set, a settings value is refused
// and the page stays 1251; the call does not apply the variable's 1255 either. The variable is
// cleared first and last so the result does not depend on the caller's environment.
TEST_F(AnsiCodePageTest, SettingsChoiceGivesWayToTheEnvironment) {
  unsetenv("VARLO_CODEPAGE");
  SetAnsiCodePage(TCodePage::cpWindows1252);
  EXPECT_FALSE(ApplyCodePageSetting(""));
  EXPECT_FALSE(ApplyCodePageSetting("klingon"));
  EXPECT_EQ(AnsiCodePage(), TCodePage::cpWindows1252);
  EXPECT_TRUE(ApplyCodePageSetting("1251"));
  EXPECT_EQ(AnsiCodePage(), TCodePage::cpWindows1251);
  setenv("VARLO_CODEPAGE", "1255", 1);
  EXPECT_FALSE(ApplyCodePageSetting("1253"));
  EXPECT_EQ(AnsiCodePage(), TCodePage::cpWindows1251);
  unsetenv("VARLO_CODEPAGE");
}

// ---- UTF-8 ------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  Bytes bytes;
  std::u16string expected;
};

// The replacement unit, joined into expected strings below.
const std::u16string R = u"\uFFFD";

const DecodeCase kDecodeCases[] = {
    {"empty", {}, u""},
    {"ascii", {'A', 'b', '1'}, u"Ab1"},
    {"nul", {0x00, 0x41}, std::u16string(u"\0A", 2)},
    {"2-byte e acute", {0xC3, 0xA9}, u"\u00E9"},
    {"2-byte smallest", {0xC2, 0x80}, u"\u0080"},
    {"2-byte largest", {0xDF, 0xBF}, u"\u07FF"},
    {"2-byte alef", {0xD7, 0x90}, u"\u05D0"},
    {"3-byte smallest", {0xE0, 0xA0, 0x80}, u"\u0800"},
    {"3-byte euro", {0xE2, 0x82, 0xAC}, u"\u20AC"},
    {"3-byte before surrogates", {0xED, 0x9F, 0xBF}, u"\uD7FF"},
    {"3-byte after surrogates", {0xEE, 0x80, 0x80}, u"\uE000"},
    {"3-byte replacement char", {0xEF, 0xBF, 0xBD}, u"\uFFFD"},
    {"3-byte largest", {0xEF, 0xBF, 0xBF}, u"\uFFFF"},
    {"BOM kept", {0xEF, 0xBB, 0xBF, 'a'}, u"\uFEFFa"},
    {"4-byte smallest", {0xF0, 0x90, 0x80, 0x80}, u"\U00010000"},
    {"4-byte emoji", {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},
    {"4-byte largest", {0xF4, 0x8F, 0xBF, 0xBF}, u"\U0010FFFF"},
    {"mixed", {'a', 0xD7, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 'z'}, u"a\u05E9\U0001F600z"},
    // Above U+10FFFF: one U+FFFD for the whole sequence.
    {"4-byte above max", {0xF4, 0x90, 0x80, 0x80}, R},
    {"4-byte F7", {0xF7, 0xBF, 0xBF, 0xBF, 'x'}, R + u"x"},
    {"5-byte", {0xF8, 0x88, 0x80, 0x80, 0x80}, R},
    {"5-byte then ascii", {0xF8, 0x88, 0x80, 0x80, 0x80, 'A'}, R + u"A"},
    {"5-byte largest", {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}, R},
    {"6-byte", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, R},
    {"6-byte largest then ascii", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 'A'}, R + u"A"},
    {"6-byte then continuation", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x80}, R + R},
    // Overlong forms are malformed (RFC 3629): one U+FFFD for the sequence.
    {"overlong nul", {0xC0, 0x80}, R},
    {"overlong slash", {0xC0, 0xAF, 'A'}, R + u"A"},
    {"overlong C1", {0xC1, 0xBF}, R},
    {"overlong 3-byte nul", {0xE0, 0x80, 0x80}, R},
    {"overlong 3-byte largest", {0xE0, 0x9F, 0xBF}, R},
    {"overlong 4-byte", {0xF0, 0x8F, 0xBF, 0xBF}, R},
    {"overlong 5-byte", {0xF8, 0x80, 0x80, 0x80, 0xAF}, R},
    {"overlong 6-byte", {0xFC, 0x80, 0x80, 0x80, 0x80, 0xAF}, R},
    // Encoded surrogates are malformed, also as a CESU-8 pair.
    {"surrogate high", {0xED, 0xA0, 0x80}, R},
    {"surrogate low", {0xED, 0xBF, 0xBF}, R},
    {"CESU-8 pair", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, R + R},
    // Stray bytes: one U+FFFD each.
    {"stray continuation", {0x80}, R},
    {"two stray continuations", {0x80, 0xBF}, R + R},
    {"stray between ascii", {'A', 0xBF, 'B'}, u"A" + R + u"B"},
    {"FE", {0xFE}, R},
    {"FF", {0xFF}, R},
    {"FE FF ascii", {0xFE, 0xFF, 'A'}, R + R + u"A"},
    {"stray after complete", {0xC3, 0xA9, 0xA9}, u"\u00E9" + R},
    // Cut off at the end: one U+FFFD for the bytes of the cut sequence.
    {"cut 2-byte", {0xC3}, R},
    {"cut 3-byte after 1", {0xE2}, R},
    {"cut 3-byte after 2", {0xE2, 0x82}, R},
    {"cut 4-byte after 3", {0xF0, 0x9F, 0x98}, R},
    {"cut 5-byte after 4", {0xF8, 0x88, 0x80, 0x80}, R},
    {"cut 6-byte after 5", {0xFC, 0x84, 0x80, 0x80, 0x80}, R},
    {"ascii then cut", {'A', 0xC3}, u"A" + R},
    {"hebrew then cut", {0xD7, 0x90, 0xD7}, u"\u05D0" + R},
    // Cut off by a byte that is not a continuation: decoding resumes at it.
    {"cut by ascii", {0xC3, 'A'}, R + u"A"},
    {"3-byte cut by ascii", {0xE2, 0x82, 'A'}, R + u"A"},
    {"3-byte cut then stray", {0xE2, 'A', 0x82}, R + u"A" + R},
    {"cut by lead", {0xC3, 0xC3, 0xA9}, R + u"\u00E9"},
    {"4-byte cut by 2-byte", {0xF0, 0x9F, 0xC3, 0xA9}, R + u"\u00E9"},
    {"5-byte cut by ascii", {0xF8, 0x88, 0x80, 'z'}, R + u"z"},
    {"cut by nul", {0xE2, 0x00}, R + std::u16string(1, 0)},
};

// All three entry points (pointer and size, std::string, FromUtf8) must agree on every case.
TEST(Utf8Test, Decode) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(DecodeUTF8(c.bytes.data(), c.bytes.size())), Hex(c.expected));
    EXPECT_EQ(Hex(DecodeUTF8(Str(c.bytes))), Hex(c.expected));
    EXPECT_EQ(Hex(FromUtf8(Str(c.bytes))), Hex(c.expected));
  }
}

struct EncodeCase {
  const char* name;
  std::u16string text;
  Bytes expected;
};

// A lone surrogate becomes EF BF BD, the UTF-8 of U+FFFD, wherever it stands. A high surrogate
// pairs only with the low one right after it, so in "high high low" the first is replaced and the
// other two form the emoji.
const EncodeCase kEncodeCases[] = {
    {"empty", u"", {}},
    {"ascii", u"Ab", {'A', 'b'}},
    {"nul", std::u16string(1, 0), {0x00}},
    {"U+007F", u"\u007F", {0x7F}},
    {"U+0080", u"\u0080", {0xC2, 0x80}},
    {"alef", u"\u05D0", {0xD7, 0x90}},
    {"U+07FF", u"\u07FF", {0xDF, 0xBF}},
    {"U+0800", u"\u0800", {0xE0, 0xA0, 0x80}},
    {"euro", u"\u20AC", {0xE2, 0x82, 0xAC}},
    {"U+FFFF", u"\uFFFF", {0xEF, 0xBF, 0xBF}},
    {"pair smallest", u"\U00010000", {0xF0, 0x90, 0x80, 0x80}},
    {"pair emoji", u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
    {"pair largest", u"\U0010FFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
    {"lone high", std::u16string(1, 0xD83D), {0xEF, 0xBF, 0xBD}},
    {"lone high at end", u"A" + std::u16string(1, 0xD83D), {'A', 0xEF, 0xBF, 0xBD}},
    {"lone high then ascii", std::u16string(1, 0xD83D) + u"A", {0xEF, 0xBF, 0xBD, 'A'}},
    {"lone low", std::u16string(1, 0xDE00), {0xEF, 0xBF, 0xBD}},
    {"reversed pair", std::u16string{0xDE00, 0xD83D}, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
    {"high high low",
     std::u16string{0xD83D, 0xD83D, 0xDE00},
     {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
    {"high low low",
     std::u16string{0xD83D, 0xDE00, 0xDE00},
     {0xF0, 0x9F, 0x98, 0x80, 0xEF, 0xBF, 0xBD}},
    {"mixed", u"a\u05E9\U0001F600z", {'a', 0xD7, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 'z'}},
};

// EncodeUTF8 and ToUtf8 must give the same bytes, and UTF8Length must predict their count without
// encoding: 4 for a surrogate pair, and 3 for a lone surrogate.
TEST(Utf8Test, Encode) {
  for (const EncodeCase& c : kEncodeCases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = EncodeUTF8(c.text);
    EXPECT_EQ(Hex(bytes), Hex(Str(c.expected)));
    EXPECT_EQ(ToUtf8(c.text), bytes);
    EXPECT_EQ(UTF8Length(c.text), bytes.size());
  }
}

// Builds every scalar value in order, skipping surrogates, and splits those above U+FFFF into a
// pair. For U+1F600: 0x1F600 - 0x10000 = 0xF600, so the high unit is 0xD800 + (0xF600 >> 10) =
// 0xD83D and the low unit is 0xDC00 + (0xF600 & 0x3FF) = 0xDE00.
TEST(Utf8Test, RoundTripsEveryCodePoint) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all += static_cast<char16_t>(cp);
    } else {
      all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  const std::string bytes = EncodeUTF8(all);
  EXPECT_EQ(bytes.size(), UTF8Length(all));
  // 0x80 one-byte values, 0x780 two-byte, 0xF000 three-byte (the 0x10000 values up to U+FFFF, less
  // the 0x800 below U+0800 and the 0x800 surrogates) and 0x100000 four-byte: 4,382,592 bytes in
  // all.
  EXPECT_EQ(bytes.size(), 0x80u + 2 * 0x780 + 3 * (0x10000 - 0x800 - 0x800) + 4 * 0x100000);
  // EXPECT_TRUE on == keeps a failure from printing two strings of millions of units.
  EXPECT_TRUE(DecodeUTF8(bytes) == all);
}

// Random bytes (biased towards UTF-8 structure): decoding never yields an
// unpaired surrogate or more units than bytes, and re-encoding is stable.
TEST(Utf8Test, RandomBytesDecodeToValidText) {
  // The fixed seed makes a failing input recur on every run, and Hex(bytes) in the messages shows
  // it.
  std::mt19937 rng(12345);
  const std::uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
                                      0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFD, 0xFE, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    // Each round has 0–11 bytes. Half come from the list of lead and edge bytes, the rest are
    // continuation bytes 0x80–0xBF, so sequences are often almost well-formed.
    std::string bytes(rng() % 12, '\0');
    for (char& b : bytes) {
      b = static_cast<char>(rng() % 2 ? interesting[rng() % sizeof interesting]
                                      : 0x80 | (rng() % 64));
    }
    const std::u16string text = DecodeUTF8(bytes);
    // Each unit needs at least one byte, and a pair needs four, so units never outnumber bytes.
    ASSERT_LE(text.size(), bytes.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A high surrogate must be followed by a low one, and the two are skipped together; a low
      // surrogate reached on its own fails.
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            << Hex(bytes);
        ++i;
      } else {
        ASSERT_FALSE(text[i] >= 0xDC00 && text[i] <= 0xDFFF) << Hex(bytes);
      }
    }
    // The decoded text is well-formed, so encoding and decoding it again must give it back
    // unchanged.
    const std::string again = EncodeUTF8(text);
    ASSERT_EQ(again.size(), UTF8Length(text));
    ASSERT_EQ(DecodeUTF8(again), text) << Hex(bytes);
  }
}

// Random UTF-16 (surrogates included): the length rule always holds.
TEST(Utf8Test, LengthMatchesEncoding) {
  // Each round has 0–9 units drawn from edge values, surrogate boundaries included, so paired and
  // unpaired surrogates both occur.
  std::mt19937 rng(777);
  const char16_t interesting[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0x05D0,
                                  0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  for (int round = 0; round < 20000; ++round) {
    std::u16string text(rng() % 10, u'\0');
    for (char16_t& c : text) c = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
    const std::string bytes = EncodeUTF8(text);
    ASSERT_EQ(bytes.size(), UTF8Length(text)) << Hex(text);
    // Valid text survives; each unpaired surrogate comes back as U+FFFD.
    const std::u16string back = DecodeUTF8(bytes);
    // A pair comes back as two units and every other unit as one, so back is never longer than
    // text.
    ASSERT_LE(back.size(), text.size());
  }
}

// ---- Letter case ------------------------------------------------------------

TEST(CaseTest, UnicodeUpperAndLower) {
  // Each pair must map both ways, unit by unit. Text without cased letters must pass through
  // unchanged in both directions.
  const std::pair<std::u16string, std::u16string> pairs[] = {
      // lower, upper
      {u"abcxyz", u"ABCXYZ"},
      {u"\u00E0\u00E9\u00FE", u"\u00C0\u00C9\u00DE"},
      {u"\u0161\u0153\u017E\u00FF", u"\u0160\u0152\u017D\u0178"},
      {u"\u05E9\u05DC\u05D5\u05DD", u"\u05E9\u05DC\u05D5\u05DD"},  // Hebrew has no case
      {u"1+2=3 \u00F7\u00D7", u"1+2=3 \u00F7\u00D7"},              // signs are no letters
      {u"", u""},
  };
  for (const auto& [lower, upper] : pairs) {
    EXPECT_EQ(Hex(UpperCase(lower)), Hex(upper));
    EXPECT_EQ(Hex(LowerCase(upper)), Hex(lower));
  }
  // Letters without a single-unit partner stay.
  EXPECT_EQ(UpperCase(u"\u00DF\u00B5"), u"\u00DF\u00B5");
  EXPECT_EQ(LowerCase(u"\u0130"), u"\u0130");
  EXPECT_EQ(UpperCaseChar(u'q'), u'Q');
  EXPECT_EQ(LowerCaseChar(u'Q'), u'q');
  // Case mapping never touches surrogates.
  EXPECT_EQ(UpperCase(u"a\U0001F600"), u"A\U0001F600");
}

// CompareText must return exactly -1, 0 or 1, must flip sign when its arguments swap, and SameText
// must be true just when it gives 0. Per the "a_" case it compares upper-case forms unit by unit,
// and a shorter prefix sorts first ("abc" before "ABCD"). For "z" against "é", 'Z' (0x5A) is below
// 'É' (0xC9), so the result is -1; ÿ and Ÿ are equal because ÿ upper-cases to U+0178.
TEST(CaseTest, SameTextAndCompareText) {
  struct Case {
    std::u16string a, b;
    int compare;
  };
  const Case cases[] = {
      {u"", u"", 0},
      {u"Hello", u"hELLO", 0},
      {u"caf\u00E9", u"CAF\u00C9", 0},
      {u"\u05D0\u05D1", u"\u05D0\u05D1", 0},
      {u"\u00FF", u"\u0178", 0},
      {u"a", u"b", -1},
      {u"B", u"a", 1},
      {u"abc", u"ABCD", -1},
      {u"abcd", u"ABC", 1},
      {u"a_", u"AB", 1},  // upper-case forms compared: '_' (0x5F) after 'B'
      {u"\u05D0", u"\u05D1", -1},
      {u"z", u"\u00E9", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.a) + "/ " + Hex(c.b));
    EXPECT_EQ(CompareText(c.a, c.b), c.compare);
    EXPECT_EQ(CompareText(c.b, c.a), -c.compare);
    EXPECT_EQ(SameText(c.a, c.b), c.compare == 0);
  }
}

// Case mapping works on the bytes of the given page. ASCII letters always change, Hebrew bytes in
// 1255 never do, and a non-ASCII byte changes only when its partner has a byte in the same page.
// In 1252 some partners lie in 0x80–0x9F; in ISO-8859-1 that range decodes to control units and
// stays as it is.
TEST(CaseTest, AnsiFollowsTheCodePage) {
  struct Case {
    TCodePage cp;
    std::string lower, upper;
  };
  const Case cases[] = {
      {TCodePage::cpWindows1255, "eng", "ENG"},
      {TCodePage::cpWindows1255, "\xE0\xE9\xFA", "\xE0\xE9\xFA"},  // Hebrew bytes never change
      {TCodePage::cpWindows1255,
       "a\xF9"
       "b",
       "A\xF9"
       "B"},
      {TCodePage::cpWindows1252, "\xE9\xFE", "\xC9\xDE"},
      {TCodePage::cpWindows1252, "\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},
      {TCodePage::cpWindows1252, "\xF7\xD7", "\xF7\xD7"},
      {TCodePage::cpISO8859_1, "\xE9\xFE", "\xC9\xDE"},
      {TCodePage::cpISO8859_1, "\x9A", "\x9A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.lower));
    EXPECT_EQ(Hex(UpperCaseAnsi(c.cp, c.lower)), Hex(c.upper));
    EXPECT_EQ(Hex(LowerCaseAnsi(c.cp, c.upper)), Hex(c.lower));
  }
  // 0xFF (y diaeresis) has no upper-case form in ISO-8859-1.
  EXPECT_EQ(UpperCaseAnsi(TCodePage::cpISO8859_1, "\xFF"), "\xFF");
  // ASCII letters are folded while the non-ASCII 1255 byte after them stays.
  EXPECT_EQ(LowerCaseAnsi(TCodePage::cpWindows1255, "ABC\xC0"), "abc\xC0");
}

// For every byte of every page, the direct result must equal decoding, case-mapping in UTF-16 and
// encoding back. The exception is when that path yields "?" from a unit other than '?', meaning
// the partner has no byte; then the byte must stay. ISO-8859-1 0xFF upper-cases to U+0178, which
// encodes to "?", so 0xFF is expected unchanged. Undefined bytes follow the same rule, since
// U+FFFD encodes to "?".
TEST(CaseTest, AnsiAgreesWithUnicodeForEveryByte) {
  for (TCodePage cp : kAllCodePages) {
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::u16string unit = CodePageToUnicode(cp, byte);
      for (bool upper : {true, false}) {
        const std::string viaUnicode =
            UnicodeToCodePage(cp, upper ? UpperCase(unit) : LowerCase(unit));
        const std::string direct = upper ? UpperCaseAnsi(cp, byte) : LowerCaseAnsi(cp, byte);
        EXPECT_EQ(Hex(direct), Hex(viaUnicode == "?" && unit != u"?" ? byte : viaUnicode))
            << static_cast<int>(cp) << " " << b << " " << upper;
      }
    }
  }
}

// The overloads without a code page use the library-wide page. 0xE9 is a caseless Hebrew letter
// under 1255 but é under 1252, where it upper-cases to 0xC9.
TEST_F(AnsiCodePageTest, AnsiCaseUsesTheLibraryCodePage) {
  SetAnsiCodePage(TCodePage::cpWindows1255);
  EXPECT_EQ(UpperCaseAnsi("a\xE9"), "A\xE9");
  SetAnsiCodePage(TCodePage::cpWindows1252);
  EXPECT_EQ(UpperCaseAnsi("a\xE9"), "A\xC9");
  EXPECT_EQ(LowerCaseAnsi("A\xC9"), "a\xE9");
}

}  // namespace
}  // namespace varlo::tags
