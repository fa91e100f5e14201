/*
 * Tests GuessCodePage, which takes tag texts as code-page bytes plus optional hint code pages. It
 * reports whether a code page was found, whether the text is Latin, which code page, a confidence
 * measured against kStrongGuess, and a reason. Each input is made with UnicodeToCodePage from
 * known Unicode text, so every case knows its right answer.
 */
#include "varlo_tag/code_page_guess.h"

#include <gtest/gtest.h>

#include "tags/code_page_choice.h"

namespace varlo::tools {
namespace {

using tags::TCodePage;

// Tag texts as a Windows tagger stored them in the code page.
std::vector<std::string> In(TCodePage cp, std::initializer_list<std::u16string> texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(tags::UnicodeToCodePage(cp, t));
  return out;
}

// strong says whether the confidence should reach kStrongGuess; several of the cases expect a
// correct page with a weak confidence.
struct GuessCase {
  const char* name;
  std::vector<std::string> texts;
  std::vector<TCodePage> hints;
  TCodePage expected;
  bool strong;
};

TEST(CodePageGuess, ReadsTheScriptFromTheBytes) {
  const GuessCase cases[] = {
      {"hebrew",
       In(TCodePage::cpWindows1255, {u"שיר השירים", u"נעמי שמר", u"ירושלים של זהב"}),
       {},
       TCodePage::cpWindows1255,
       true},
      // One short word may read as Greek too: not enough to act on alone.
      {"hebrew, one word",
       In(TCodePage::cpWindows1255, {u"שלום"}),
       {},
       TCodePage::cpWindows1255,
       false},
      {"russian",
       In(TCodePage::cpWindows1251, {u"Группа крови", u"Кино", u"Виктор Цой"}),
       {},
       TCodePage::cpWindows1251,
       true},
      {"ukrainian",
       In(TCodePage::cpWindows1251, {u"Океан Ельзи", u"Обійми"}),
       {},
       TCodePage::cpWindows1251,
       true},
      {"greek",
       In(TCodePage::cpWindows1253, {u"Μίκης Θεοδωράκης", u"Το τρένο φεύγει στις οχτώ"}),
       {},
       TCodePage::cpWindows1253,
       true},
      {"arabic",
       In(TCodePage::cpWindows1256, {u"أم كلثوم", u"انت عمري"}),
       {},
       TCodePage::cpWindows1256,
       true},
      // The locale or the folder decides what the bytes leave open.
      {"hebrew with a hint",
       In(TCodePage::cpWindows1255, {u"אהבה"}),
       {TCodePage::cpWindows1255},
       TCodePage::cpWindows1255,
       true},
  };
  for (const GuessCase& c : cases) {
    const TCodePageGuess g = GuessCodePage(c.texts, c.hints);
    EXPECT_TRUE(g.Found) << c.name;
    EXPECT_FALSE(g.Latin) << c.name;
    // The comparison is on code page names, so a failure prints readable names.
    EXPECT_EQ(tags::CodePageName(g.CodePage), tags::CodePageName(c.expected)) << c.name;
    EXPECT_EQ(g.Confidence >= kStrongGuess, c.strong) << c.name << " " << g.Confidence;
  }
}

// Latin-script text is reported as Latin with its code page rather than as a script guess. Mixed
// Hebrew and Cyrillic bytes must stay below the strong threshold.
TEST(CodePageGuess, RefusesLatinMixedAndPlainText) {
  const auto latin = GuessCodePage(In(TCodePage::cpWindows1252, {u"Café Müller", u"Pina Bausch"}));
  EXPECT_TRUE(latin.Latin);
  EXPECT_EQ(latin.CodePage, TCodePage::cpWindows1252);
  const auto polish = GuessCodePage(In(TCodePage::cpWindows1250, {u"Zażółć gęślą jaźń"}),
                                    {TCodePage::cpWindows1250});
  EXPECT_TRUE(polish.Latin);
  EXPECT_EQ(polish.CodePage, TCodePage::cpWindows1250);

  std::vector<std::string> mixed = In(TCodePage::cpWindows1255, {u"שיר השירים"});
  mixed.push_back(tags::UnicodeToCodePage(TCodePage::cpWindows1251, u"Группа крови"));
  const auto m = GuessCodePage(mixed);
  EXPECT_LT(m.Confidence, kStrongGuess) << m.Reason;

  // Pure ASCII and an empty string give nothing to find.
  EXPECT_FALSE(GuessCodePage({"Plain ASCII", ""}).Found);
  // Signs, no words.
  EXPECT_LT(GuessCodePage({"\xA9 \xAE \xB1\xB0"}).Confidence, kStrongGuess);
}

}  // namespace
}  // namespace varlo::tools
