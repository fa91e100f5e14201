/*
 * Tests the text conversions of settings values and the path helpers. Each To-string function is
 * checked with its StrTo counterpart for booleans, integers, colours, four-integer lists and font
 * parts. Further checks cover how the file location, sections and keys are formed. ExpectReads
 * runs a table of texts through a parser and checks both its success flag and that a failed parse
 * leaves the output untouched.
 */
#include "player/settings_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "player/settings_paths.h"
#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using tags::ToUtf8;

template <typename T>
struct ReadCase {
  std::u16string Text;
  // An empty Expected marks a text that must not convert.
  std::optional<T> Expected;  // nullopt: does not convert
};

template <typename T, typename Parse>
void ExpectReads(const std::vector<ReadCase<T>>& cases, Parse parse, T untouched) {
  for (const auto& c : cases) {
    // out starts at a sentinel, so a failed parse is also shown not to write its output.
    T out = untouched;
    bool ok = parse(c.Text, out);
    EXPECT_EQ(ok, c.Expected.has_value()) << ToUtf8(c.Text);
    // On success, out must equal the expected value. On failure, value_or(untouched) must equal
    // the sentinel.
    EXPECT_EQ(out, c.Expected.value_or(untouched)) << ToUtf8(c.Text);
  }
}

TEST(SettingsValuesTest, BooleansReadAsWordsOrNumbers) {
  EXPECT_EQ(BooleanToStr(true), u"TRUE");
  EXPECT_EQ(BooleanToStr(false), u"FALSE");
  // Words compare without case, and any nonzero decimal reads as true, "+0" as false. Single
  // letters other than Y and N, ON, decimal fractions, trailing words and hex are refused.
  std::vector<ReadCase<bool>> cases = {{u"TRUE", true},        {u"true", true},
                                       {u"Yes", true},         {u"yes", true},
                                       {u"y", true},           {u"2", true},
                                       {u"-1", true},          {u"1", true},
                                       {u"FALSE", false},      {u"False", false},
                                       {u"no", false},         {u"N", false},
                                       {u"0", false},          {u"+0", false},
                                       {u"", std::nullopt},    {u"abc", std::nullopt},
                                       {u"T", std::nullopt},   {u"ON", std::nullopt},
                                       {u"1.5", std::nullopt}, {u"yes please", std::nullopt},
                                       {u"0x1", std::nullopt}};
  ExpectReads<bool>(cases, StrToBoolean, true);
  // A second run with false as the sentinel shows that a failed parse does not write false either.
  ExpectReads<bool>({{u"junk", std::nullopt}}, StrToBoolean, false);
}

TEST(SettingsValuesTest, IntegersAreDecimalWithin32Bits) {
  // Only decimal ASCII digits with one optional sign convert, within the range of a 32-bit int.
  // Values past either end, trailing spaces, exponents, hex prefixes and non-ASCII digits all
  // fail.
  std::vector<ReadCase<int>> cases = {{u"12", 12},
                                      {u"-3", -3},
                                      {u"+4", 4},
                                      {u"007", 7},
                                      {u"2147483647", 2147483647},
                                      {u"-2147483648", -2147483647 - 1},
                                      {u"2147483648", std::nullopt},
                                      {u"-2147483649", std::nullopt},
                                      {u"99999999999999999999", std::nullopt},
                                      {u"", std::nullopt},
                                      {u"-", std::nullopt},
                                      {u"1e3", std::nullopt},
                                      {u"12 ", std::nullopt},
                                      {u"0x10", std::nullopt},
                                      {u"$10", std::nullopt},
                                      {u"\u0661", std::nullopt}};
  ExpectReads<int>(cases, StrToInteger, 55);
  // -2147483647 - 1 spells the lowest int without an out-of-range literal, and it prints back
  // without loss.
  EXPECT_EQ(IntegerToStr(-2147483647 - 1), u"-2147483648");
}

