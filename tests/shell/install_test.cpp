// The program as installed by `cmake --install` into a prefix of its own: the
// files a desktop expects, valid for the desktop's own checkers, and the
// installed programs run from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using varlo::test::RunCommand;
using varlo::test::ShellQuote;
using varlo::test::TempDir;
namespace fs = std::filesystem;

constexpr char kId[] = "org.varloplayer.VarloPlayer";

// True when the shell finds the tool on PATH.
bool hasTool(const std::string& tool) {
  return RunCommand("command -v " + tool + " >/dev/null") == 0;
}

class Installed : public ::testing::Test {
 protected:
  // Installs once for the whole suite into a temporary prefix. The TempDir and the output live on
  // the heap so they outlast each test, and TearDownTestSuite deletes them.
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    std::string out;
    // 2>&1 folds cmake's errors into out, so a failed install shows its reason in every test.
    installRc_ = RunCommand(ShellQuote(VARLO_CMAKE) + " --install " + ShellQuote(VARLO_BUILD_DIR) +
                                " --prefix " + ShellQuote(Prefix()) + " 2>&1",
                            &out);
    installOut_ = new std::string(out);
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete installOut_;
  }
  // Every test stops at once with the install output if the install failed.
  void SetUp() override { ASSERT_EQ(installRc_, 0) << *installOut_; }
  // The installed tree sits under "/usr" inside the temporary folder, as it would in a real root.
  static std::string Prefix() { return prefix_->Path() + "/usr"; }
  static std::string Share(const std::string& rest) { return Prefix() + "/share/" + rest; }

  static TempDir* prefix_;
  static int installRc_;
  static std::string* installOut_;
};

TempDir* Installed::prefix_ = nullptr;
int Installed::installRc_ = -1;
std::string* Installed::installOut_ = nullptr;

TEST_F(Installed, PutsEveryFileInItsPlace) {
  std::vector<std::string> files = {
      Prefix() + "/bin/varlo-player",
      Prefix() + "/bin/varlo-tag",
      Prefix() + "/lib/varlo-player/varlo-player",
      Prefix() + "/lib/varlo-player/varlo-web-fetch",
      Share("applications/") + kId + ".desktop",
      Share("metainfo/") + kId + ".metainfo.xml",
      Share("icons/hicolor/scalable/apps/") + kId + ".svg",
      Share("doc/varlo-player/readme.html"),
      Share("varlo-player/translations/varlo-player_he.qm"),
      Share("man/man1/varlo-player.1.gz"),
      Share("man/man1/varlo-tag.1.gz"),
  };
  // One PNG icon for each of these eight square sizes.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    files.push_back(Share("icons/hicolor/") + std::to_string(size) + "x" + std::to_string(size) +
                    "/apps/" + kId + ".png");
  for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(f)) << f;
  std::string out;
  // file -b reports the image size, which shows that the 256 icon really is 256 by 256.
  EXPECT_EQ(RunCommand("file -b " + ShellQuote(Share("icons/hicolor/256x256/apps/") + kId + ".png"),
                       &out),
            0);
  EXPECT_NE(out.find("256 x 256"), std::string::npos) << out;
}

TEST_F(Installed, PassesTheDesktopsCheckers) {
  std::string out;
  if (!hasTool("desktop-file-validate") || !hasTool("appstreamcli"))
    GTEST_SKIP() << "desktop-file-utils or appstream is not installed";
  EXPECT_EQ(RunCommand("desktop-file-validate " +
                           ShellQuote(Share("applications/") + kId + ".desktop") + " 2>&1",
                       &out),
            0)
      << out;
  // Not only a zero status: the validator must print no warning either.
  EXPECT_EQ(out, "");
  EXPECT_EQ(RunCommand("appstreamcli validate --no-net " +
                           ShellQuote(Share("metainfo/") + kId + ".metainfo.xml") + " 2>&1",
                       &out),
            0)
      << out;
  // Man pages are checked only where man exists; the list also includes two pages not in the file
  // list above.
  if (hasTool("man")) {
    for (const char* page :
         {"varlo-player.1.gz", "varlo-tag.1.gz", "varlo-tag-recode.1.gz", "varlo-tag-set.1.gz"}) {
      // "2>&1 >/dev/null" sends warnings into out and throws the rendered page away, so out holds
      // only warnings.
      EXPECT_EQ(RunCommand("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " +
                               ShellQuote(Share("man/man1/") + page) + " 2>&1 >/dev/null",
                           &out),
                0);
      EXPECT_EQ(out, "") << page;
    }
  }
}

