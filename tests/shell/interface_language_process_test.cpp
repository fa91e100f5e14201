// The player laid out as installed (the program in lib/varlo-player, its
// translations in share/varlo-player) speaks the locale's language, unless its
// settings chose another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

namespace fs = std::filesystem;
using varlo::test::TempDir;

// Test names stay short: the socket's path must fit a socket address.
class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_LT(platform::PlayerSocketPath().size(), 100u);
    const std::string prefix = dir.File("usr");
    fs::create_directories(prefix + "/lib/varlo-player");
    fs::create_directories(prefix + "/share/varlo-player/translations");
    exe = prefix + "/lib/varlo-player/varlo-player";
    fs::copy_file(VARLO_PLAYER_EXE, exe);
    fs::copy_file(std::string(VARLO_TRANSLATIONS_BUILD_DIR) + "/varlo-player_he.qm",
                  prefix + "/share/varlo-player/translations/varlo-player_he.qm");
  }

  PlayerState Start(PlayerProcess& p) {
    // A Hebrew locale, whatever the machine's.
    p.Start({}, {"LANG=he_IL.UTF-8", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="});
    std::optional<PlayerState> state;
    EXPECT_TRUE(WaitUntil([&] { return (state = QueryState(1000)).has_value() || !p.running(); }));
    EXPECT_TRUE(state.has_value());
    return state.value_or(PlayerState{});
  }

  TempDir dir;
  RuntimeFolder runtime{dir};
  std::string exe;
};

TEST_F(Language, LocaleOrSettings) {
  {
    PlayerProcess p(dir, exe);
    const PlayerState s = Start(p);
    EXPECT_EQ(s.Values.at("speedHint"), "מהירות גלילת הטקסט");
    EXPECT_EQ(s.Int("rightToLeft"), 1);
    ASSERT_EQ(p.Close(), 0);
  }
  PlayerProcess p(dir, exe);
  const std::string ini = p.ConfigFolder() + "/VarloPlayer.ini";
  std::string text;
  {
    std::ifstream in(ini);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t section = text.find("[frmMP3Player]\n");
  ASSERT_NE(section, std::string::npos) << text;
  text.insert(section + 15, "Language=en\n");
  std::ofstream(ini, std::ios::trunc) << text;
  const PlayerState s = Start(p);
  EXPECT_EQ(s.Values.at("speedHint"), "Speed to scroll Text");
  EXPECT_EQ(s.Int("rightToLeft"), 0);
  ASSERT_EQ(p.Close(), 0);
}

}  // namespace
}  // namespace varlo::shell::test
