// LoopStatus and Shuffle of the MPRIS service, read and written through the
// bus: they are the playback's; and how the track list's changes reach it.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include "bus_fakes.h"
#include "player/playback.h"
#include "player/track_list.h"
#include "private_bus.h"
#include "shell/mpris_service.h"
#include "shell/mpris_track_list.h"
#include "support/fake_media_device.h"
#include "support/test_files.h"

namespace varlo::shell::test {
namespace {

using player::Playback;

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class MprisPlayModes : public ::testing::Test {
 protected:
  void SetUp() override {
    playback = std::make_unique<Playback>(std::make_unique<platform::TFakeMediaDevice>());
    mpris = std::make_unique<MprisService>(playback.get());
    ASSERT_TRUE(mpris->registerOnBus());
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    listener = std::make_unique<PropertiesListener>(client);
  }
  void TearDown() override {
    listener.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    mpris.reset();
    playback.reset();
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

  // Every entry's file read, and a second signal told after the first.
  bool AllReadAndTold(const TrackListListener& tracks) {
    return WaitFor([&] {
      for (int i = 0; i < playback->tracks()->count(); ++i)
        if (!playback->tracks()->isRead(i)) return false;
      return tracks.Signals.size() >= 2;
    });
  }

  std::unique_ptr<Playback> playback;
  std::unique_ptr<MprisService> mpris;
  QDBusConnection client{QString()};
  std::unique_ptr<PropertiesListener> listener;
};

// Many entries added at once reach a client as one TrackListReplaced, after
// the call that added them has returned; their tags, read in bulk, as the
// list again once the reading pauses, not as a change for each entry.
TEST_F(MprisPlayModes, ABatchOfEntriesIsToldAsTheListReplacedOnce) {
  TrackListListener tracks(client);
  varlo::test::TempDir dir;
  std::vector<player::TPlaylistEntry> files;
  for (int i = 0; i < 300; ++i) {
    files.push_back({dir.File("song " + std::to_string(i) + ".mp3"), -1, u""});
    varlo::test::WriteFileBytes(files.back().Path, varlo::test::BytesOf("not really audio"));
  }
  auto* adaptor = mpris->findChild<MprisTrackListAdaptor*>();
  ASSERT_NE(adaptor, nullptr);
  QSignalSpy sent(adaptor, &MprisTrackListAdaptor::TrackListReplaced);
  playback->tracks()->add(files);
  EXPECT_EQ(sent.count(), 0) << "the list was made for the bus before the adding call returned";
  ASSERT_TRUE(WaitFor([&] { return !tracks.Signals.empty(); }));
  EXPECT_EQ(tracks.Signals.front(), "TrackListReplaced");
  EXPECT_EQ(tracks.ReplacedWith, 300);
  // The 300 entries' files read (no tag in them: each keeps its file's name),
  // told as the list again, not as 300 changes one by one.
  ASSERT_TRUE(AllReadAndTold(tracks));
  for (const std::string& told : tracks.Signals) EXPECT_EQ(told, "TrackListReplaced");
}

// A later start hands its files over one at a time: many in one go reach a
// client as the list replaced, a few as each entry added.
TEST_F(MprisPlayModes, EntriesAddedOneAtATimeAreToldTogether) {
  TrackListListener tracks(client);
  varlo::test::TempDir dir;
  const auto addOneAtATime = [&](int first, int count) {
    for (int i = first; i < first + count; ++i)
      playback->tracks()->add(
          QString::fromStdString(dir.File("gone " + std::to_string(i) + ".mp3")));
  };
  addOneAtATime(0, 300);
  ASSERT_TRUE(WaitFor([&] { return !tracks.Signals.empty(); }));
  EXPECT_EQ(tracks.Signals.front(), "TrackListReplaced");
  EXPECT_EQ(tracks.ReplacedWith, 300);
  // Their files looked for, and that told as the list again.
  ASSERT_TRUE(AllReadAndTold(tracks));
  tracks.Signals.clear();
  addOneAtATime(300, 3);
  ASSERT_TRUE(WaitFor([&] { return tracks.Signals.size() >= 3; }));
  EXPECT_EQ(std::vector<std::string>(tracks.Signals.begin(), tracks.Signals.begin() + 3),
            (std::vector<std::string>(3, "TrackAdded")));
}

TEST_F(MprisPlayModes, LoopStatusReadAndWritten) {
  EXPECT_EQ(Get(QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
  const struct {
    const char* name;
    player::TRepeatMode mode;
  } cases[] = {{"Playlist", player::rmAll}, {"Track", player::rmOne}, {"None", player::rmOff}};
  for (const auto& c : cases) {
    Set(QStringLiteral("LoopStatus"), QString::fromLatin1(c.name));
    EXPECT_EQ(playback->repeat(), c.mode) << c.name;
    EXPECT_EQ(Get(QStringLiteral("LoopStatus")).toString(), QString::fromLatin1(c.name));
    EXPECT_TRUE(Announced(QStringLiteral("LoopStatus"), QString::fromLatin1(c.name))) << c.name;
  }
  // A name the interface does not know changes nothing.
  Set(QStringLiteral("LoopStatus"), QStringLiteral("Sometimes"));
  EXPECT_EQ(playback->repeat(), player::rmOff);
  // A change made elsewhere (the window's key) is announced too.
  playback->setRepeat(player::rmOne);
  EXPECT_TRUE(Announced(QStringLiteral("LoopStatus"), QStringLiteral("Track")));
}

TEST_F(MprisPlayModes, ShuffleReadAndWritten) {
  EXPECT_EQ(Get(QStringLiteral("Shuffle")).toBool(), false);
  Set(QStringLiteral("Shuffle"), true);
  EXPECT_TRUE(playback->shuffle());
  EXPECT_EQ(Get(QStringLiteral("Shuffle")).toBool(), true);
  EXPECT_TRUE(Announced(QStringLiteral("Shuffle"), true));
  Set(QStringLiteral("Shuffle"), false);
  EXPECT_FALSE(playback->shuffle());
  EXPECT_TRUE(Announced(QStringLiteral("Shuffle"), false));
}

TEST(MprisLoopStatus, NamesBothWays) {
  for (const auto mode : {player::rmOff, player::rmAll, player::rmOne}) {
    player::TRepeatMode back = player::rmOff;
    ASSERT_TRUE(loopStatusMode(loopStatusName(mode), back));
    EXPECT_EQ(back, mode);
  }
  player::TRepeatMode unchanged = player::rmAll;
  EXPECT_FALSE(loopStatusMode(QStringLiteral("none"), unchanged));
  EXPECT_EQ(unchanged, player::rmAll);
}

}  // namespace
}  // namespace varlo::shell::test
