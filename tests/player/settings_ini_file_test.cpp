/*
 * Tests the INI model TSettingsIniFile. Each test builds one from raw bytes through Parse, then
 * checks the parsed sections, the case-insensitive lookups, the rendered text and the saved bytes.
 * Parsing is expected to tolerate hand-edited lines. A write of a name or value that one line
 * cannot carry is expected to be refused and to leave the file unchanged. The encoding found at
 * load (code page, UTF-8 or UTF-16 with a byte order mark) is expected to survive a save and a
 * reload.
 */
#include "player/settings_ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using tags::TCodePage;
using tags::ToUtf8;
using Section = TSettingsIniFile::TSection;

// Bytes of a literal, inner NULs included.
template <std::size_t N>
std::string B(const char (&s)[N]) {
  // N - 1 drops only the literal's terminating NUL. Building from a bare const char* would stop at
  // the first inner NUL, and UTF-16 bytes hold one after every ASCII character.
  return std::string(s, N - 1);
}

// Defaults to the Windows-1255 code page, which the tests expect for input that starts with no
// byte order mark.
TSettingsIniFile Parse(const std::string& bytes, TCodePage cp = TCodePage::cpWindows1255) {
  TSettingsIniFile ini(cp);
  ini.LoadFromBytes(bytes);
  return ini;
}

TEST(SettingsIniFileTest, HandEditedFileWithOddLines) {
  const std::string text =
      "stray=before any section\n"
      "; a comment\n"
      "[ frmMP3Player ]\r\n"
      "  Panel1_Visible = yes \r\n"
      "\tcxGrid1_Visible\t=\tFALSE\n"
      "a line without an equals sign\n"
      "[broken header\n"
      "=no key\n"
      "Name=a=b\n"
      "PANEL1_VISIBLE=second copy is ignored\n"
      "Empty=\n"
      "\n"
      "[Other]\r"
      "UnknownKey=kept\n"
      "[FRMMP3PLAYER]\n"
      "Later=joins the first section\n"
      "[]\n"
      "x=in the unnamed section";
  // The expected result shows what the parser drops and keeps. Lines before any section, comment
  // lines, lines without '=', a header lacking ']' and a line with an empty key are dropped. Names
  // and values lose surrounding spaces and tabs, and only the first '=' splits. A later duplicate
  // key, compared without case, is ignored, and a repeated header adds to the first section. A
  // lone CR also ends a line.
  TSettingsIniFile ini = Parse(text);
  const std::vector<Section> expected = {
      {u"frmMP3Player",
       {{u"Panel1_Visible", u"yes"},
        {u"cxGrid1_Visible", u"FALSE"},
        {u"Name", u"a=b"},
        {u"Empty", u""},
        {u"Later", u"joins the first section"}}},
      {u"Other", {{u"UnknownKey", u"kept"}}},
      {u"", {{u"x", u"in the unnamed section"}}},
  };
  EXPECT_EQ(ini.Sections(), expected);
  EXPECT_EQ(ini.ReadString(u"FRMmp3player", u"panel1_visible", u"-"), u"yes");
  EXPECT_EQ(ini.ReadString(u"frmMP3Player", u"Missing", u"-"), u"-");

  // Each section renders as its header, then its keys in order with their first-seen spelling,
  // then one blank line, so the output always ends with an empty line.
  EXPECT_EQ(ToUtf8(ini.Text()),
            "[frmMP3Player]\nPanel1_Visible=yes\ncxGrid1_Visible=FALSE\nName=a=b\nEmpty=\n"
            "Later=joins the first section\n\n[Other]\nUnknownKey=kept\n\n[]\n"
            "x=in the unnamed section\n\n");
}

TEST(SettingsIniFileTest, WritesKeepFirstWrittenOrderAndSpelling) {
  TSettingsIniFile ini = Parse("[B]\nb1=1\n[A]\na1=1\n");
  ini.WriteString(u"a", u"A1", u"2");        // existing key: value changes, spelling stays
  ini.WriteString(u"A", u"a2", u"3");        // new key: end of its section
  ini.WriteString(u"C\\Style", u"k", u"4");  // new section: end of the file
  ini.WriteString(u"b", u"b0", u"5");
  // b0 goes to the end of B although it was written last, because existing sections keep their
  // place in the file.
  EXPECT_EQ(ToUtf8(ini.Text()), "[B]\nb1=1\nb0=5\n\n[A]\na1=2\na2=3\n\n[C\\Style]\nk=4\n\n");
  EXPECT_TRUE(ini.DeleteKey(u"b", u"B1"));
  // A second delete of the same key reports false, because the key is already gone.
  EXPECT_FALSE(ini.DeleteKey(u"b", u"B1"));
  EXPECT_TRUE(ini.EraseSection(u"a"));
  // A section that is erased and then written again is added at the end of the file, not at its
  // old position.
  ini.WriteString(u"A", u"new", u"6");
  EXPECT_EQ(ToUtf8(ini.Text()), "[B]\nb0=5\n\n[C\\Style]\nk=4\n\n[A]\nnew=6\n\n");
  EXPECT_EQ(ini.Keys(u"b"), std::vector<std::u16string>{u"b0"});
}

