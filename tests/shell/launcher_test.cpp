// The launcher: a later start hands its files over as the player itself
// would, with no GUI library in the process.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "platform/file_names.h"
#include "platform/hand_off_sender.h"
#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using varlo::test::RunCommand;
using varlo::test::ShellQuote;
using varlo::test::TempDir;
using Entries = std::vector<std::string>;

// Each path is cleaned twice, by CleanPath and by QDir::cleanPath on its text form, and the two
// results must match; the list covers dot segments that climb past the root, leading .. on
// relative paths, doubled and trailing slashes, the bare root, raw high bytes, and names that only
// begin with dots.
TEST(HandOffPaths, CleanedAsTheWindowCleansThem) {
  for (const std::string path : {"/a/b/../c.mp3",
                                 "/a//b/./c.mp3",
                                 "/a/b/",
                                 "/",
                                 "//",
                                 "/..",
                                 "/../a",
                                 "/a/../..",
                                 "/a/./../../b",
                                 "a/../../b",
                                 "../a",
                                 "./a",
                                 "a/..",
                                 ".",
                                 "..",
                                 "a//",
                                 "/a/b/..",
                                 "/\xF9\xE9\xF8/../\xFF.mp3",
                                 "/x/..\xFF/y",
                                 "/x/.../y"}) {
    const QString cleaned =
        QDir::cleanPath(QString::fromStdU16String(platform::FileNameText(path)));
    EXPECT_EQ(platform::FileNameText(platform::CleanPath(path)), cleaned.toStdU16String()) << path;
  }
  // The empty path is checked on its own, outside the comparison with QDir, and must come back
  // empty.
  EXPECT_EQ(platform::CleanPath(""), "");
}

TEST(HandOffPaths, WholeAndKeepingTheirBytes) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  // HandOffPaths resolves relative names against the working directory, so the test moves into the
  // temporary folder, and it moves back before the first ASSERT so that a failure cannot leave the
  // process there.
  std::filesystem::current_path(dir.Path());
  // The inputs show each rule: a.mp3 gains the folder in front, ../ climbs to the folder's parent,
  // the /./ is dropped, and the empty name stays empty.
  const auto paths = platform::HandOffPaths({"a.mp3", "../\xE0\xE1 \xFF.mp3", "/x/./y.mp3", ""});
  std::filesystem::current_path(cwd);
  const std::string parent = std::filesystem::path(dir.Path()).parent_path().string();
  ASSERT_EQ(paths.size(), 4u);
  // FileNameBytes turns the text back into bytes, so equality here shows that the raw bytes of
  // each name survive the round trip unchanged.
  EXPECT_EQ(platform::FileNameBytes(paths[0]), dir.Path() + "/a.mp3");
  EXPECT_EQ(platform::FileNameBytes(paths[1]), parent + "/\xE0\xE1 \xFF.mp3");
  EXPECT_EQ(platform::FileNameBytes(paths[2]), "/x/y.mp3");
  EXPECT_EQ(paths[3], u"");
}

TEST(Launcher, LinksNoGuiLibrary) {
  std::string out;
  // readelf -d prints the dynamic section; a NEEDED entry must be present first, so the library
  // names missing below cannot come from empty output.
  ASSERT_EQ(RunCommand("readelf -d " + ShellQuote(VARLO_LAUNCHER_EXE), &out), 0);
  EXPECT_NE(out.find("(NEEDED)"), std::string::npos) << out;
  for (const char* library : {"Qt6", "SDL2", "mpg123", "curl", "jpeg"})
    EXPECT_EQ(out.find(library), std::string::npos) << library << "\n" << out;
  ASSERT_EQ(RunCommand(ShellQuote(VARLO_LAUNCHER_EXE) + " --version", &out), 0);
  // --version must print exactly one line, the name followed by the package version.
  EXPECT_EQ(out, std::string("VarloPlayer ") + VARLO_PACKAGE_VERSION + "\n");
}

TEST(Launcher, HandsFilesToTheRunningPlayer) {
  TempDir dir;
  RuntimeFolder runtime(dir);
  const std::string x = dir.File("x.mp3"), a = dir.File("a b.mp3"),
                    b = dir.File("\xF9\xE9\xF8 \xFF.mp3");
  for (const std::string& f : {x, a, b}) ASSERT_TRUE(varlo::test::MakeMp3(f, 60.0));
  PlayerProcess first(dir);
  first.Start({x});
  std::optional<PlayerState> before;
  // The launcher starts only once the player answers state queries and reports started, so the
  // hand-off meets a live socket.
  ASSERT_TRUE(WaitUntil(
      [&] { return (before = QueryState(1000)).has_value() && before->Int("started") == 1; }));
  // The player is minimized first, so the later front and minimized values show that the hand-off
  // raised it.
  ASSERT_TRUE(
      platform::ChannelRequest(platform::PlayerSocketPath(), probeMinimize, {}, nullptr, 30000));

  PlayerProcess second(dir, VARLO_LAUNCHER_EXE);
  const auto cwd = std::filesystem::current_path();
  // The names are relative, so the launcher is started from inside the temporary folder, and the
  // directory is restored right after.
  std::filesystem::current_path(dir.Path());
  second.Start({"a b.mp3", "\xF9\xE9\xF8 \xFF.mp3", "gone.mp3"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(second.Wait(), 0);
  const auto after = QueryState();
  ASSERT_TRUE(after);
  // The handed files are appended after the one already listed, gone.mp3 included though it was
  // never created, and playback moves to the first handed file.
  EXPECT_EQ(after->Entries, (Entries{x, a, b, dir.File("gone.mp3")}));
  EXPECT_EQ(after->Values.at("file"), a);
  EXPECT_EQ(after->Int("playing"), 1);
  EXPECT_EQ(after->Int("texts"), 4);
  EXPECT_EQ(after->Int("front"), 1);
  EXPECT_EQ(after->Int("minimized"), 0);
  EXPECT_EQ(first.Close(), 0);
}

}  // namespace
}  // namespace varlo::shell::test
