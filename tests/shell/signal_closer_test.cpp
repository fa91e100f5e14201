#include "shell/signal_closer.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QWidget>
#include <csignal>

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
    ASSERT_TRUE(WaitUntil([&] { return QueryState(1000).has_value() || !player.Running(); }));
    ASSERT_TRUE(player.Running());
    const std::string settings = player.ConfigFolder() + "/VarloPlayer.ini";
    ASSERT_FALSE(std::filesystem::exists(settings));
    player.Signal(signal);
    EXPECT_EQ(player.Wait(), 0) << signal;
    EXPECT_TRUE(std::filesystem::exists(settings)) << signal;
  }
}

}  // namespace
}  // namespace varlo::shell::test
