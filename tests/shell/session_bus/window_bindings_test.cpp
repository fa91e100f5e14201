// The window's repeat and shuffle through MPRIS, and the notification when a
// track starts while the window is not active, on a bus of the test's own.
#include "shell/window_bindings.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include "bus_fakes.h"
#include "player/ui/player_window.h"
#include "private_bus.h"
#include "shell/desktop_notifier.h"
#include "shell/mpris_service.h"
#include "support/fake_media_device.h"
#include "support/test_files.h"

namespace varlo::shell::test {
namespace {

using player::ui::PlayerWindow;

class WindowBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<PlayerWindow>(QString::fromStdString(dir.Path()));
    auto fake = std::make_unique<platform::TFakeMediaDevice>();
    device = fake.get();
    window->mediaPlayer()->SetDevice(std::move(fake));
    window->FirstRun();
    mpris = std::make_unique<MprisService>(window.get());
  }
  void TearDown() override {
    mpris.reset();
    window.reset();
  }
  QString Track(const std::string& name) {
    const std::string path = dir.File(name);
    varlo::test::WriteFileBytes(path, varlo::test::BytesOf("no tag"));
    device->AddTrack(path, 60000);
    return QString::fromStdString(path);
  }

  varlo::test::TempDir dir;
  std::unique_ptr<PlayerWindow> window;
  platform::TFakeMediaDevice* device = nullptr;
  std::unique_ptr<MprisService> mpris;
};

TEST_F(WindowBindings, LoopStatusAndShuffleAreTheWindowsBothWays) {
  BindPlayModes(*mpris, *window);
  ASSERT_TRUE(mpris->Register());
  QDBusConnection client =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bindings"));
  {
    PropertiesListener listener(client);
    QDBusMessage set = QDBusMessage::createMethodCall(
        QString::fromLatin1(kMprisServiceName), QString::fromLatin1(kMprisObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("LoopStatus")
        << QVariant::fromValue(QDBusVariant(QStringLiteral("Track")));
    CallAndWait(client, set);
    EXPECT_EQ(window->RepeatMode(), player::rmOne);
    window->onShuffleClicked();
    EXPECT_TRUE(WaitFor([&] {
      for (const QVariantMap& change : listener.Changes)
        if (change.value(QStringLiteral("Shuffle")) == QVariant(true)) return true;
      return false;
    }));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("bindings"));
}

TEST_F(WindowBindings, ATrackStartingBehindOtherWindowsIsNotifiedUnlessSwitchedOff) {
  FakeNotifications service;
  ASSERT_TRUE(service.Register());
  DesktopNotifier notifier;
  NotifyTrackChanges(*window, *mpris, notifier);
  window->LoadFile(Track("first song.mp3"));
  ASSERT_TRUE(WaitFor([&] { return notifier.LastId() != 0; }));
  ASSERT_EQ(service.Calls.size(), 1u);
  EXPECT_EQ(service.Calls[0].Summary, QStringLiteral("first song"));

  window->SetNotificationsOn(false);
  window->LoadFile(Track("second.mp3"));
  EXPECT_FALSE(WaitFor([&] { return service.Calls.size() > 1; }, 300));
  // The switch is kept with the settings.
  window.reset();
  window = std::make_unique<PlayerWindow>(QString::fromStdString(dir.Path()));
  EXPECT_FALSE(window->NotificationsOn());
}

}  // namespace
}  // namespace varlo::shell::test
