// A settings file that cannot be written is said at the close without a box
// (nobody may be there to answer it), and shown by the next start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>

#include "platform/mpg123_device.h"
#include "player/playback.h"
#include "player/ui/player_window.h"
#include "shell_test_env.h"

namespace varlo::player::ui {
namespace {

// The texts of the message boxes that open.
struct BoxTexts : QObject {
  QStringList Texts;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show)
      Texts << box->text();
    return false;
  }
};

TEST(SettingsReport, AnUnwritableSettingsFileIsReportedWithoutABoxAndShownNextStart) {
  test::EnsureApplication();
  test::TempDir dir;
  const QString state = QString::fromStdString(dir.File("state"));
  QDir().mkpath(state);
  BoxTexts boxes;
  qApp->installEventFilter(&boxes);
  {
    // A folder where nothing can be created, even by root; reading finds no file.
    Playback playback(std::make_unique<platform::TMpg123Device>());
    PlayerWindow window(&playback, QStringLiteral("/proc/self"));
    window.setStateFolder(state);
    window.show();
    window.close();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
  {
    Playback playback(std::make_unique<platform::TMpg123Device>());
    PlayerWindow window(&playback, QString::fromStdString(dir.Path()));
    window.setStateFolder(state);
    window.show();
    window.showWhatTheLastCloseLost();
    QCoreApplication::processEvents();
    window.showWhatTheLastCloseLost();
    QCoreApplication::processEvents();
  }
  qApp->removeEventFilter(&boxes);
  ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.Texts[0].contains("settings could not be saved")) << boxes.Texts[0].toStdString();
  EXPECT_TRUE(boxes.Texts[0].contains("/proc/self/VarloPlayer.ini")) << boxes.Texts[0].toStdString();
}

}  // namespace
}  // namespace varlo::player::ui
