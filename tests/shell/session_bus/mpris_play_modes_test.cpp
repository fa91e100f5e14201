// LoopStatus and Shuffle of the MPRIS service, read and written through the
// bus, bound to a play order as the window binds its own.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>

#include "bus_fakes.h"
#include "player/play_order.h"
#include "player/ui/player_window.h"
#include "private_bus.h"
#include "shell/mpris_service.h"
#include "support/test_files.h"

namespace varlo::shell::test {
namespace {

using player::TPlayOrder;
using player::ui::PlayerWindow;

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class MprisPlayModes : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<PlayerWindow>(QString::fromStdString(dir.Path()));
    mpris = std::make_unique<MprisService>(window.get());
    mpris->SetPlayModes(
        {[this] { return order.Repeat(); }, [this](player::TRepeatMode m) { order.SetRepeat(m); },
         [this] { return order.Shuffle(); }, [this](bool on) { order.SetShuffle(on); }});
    ASSERT_TRUE(mpris->Register());
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    listener = std::make_unique<PropertiesListener>(client);
  }
  void TearDown() override {
    listener.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    mpris.reset();
    window.reset();
  }

  QVariant Get(const QString& property) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kMprisServiceName), QString::fromLatin1(kMprisObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kPlayer << property;
    const QDBusMessage reply = CallAndWait(client, call);
    return reply.arguments().isEmpty() ? QVariant()
                                       : reply.arguments()[0].value<QDBusVariant>().variant();
  }
  void Set(const QString& property, const QVariant& value) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kMprisServiceName), QString::fromLatin1(kMprisObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << kPlayer << property << QVariant::fromValue(QDBusVariant(value));
    CallAndWait(client, call);
  }
  // The PropertiesChanged that carried property with value.
  bool Announced(const QString& property, const QVariant& value) {
    return WaitFor([&] {
      for (const QVariantMap& change : listener->Changes)
        if (change.value(property) == value) return true;
      return false;
    });
  }

  varlo::test::TempDir dir;
  TPlayOrder order;
  std::unique_ptr<PlayerWindow> window;
  std::unique_ptr<MprisService> mpris;
  QDBusConnection client{QString()};
  std::unique_ptr<PropertiesListener> listener;
};

TEST_F(MprisPlayModes, LoopStatusReadAndWritten) {
  EXPECT_EQ(Get(QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
  const struct {
    const char* name;
    player::TRepeatMode mode;
  } cases[] = {{"Playlist", player::rmAll}, {"Track", player::rmOne}, {"None", player::rmOff}};
  for (const auto& c : cases) {
    Set(QStringLiteral("LoopStatus"), QString::fromLatin1(c.name));
    EXPECT_EQ(order.Repeat(), c.mode) << c.name;
    EXPECT_EQ(Get(QStringLiteral("LoopStatus")).toString(), QString::fromLatin1(c.name));
    EXPECT_TRUE(Announced(QStringLiteral("LoopStatus"), QString::fromLatin1(c.name))) << c.name;
  }
  // A name the interface does not know changes nothing.
  Set(QStringLiteral("LoopStatus"), QStringLiteral("Sometimes"));
  EXPECT_EQ(order.Repeat(), player::rmOff);
  // A change made in the window is announced too.
  order.SetRepeat(player::rmOne);
  mpris->PlayModesChanged();
  EXPECT_TRUE(Announced(QStringLiteral("LoopStatus"), QStringLiteral("Track")));
}

TEST_F(MprisPlayModes, ShuffleReadAndWritten) {
  EXPECT_EQ(Get(QStringLiteral("Shuffle")).toBool(), false);
  Set(QStringLiteral("Shuffle"), true);
  EXPECT_TRUE(order.Shuffle());
  EXPECT_EQ(Get(QStringLiteral("Shuffle")).toBool(), true);
  EXPECT_TRUE(Announced(QStringLiteral("Shuffle"), true));
  Set(QStringLiteral("Shuffle"), false);
  EXPECT_FALSE(order.Shuffle());
  EXPECT_TRUE(Announced(QStringLiteral("Shuffle"), false));
}

TEST(MprisLoopStatus, NamesBothWays) {
  for (const auto mode : {player::rmOff, player::rmAll, player::rmOne}) {
    player::TRepeatMode back = player::rmOff;
    ASSERT_TRUE(LoopStatusMode(LoopStatusName(mode), back));
    EXPECT_EQ(back, mode);
  }
  player::TRepeatMode unchanged = player::rmAll;
  EXPECT_FALSE(LoopStatusMode(QStringLiteral("none"), unchanged));
  EXPECT_EQ(unchanged, player::rmAll);
}

}  // namespace
}  // namespace varlo::shell::test