TEST(SettingsValuesTest, ColoursRoundTripByNameOrNumber) {
  struct Case {
    TColor Color;
    std::u16string Text;
  };
  // Named colours print by name, and others as signed decimal. kSystemColor | 25 has no name here,
  // so it prints as -16777191 and reads back to the same value.
  const Case cases[] = {{clBlack, u"clBlack"},
                        {clHotLight, u"clHotLight"},
                        {clWindowText, u"clWindowText"},
                        {clMoneyGreen, u"clMoneyGreen"},
                        {clNone, u"clNone"},
                        {clDefault, u"clDefault"},
                        {0x123456, u"1193046"},
                        {kSystemColor | 25, u"-16777191"},
                        {-1, u"-1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToStr(c.Color), c.Text);
    // back starts at 7, so a read that left it untouched would show.
    TColor back = 7;
    EXPECT_TRUE(StrToColor(c.Text, back)) << ToUtf8(c.Text);
    EXPECT_EQ(back, c.Color) << ToUtf8(c.Text);
  }
  // Names ignore case but not inner spaces. Plain decimals convert, as 255 to clRed, while hex
  // written with $ or # is refused.
  std::vector<ReadCase<TColor>> reads = {{u"clblack", clBlack},  {u"CLHOTLIGHT", clHotLight},
                                         {u"255", clRed},        {u"clNope", std::nullopt},
                                         {u"$FF", std::nullopt}, {u"#FF0000", std::nullopt},
                                         {u"", std::nullopt},    {u"cl Black", std::nullopt}};
  ExpectReads<TColor>(reads, StrToColor, 7);
}

TEST(SettingsValuesTest, FourIntegers) {
  EXPECT_EQ(FourIntegersToStr({-1, -1, 100, 200}), u"-1,-1,100,200");
  // Spaces and tabs around each number are allowed, but exactly four numbers are required and none
  // may be empty.
  std::vector<ReadCase<TFourIntegers>> cases = {{u"1,2,3,4", TFourIntegers{1, 2, 3, 4}},
                                                {u" 1 , 2,3 ,\t4 ", TFourIntegers{1, 2, 3, 4}},
                                                {u"-1,-1,-1,-1", TFourIntegers{-1, -1, -1, -1}},
                                                {u"1,2,3", std::nullopt},
                                                {u"1,2,3,4,5", std::nullopt},
                                                {u"1,,3,4", std::nullopt},
                                                {u"a,b,c,d", std::nullopt},
                                                {u"", std::nullopt}};
  ExpectReads<TFourIntegers>(cases, StrToFourIntegers, TFourIntegers{9, 9, 9, 9});
}

TEST(SettingsValuesTest, FontPartsByName) {
  EXPECT_EQ(CharsetToStr(DEFAULT_CHARSET), u"DEFAULT_CHARSET");
  EXPECT_EQ(CharsetToStr(HEBREW_CHARSET), u"HEBREW_CHARSET");
  EXPECT_EQ(CharsetToStr(3), u"3");
  // A charset reads by name in any case or as a number from 0 to 255. A number with no name prints
  // back as its digits.
  std::vector<ReadCase<TFontCharset>> charsets = {{u"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                                  {u"hebrew_charset", HEBREW_CHARSET},
                                                  {u"3", 3},
                                                  {u"255", OEM_CHARSET},
                                                  {u"256", std::nullopt},
                                                  {u"-1", std::nullopt},
                                                  {u"FOO_CHARSET", std::nullopt}};
  ExpectReads<TFontCharset>(charsets, StrToCharset, 42);

  EXPECT_EQ(PitchToStr(fpFixed), u"fpFixed");
  // Pitch accepts only its names, in any case, and refuses numbers.
  ExpectReads<TFontPitch>({{u"fpVariable", fpVariable},
                           {u"FPFIXED", fpFixed},
                           {u"1", std::nullopt},
                           {u"fpBogus", std::nullopt}},
                          StrToPitch, fpDefault);
  EXPECT_EQ(QualityToStr(fqDefault), u"fqDefault");
  // fqNone is not a quality name, so it fails and leaves the sentinel.
  ExpectReads<TFontQuality>(
      {{u"fqClearTypeNatural", fqClearTypeNatural}, {u"fqNone", std::nullopt}}, StrToQuality,
      fqDraft);
  EXPECT_EQ(StyleToStr(fsStrikeOut), u"fsStrikeOut");
}

TEST(SettingsPathsTest, FileLocationSectionsAndKeys) {
  // The folder is joined with a single slash. With no second argument the name is VarloPlayer.ini.
  // Otherwise it is the base name of the second argument, from a Windows or POSIX path, with .ini
  // added.
  EXPECT_EQ(SettingsFilePath("/opt/varlo"), "/opt/varlo/VarloPlayer.ini");
  EXPECT_EQ(SettingsFilePath("/opt/varlo/", "C:\\Old\\Place\\VarloPlayer.ini"),
            "/opt/varlo/VarloPlayer.ini");
  EXPECT_EQ(SettingsFilePath("/opt/varlo", "conf/Settings"), "/opt/varlo/Settings.ini");

  // The form storage path expands to the form name plus a trailing backslash, so keys join
  // directly after it.
  const std::u16string form = ExpandStoragePath(kFormStoragePath, u"frmMP3Player");
  EXPECT_EQ(form, u"frmMP3Player\\");
  struct Case {
    std::u16string Property, Path, Section, Key;
  };
  const Case cases[] = {
      {u"Panel1.Visible", u"frmMP3Player\\Panel1_Visible", u"frmMP3Player", u"Panel1_Visible"},
      {u"LabelPropertiesForm.Font", u"frmMP3Player\\LabelPropertiesForm_Font", u"frmMP3Player",
       u"LabelPropertiesForm_Font"},
  };
  for (const auto& c : cases) {
    // Dots in a property name become underscores. The path then splits at its last backslash, so
    // what comes before it is the section.
    const std::u16string path = JoinPath(form, StoredPropertyKey(c.Property));
    EXPECT_EQ(path, c.Path);
    std::u16string section, key;
    SplitPath(path, section, key);
    EXPECT_EQ(section, c.Section);
    EXPECT_EQ(key, c.Key);
  }
  std::u16string section, key;
  // Only the last backslash separates the key, so nested font sections stay whole in the section
  // name.
  SplitPath(u"frmMP3Player\\LabelPropertiesForm_Font\\Style\\fsBold", section, key);
  EXPECT_EQ(section, u"frmMP3Player\\LabelPropertiesForm_Font\\Style");
  EXPECT_EQ(key, u"fsBold");
  EXPECT_EQ(StoredPropertyKey(u"btnAutoContinue.ImageIndex"), u"btnAutoContinue_ImageIndex");
}

}  // namespace
}  // namespace varlo::player
