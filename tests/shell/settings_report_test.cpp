// A settings file that cannot be written is said once, at the close.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStringList>

#include "player/ui/message_box.h"
#include "player/ui/player_window.h"
#include "shell_test_env.h"

namespace varlo::player::ui {
namespace {

TEST(SettingsReport, AnUnwritableSettingsFileIsReportedAtTheClose) {
  test::EnsureApplication();
  // A folder where nothing can be created, even by root; reading finds no file.
  const QString folder = QStringLiteral("/proc/self");
  QStringList messages;
  const MessagePresenter previous =
      SetMessagePresenter([&messages](QWidget*, const QString& text) { messages << text; });
  {
    PlayerWindow window(folder);
    window.show();
    window.close();
  }
  SetMessagePresenter(previous);
  ASSERT_EQ(messages.filter(QStringLiteral("settings could not be saved")).size(), 1)
      << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages.filter(QStringLiteral("settings"))
                  .first()
                  .contains(QStringLiteral("/proc/self/VarloPlayer.ini")));
}

}  // namespace
}  // namespace varlo::player::ui
