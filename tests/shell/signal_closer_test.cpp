#include "shell/signal_closer.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QWidget>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

struct Window : QWidget {
  int Closes = 0;
  void closeEvent(QCloseEvent* e) override {
    ++Closes;
    QWidget::closeEvent(e);
  }
};

TEST(SignalCloser, TerminationClosesTheWindowTheNormalWay) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Window window;
    window.show();
    SignalCloser closer(&window);
    std::raise(signal);
    // Nothing happens inside the handler; the event loop closes the window.
    EXPECT_EQ(window.Closes, 0);
    EXPECT_TRUE(WaitUntil([&] { return window.Closes == 1; }, 5000)) << signal;
    EXPECT_FALSE(window.isVisible());
  }
  // Without a closer the handlers are the default again.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace varlo::shell::test

namespace varlo::shell::test {
namespace {

// The player itself: a termination request saves the settings on its way out.
TEST(SignalCloser, PlayerSaves) {
  for (const int signal : {SIGTERM, SIGINT}) {
    varlo::test::TempDir dir;
    RuntimeFolder runtime(dir);
    PlayerProcess player(dir);
    player.Start({});
    ASSERT_TRUE(WaitUntil([&] { return QueryState(1000).has_value() || !player.running(); }));
    ASSERT_TRUE(player.running());
    const std::string settings = player.ConfigFolder() + "/VarloPlayer.ini";
    ASSERT_FALSE(std::filesystem::exists(settings));
    player.Signal(signal);
    EXPECT_EQ(player.Wait(), 0) << signal;
    EXPECT_TRUE(std::filesystem::exists(settings)) << signal;
  }
}

// A settings file that cannot be written (a link to /dev/zero, a FIFO, a
// folder) does not hold the player: a termination request never waits on a
// box, what could not be kept goes to standard error, and the player ends.
TEST(SignalCloser, UnsavableSettingsNeverHoldTheEnd) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    varlo::test::TempDir dir;
    RuntimeFolder runtime(dir);
    PlayerProcess player(dir);
    std::filesystem::create_directories(player.ConfigFolder());
    c.make(player.ConfigFolder() + "/VarloPlayer.ini");
    player.Start({});
    ASSERT_TRUE(WaitUntil([&] { return QueryState(1000).has_value() || !player.running(); }));
    ASSERT_TRUE(player.running());
    player.Signal(SIGTERM);
    // A second request would end it by force; one must be enough.
    EXPECT_EQ(player.Wait(), std::optional<int>(0));
  }
}

}  // namespace
}  // namespace varlo::shell::test
