/*
 * Checks ApplyCodePageSetting, which reads CodePage from the [frmMP3Player] section of an ini file
 * and sets the process-wide ANSI code page, returning true when it applies one. The fixture saves
 * and restores that global code page and clears VARLO_CODEPAGE, since both outlive a single test.
 */
#include "player/code_page_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "player/settings_storage.h"
#include "support/test_files.h"
#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using tags::TCodePage;

class CodePageSettingTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = tags::AnsiCodePage();
    unsetenv("VARLO_CODEPAGE");
    // Starting from 1252 makes any change caused by the setting visible.
    tags::SetAnsiCodePage(TCodePage::cpWindows1252);
  }
  void TearDown() override {
    unsetenv("VARLO_CODEPAGE");
    tags::SetAnsiCodePage(saved_);
  }
  // Overwrites the same ini file on each call and returns its path.
  std::string Write(const std::string& text) {
    const std::string path = dir_.File("VarloPlayer.ini");
    test::WriteFileBytes(path, test::BytesOf(text));
    return path;
  }
  test::TempDir dir_;
  TCodePage saved_{};
};

TEST_F(CodePageSettingTest, KeyOfTheWindowSectionNamesTheCodePage) {
  TSettingsStorage storage(Write("[frmMP3Player]\r\nFormVersion=0\r\nCodePage=cp1251\r\n\r\n"));
  EXPECT_TRUE(ApplyCodePageSetting(storage));
  EXPECT_EQ(tags::AnsiCodePage(), TCodePage::cpWindows1251);
}

TEST_F(CodePageSettingTest, MissingUnknownOrOverriddenChangesNothing) {
  const std::string cases[] = {"[frmMP3Player]\r\nFormVersion=0\r\n",
                               "[frmMP3Player]\r\nCodePage=klingon\r\n",
                               "[Other]\r\nCodePage=1255\r\n"};
  for (const std::string& text : cases) {
    TSettingsStorage storage(Write(text));
    EXPECT_FALSE(ApplyCodePageSetting(storage)) << text;
    EXPECT_EQ(tags::AnsiCodePage(), TCodePage::cpWindows1252) << text;
  }
  TSettingsStorage none(dir_.File("absent.ini"));
  EXPECT_FALSE(ApplyCodePageSetting(none));
  // Reading a missing file must not create it.
  EXPECT_TRUE(test::FolderEntries(dir_.Path()).count("absent.ini") == 0);

  // With VARLO_CODEPAGE set, the file's key is not applied and the call returns false; the call
  // does not apply the variable's value either.
  setenv("VARLO_CODEPAGE", "1253", 1);
  TSettingsStorage storage(Write("[frmMP3Player]\r\nCodePage=1255\r\n"));
  EXPECT_FALSE(ApplyCodePageSetting(storage));
  EXPECT_EQ(tags::AnsiCodePage(), TCodePage::cpWindows1252);
}

}  // namespace
}  // namespace varlo::player