// The player leaves its downloads to the helper beside it, and so never maps
// libcurl or the TLS libraries while it plays.
TEST_F(Installed, OnlyTheFetchHelperLoadsLibcurlAndTls) {
  std::string player, helper;
  ASSERT_EQ(RunCommand("ldd " + ShellQuote(Prefix() + "/lib/varlo-player/varlo-player"), &player),
            0);
  ASSERT_EQ(RunCommand("ldd " + ShellQuote(Prefix() + "/lib/varlo-player/varlo-web-fetch"), &helper),
            0);
  // ldd lists the shared libraries each binary maps: the player must load Qt widgets but none of
  // the network libraries.
  EXPECT_NE(player.find("libQt6Widgets"), std::string::npos) << player;
  for (const char* library : {"libcurl", "libssl", "libcrypto", "libgnutls"})
    EXPECT_EQ(player.find(library), std::string::npos) << library << "\n" << player;
  EXPECT_NE(helper.find("libcurl"), std::string::npos) << helper;
  // The helper must load libcurl and no Qt library.
  EXPECT_EQ(helper.find("Qt6"), std::string::npos) << helper;
}

TEST_F(Installed, TheInstalledProgramsRun) {
  std::string out;
  EXPECT_EQ(RunCommand(ShellQuote(Prefix() + "/bin/varlo-player") + " --version", &out), 0);
  // --version prints the name and package version on one line and exits 0.
  EXPECT_EQ(out, std::string("VarloPlayer ") + VARLO_PACKAGE_VERSION + "\n");
  EXPECT_EQ(RunCommand(ShellQuote(Prefix() + "/bin/varlo-tag") + " --version", &out), 0);
  EXPECT_EQ(out, std::string("varlo-tag (VarloPlayer) ") + VARLO_PACKAGE_VERSION + "\n");

  // Started with its own data folder in the search list, as an installed
  // program is: the installed entry serves, and the user's folder gets none.
  // The installed program answers no probes: it is ready once it has written
  // the association, which it does after its window has painted.
  TempDir dir;
  RuntimeFolder runtime(dir);
  // Runs the installed binary rather than the build tree's.
  PlayerProcess p(dir, Prefix() + "/bin/varlo-player");
  const std::string expected =
      std::string("[Default Applications]\naudio/mpeg=") + kId + ".desktop;\n";
  const std::string mimeApps = p.Home() + "/config/mimeapps.list";
  const auto listText = [&] {
    std::ifstream list(mimeApps);
    std::stringstream text;
    text << list.rdbuf();
    return text.str();
  };
  // XDG_DATA_DIRS points at the installed share folder. The wait ends when mimeapps.list holds
  // exactly the expected text or the process exits, and only a still-running player counts as
  // started.
  const auto startAndWait = [&] {
    p.Start({}, {"XDG_DATA_DIRS=" + Prefix() + "/share"});
    return WaitUntil([&] { return listText() == expected || !p.running(); }) && p.running();
  };
  ASSERT_TRUE(startAndWait());
  ASSERT_EQ(p.Terminate(), 0);
  const std::string ini = p.ConfigFolder() + "/VarloPlayer.ini";
  ASSERT_TRUE(fs::exists(ini));
  // A setting changed between two runs is found by the next one, which
  // saves what it found.
  const auto readSettings = [&] {
    std::ifstream in(ini);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::string settings = readSettings();
  const std::size_t at = settings.find("TrackBar1_Position=");
  ASSERT_NE(at, std::string::npos) << settings;
  // Replaces the whole TrackBar1_Position line up to its newline with the value 64.
  settings.replace(at, settings.find('\n', at) - at, "TrackBar1_Position=64");
  std::ofstream(ini) << settings;
  // Removing the list means the second run signals that it is ready by writing it again.
  fs::remove(mimeApps);
  ASSERT_TRUE(startAndWait());
  ASSERT_EQ(p.Terminate(), 0);
  settings = readSettings();
  const std::size_t saved = settings.find("TrackBar1_Position=");
  ASSERT_NE(saved, std::string::npos) << settings;
  // find_first_of stops at "\r" as well as "\n", so the saved line compares the same whichever
  // line ending the file uses.
  EXPECT_EQ(settings.substr(saved, settings.find_first_of("\r\n", saved) - saved),
            "TrackBar1_Position=64");
  // Settings go to the config folder, never beside the installed binary.
  EXPECT_FALSE(fs::exists(Prefix() + "/bin/VarloPlayer.ini"));
  // The installed desktop entry is the one used, so nothing is written to the user's data folder.
  EXPECT_FALSE(fs::exists(p.Home() + "/data/applications/" + kId + ".desktop"));
  EXPECT_EQ(listText(), expected);
}

}  // namespace
}  // namespace varlo::shell::test
