// Language codes of lyrics: LRC's and the locale's two letters, the frames'
// three, bibliographic and terminology forms alike.
#include "player/lyrics_language.h"

#include <gtest/gtest.h>

using namespace varlo::player;

TEST(LyricsLanguage, CodesOfEveryForm) {
  struct Case {
    const char* given;
    const char* frameCode;  // LyricsLanguageCode
    const char* lrcTag;     // LrcLanguageTag
  } cases[] = {
      {"en", "eng", "en"},  {"ENG", "eng", "en"},       {"he", "heb", "he"},   {"de", "ger", "de"},
      {"deu", "ger", "de"}, {"zh", "chi", "zh"},        {"haw", "haw", "haw"}, {"XXX", "", ""},
      {"xx", "", "xx"},     {"English", "", "english"}, {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LyricsLanguageCode(c.given), c.frameCode) << c.given;
    EXPECT_EQ(LrcLanguageTag(c.given), c.lrcTag) << c.given;
  }
  EXPECT_TRUE(SameLanguage("ger", "deu"));
  EXPECT_TRUE(SameLanguage("ENG", "en"));
  EXPECT_TRUE(SameLanguage("XXX", "xxx"));
  EXPECT_FALSE(SameLanguage("eng", "heb"));
  EXPECT_FALSE(SameLanguage("", "eng"));
}
