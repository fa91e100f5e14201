/*
 * Checks how the online-lyrics choice is read from the settings file. It is on unless the
 * frmMP3Player section says OnlineLyrics=False, a value other than True or False leaves it on, and
 * the key in another section is ignored. LyricsApi comes back exactly as written, or empty when
 * absent.
 */
#include "player/online_lyrics_setting.h"

#include <gtest/gtest.h>

#include "player/settings_storage.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

TEST(OnlineLyricsSetting, OnUnlessTurnedOffAndTheAddressAsWritten) {
  struct Case {
    const char* text;
    bool enabled;
    std::string api;
  } cases[] = {
      {"[frmMP3Player]\r\nFormVersion=0\r\n", true, ""},
      {"[frmMP3Player]\r\nOnlineLyrics=False\r\n", false, ""},
      {"[frmMP3Player]\r\nOnlineLyrics=True\r\nLyricsApi=https://lyrics.example\r\n", true,
       "https://lyrics.example"},
      {"[frmMP3Player]\r\nOnlineLyrics=perhaps\r\n", true, ""},
      {"[Other]\r\nOnlineLyrics=False\r\n", true, ""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // A fresh folder per case, so no case reads an earlier case's file.
    const std::string path = dir.File("VarloPlayer.ini");
    test::WriteFileBytes(path, test::BytesOf(c.text));
    TSettingsStorage storage(path);
    const TOnlineLyricsChoice choice = ReadOnlineLyricsChoice(storage);
    EXPECT_EQ(choice.Enabled, c.enabled) << c.text;
    EXPECT_EQ(choice.Api, c.api) << c.text;
  }
}

}  // namespace
}  // namespace varlo::player
