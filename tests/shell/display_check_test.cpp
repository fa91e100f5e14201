/*
 * Checks displayAvailable(argc, argv) against combinations of QT_QPA_PLATFORM, DISPLAY and
 * WAYLAND_DISPLAY, with the command line able to override the environment. It then runs the built
 * player with all of these unset and checks its one-line message and exit status 1. Each case's
 * ScopedEnv objects are destroyed at the end of its loop pass, so no case sees the variables of
 * the one before.
 */
#include "shell/display_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

TEST(DisplayCheck, WhichStartsCanReachADisplay) {
  // Traced: an explicit "xcb" needs DISPLAY and fails with only a Wayland socket, while "wayland"
  // fails with only DISPLAY. "wayland-egl" counts as Wayland, and in "xcb;wayland" any listed
  // platform can match. "offscreen" and "vnc:..." need no display variable.
  const struct {
    const char* platform;  // QT_QPA_PLATFORM, "" for unset
    const char* display;
    const char* wayland;
    bool available;
  } cases[] = {
      {"", "", "", false},
      {"", ":0", "", true},
      {"", "", "wayland-0", true},
      {"xcb", "", "wayland-0", false},
      {"xcb", ":1", "", true},
      {"wayland", ":0", "", false},
      {"wayland-egl", "", "w", true},
      {"offscreen", "", "", true},
      {"vnc:size=800x600", "", "", true},
      {"xcb;wayland", "", "w", true},
  };
  for (const auto& c : cases) {
    ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    // Cleared in every case, so a value in the test's own environment cannot make an expected
    // false come out true.
    ScopedEnv socket("WAYLAND_SOCKET", "");
    char name[] = "varlo-player";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(displayAvailable(1, argv), c.available)
        << c.platform << " " << c.display << " " << c.wayland;
  }
  // "-platform offscreen" on the command line wins over the environment.
  ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  ScopedEnv display("DISPLAY", "");
  char name[] = "varlo-player", option[] = "-platform", value[] = "offscreen";
  char* argv[] = {name, option, value, nullptr};
  EXPECT_TRUE(displayAvailable(3, argv));
}

TEST(DisplayCheck, AStartWithoutADisplaySaysSoAndEnds) {
  varlo::test::TempDir dir;
  RuntimeFolder runtime(dir);
  std::string out;
  // env -u removes every display variable, and HOME and XDG_CONFIG_HOME point into the temp
  // folder. 2>&1 puts the message into out.
  const int status = varlo::test::RunCommand(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM HOME=" +
          varlo::test::ShellQuote(dir.Path()) + " XDG_CONFIG_HOME=" +
          varlo::test::ShellQuote(dir.File("config")) + " " + VARLO_PLAYER_EXE + " 2>&1",
      &out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "varlo-player: no display (set DISPLAY or WAYLAND_DISPLAY)\n");
}

}  // namespace
}  // namespace varlo::shell::test