TEST(SettingsIniFileTest, NamesAndValuesTheFileCannotHoldAreRefused) {
  struct Case {
    std::u16string Section, Key, Value;
  };
  // Each case breaks the one-line form: a CR or LF in any part, '=' in a key, an empty key, a key
  // starting with ';' or '[', or a name with a leading or trailing space that trimming would lose
  // on reload.
  const Case cases[] = {
      {u"S", u"K", u"two\nlines"}, {u"S", u"K", u"cr\ronly"}, {u"S", u"a=b", u"v"},
      {u"S", u"", u"v"},           {u"S", u";K", u"v"},       {u"S", u"[K", u"v]"},
      {u"S", u" K", u"v"},         {u"S\nT", u"K", u"v"},     {u"S ", u"K", u"v"},
  };
  for (const auto& c : cases) {
    TSettingsIniFile ini = Parse("[S]\nK=old\n");
    EXPECT_THROW(ini.WriteString(c.Section, c.Key, c.Value), ESettingsError) << ToUtf8(c.Key);
    // Every refused write must leave the existing section and its old value untouched.
    EXPECT_EQ(ToUtf8(ini.Text()), "[S]\nK=old\n\n");
  }
}

TEST(SettingsIniFileTest, ByteOrderMarksChooseTheEncodingAndAreKept) {
  const std::u16string shalom = u"\u05E9\u05DC\u05D5\u05DD";
  struct Case {
    std::string Bytes;
    TSettingsEncoding Encoding;
    std::u16string Value;
  };
  // The first case has no byte order mark and is read through the code page. The others start with
  // the UTF-8, UTF-16LE and UTF-16BE marks, and each holds text the code page cannot.
  const Case cases[] = {
      {"[S]\nName=\xF9\xEC\xE5\xED\n", seCodePage, shalom},
      {"\xEF\xBB\xBF[S]\nName=\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD0\x96\n", seUTF8,
       shalom + u" \u0416"},
      {B("\xFF\xFE[\0S\0]\0\n\0N\0a\0m\0e\0=\0\x16\x04"), seUTF16LE, u"\u0416"},
      {B("\xFE\xFF\0[\0S\0]\0\n\0N\0a\0m\0e\0=\x04\x16"), seUTF16BE, u"\u0416"},
  };
  for (const auto& c : cases) {
    TSettingsIniFile ini = Parse(c.Bytes);
    EXPECT_EQ(ini.Encoding(), c.Encoding);
    EXPECT_EQ(ini.ReadString(u"S", u"Name", u""), c.Value);
    // Written back in the same form, so that nothing the code page lacks is lost.
    const std::string saved = ini.SaveToBytes();
    // Two bytes are the whole UTF-16 mark and the start of the UTF-8 one. For the code-page case
    // they are simply the first bytes of the header.
    EXPECT_EQ(saved.substr(0, 2), c.Bytes.substr(0, 2));
    TSettingsIniFile again = Parse(saved);
    EXPECT_EQ(again.Encoding(), c.Encoding);
    // The reloaded file must hold the same sections and values as the one it was saved from.
    EXPECT_TRUE(again.SameContent(ini));
  }
}

TEST(SettingsIniFileTest, CodePageFileTakesUTF8OnlyForTextTheCodePageLacks) {
  TSettingsIniFile ini = Parse("[S]\nName=\xF9\n");
  // While every value fits the code page, the save stays in the code page with no mark.
  EXPECT_EQ(ini.SaveToBytes(), "[S]\nName=\xF9\n\n");
  ini.WriteString(u"S", u"Name", u"\u0416");
  // Once a value has no code-page form, the whole file is saved as UTF-8 with its mark. Encoding
  // still reports the encoding found at load.
  EXPECT_EQ(ini.SaveToBytes(), "\xEF\xBB\xBF[S]\nName=\xD0\x96\n\n");
  EXPECT_EQ(ini.Encoding(), seCodePage);
}

TEST(SettingsIniFileTest, OddUTF16LengthAndEmptyInput) {
  TSettingsIniFile odd = Parse(B("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0X"));
  // The trailing lone byte cannot form a UTF-16 unit, so it reads as U+FFFD, the replacement
  // character, rather than being dropped.
  EXPECT_EQ(odd.ReadString(u"S", u"k", u""), u"v\uFFFD");
  TSettingsIniFile empty = Parse("");
  EXPECT_TRUE(empty.Sections().empty());
  // Empty input parses to no sections and saves as zero bytes, with neither a mark nor a blank
  // line.
  EXPECT_EQ(empty.SaveToBytes(), "");
}

}  // namespace
}  // namespace varlo::player
