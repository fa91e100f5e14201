// The player as a user starts it: where its files go, its command line, and a
// second start that has no display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using varlo::test::TempDir;
using Entries = std::vector<std::string>;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Test names stay short: the socket's path must fit a socket address.
class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_LT(platform::PlayerSocketPath().size(), 100u); }

  PlayerState Start(PlayerProcess& p, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}) {
    p.Start(args, env);
    std::optional<PlayerState> state;
    EXPECT_TRUE(WaitUntil([&] { return (state = QueryState(1000)).has_value() || !p.running(); }));
    EXPECT_TRUE(state.has_value());
    return state.value_or(PlayerState{});
  }

  TempDir dir;
  RuntimeFolder runtime{dir};
};

TEST_F(UserFolders, ConfigFolder) {
  PlayerProcess p(dir);
  Start(p, {});
  ASSERT_EQ(p.Close(), 0);
  const std::string config = p.ConfigFolder();
  struct stat st {};
  ASSERT_EQ(stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(config + "/VarloPlayer.dat"));
  const std::string ini = config + "/VarloPlayer.ini";
  std::string text = readText(ini);
  ASSERT_NE(text.find("TrackBar1_Position="), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(p.Folder() + "/VarloPlayer.ini"));
  EXPECT_FALSE(std::filesystem::exists(p.Folder() + "/VarloPlayer.dat"));

  // A changed setting is found by the next start, and kept by its close.
  const std::size_t at = text.find("TrackBar1_Position=");
  text.replace(at, text.find('\n', at) - at, "TrackBar1_Position=73");
  writeText(ini, text);
  Start(p, {});
  // Start-up may answer before the window is shown and its settings applied.
  EXPECT_TRUE(WaitUntil([&] {
    const auto s = QueryState(1000);
    return s && s->Int("speed") == 73;
  }));
  ASSERT_EQ(p.Close(), 0);
  EXPECT_NE(readText(ini).find("TrackBar1_Position=73\n"), std::string::npos);
}

TEST_F(UserFolders, Portable) {
  PlayerProcess p(dir);
  writeText(p.Folder() + "/VarloPlayer.ini", "[frmMP3Player]\nTrackBar1_Position=41\n");
  Start(p, {});
  EXPECT_TRUE(WaitUntil([&] {
    const auto s = QueryState(1000);
    return s && s->Int("speed") == 41;
  }));
  ASSERT_EQ(p.Close(), 0);
  EXPECT_TRUE(std::filesystem::exists(p.Folder() + "/VarloPlayer.dat"));
  EXPECT_FALSE(std::filesystem::exists(p.ConfigFolder()));
}

TEST_F(UserFolders, Options) {
  const std::string exe = VARLO_PLAYER_EXE;
  std::string out;
  EXPECT_EQ(varlo::test::RunCommand(exe + " --version", &out), 0);
  EXPECT_EQ(out, std::string("VarloPlayer ") + VARLO_PACKAGE_VERSION + "\n");
  EXPECT_EQ(varlo::test::RunCommand(exe + " --help", &out), 0);
  EXPECT_NE(out.find("--make-default"), std::string::npos) << out;
  EXPECT_NE(out.find("playlist (M3U, M3U8 or PLS)"), std::string::npos) << out;

  // After "--" an argument that looks like an option is a file.
  PlayerProcess p(dir);
  const std::string odd = dir.File("--version");
  const PlayerState state = Start(p, {"--", odd});
  EXPECT_EQ(state.Entries, (Entries{odd}));
  EXPECT_EQ(p.Close(), 0);
}

TEST_F(UserFolders, MakeDefault) {
  PlayerProcess p(dir);
  const std::string list = p.Home() + "/config/mimeapps.list";
  writeText(list, "[Default Applications]\naudio/mpeg=vlc.desktop;\n");
  p.Start({});
  // The other start (without --make-default) keeps the user's choice.
  ASSERT_TRUE(WaitUntil([&] { return QueryState(1000).has_value(); }));
  EXPECT_EQ(readText(list), "[Default Applications]\naudio/mpeg=vlc.desktop;\n");
  PlayerProcess second(dir);
  second.Start({"--make-default"});
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(
      readText(list),
      "[Default Applications]\naudio/mpeg=org.varloplayer.VarloPlayer.desktop;vlc.desktop;\n");
  // It only changed the association: the running player got no files.
  EXPECT_EQ(QueryState()->Int("texts"), 0);
  EXPECT_EQ(p.Close(), 0);
}

// From a terminal without a display the files still reach the running player.
TEST_F(UserFolders, NoDisplay) {
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(a, 60.0));
  ASSERT_TRUE(varlo::test::MakeMp3(b, 60.0));
  PlayerProcess first(dir);
  Start(first, {a});
  PlayerProcess second(dir);
  second.Start({b}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(second.Wait(), 0);
  const auto after = QueryState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Entries, (Entries{a, b}));
  EXPECT_EQ(after->Values.at("file"), b);
  EXPECT_EQ(first.Close(), 0);
}

}  // namespace
}  // namespace varlo::shell::test
