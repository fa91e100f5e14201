// What ties the window and the desktop's services together, on a bus of the
// test's own: MPRIS's lyrics and open requests, and the notification when a
// track starts while the window is not active.
#include "shell/window_bindings.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include "bus_fakes.h"
#include "player/playback.h"
#include "player/ui/player_window.h"
#include "private_bus.h"
#include "shell/desktop_notifier.h"
#include "shell/mpris_service.h"
#include "support/fake_media_device.h"
#include "support/test_files.h"
#include "tags/synced_lyrics_frame.h"
#include "tags/tag_facade.h"

namespace varlo::shell::test {
namespace {

using player::Playback;
using player::ui::PlayerWindow;

// Each test gets its own temporary folder, a fake device inside a Playback, a window whose
// settings live in that folder, and an MPRIS service over the same playback.
class WindowBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<platform::TFakeMediaDevice>();
    // The raw pointer is taken before ownership moves into Playback, and it stays valid only while
    // playback lives.
    device = fake.get();
    playback = std::make_unique<Playback>(std::move(fake));
    window = std::make_unique<PlayerWindow>(playback.get(), QString::fromStdString(dir.Path()));
    window->firstRun();
    mpris = std::make_unique<MprisService>(playback.get());
  }
  // Teardown runs in reverse order: the MPRIS service and the window hold playback.get(), so they
  // must go before playback does.
  void TearDown() override {
    mpris.reset();
    window.reset();
    playback.reset();
  }
  // Writes a small untagged file so the path exists on disk, and registers it with the fake at
  // 60000 ms so that opening it succeeds.
  QString Track(const std::string& name) {
    const std::string path = dir.File(name);
    varlo::test::WriteFileBytes(path, varlo::test::BytesOf("no tag"));
    device->AddTrack(path, 60000);
    return QString::fromStdString(path);
  }

  varlo::test::TempDir dir;
  platform::TFakeMediaDevice* device = nullptr;
  std::unique_ptr<Playback> playback;
  std::unique_ptr<PlayerWindow> window;
  std::unique_ptr<MprisService> mpris;
};

// The lyrics MPRIS gives are those the window shows: timed lines too, which
// the file's plain lyrics frame does not hold.
TEST_F(WindowBindings, TheLyricsShownAreTheTrackText) {
  bindMprisToWindow(*mpris, *window);
  const QString path = Track("timed.mp3");
  {
    // Writes an ID3v2 synced lyrics frame of two lines timed at 1000 and 3000 ms. The expected
    // text is the two texts run together, with the second bringing its own newline.
    tags::TID3v2 tag;
    tag.SetFileName(QFile::encodeName(path).toStdString());
    tag.SetActive(true);
    auto* sylt = tags::TID3SyncedLyricsFrame::FindOrCreate(&tag, tags::sctLyrics);
    sylt->SetLanguage("eng");
    sylt->SetLines({{u"First timed line", 1000}, {u"\nSecond timed line", 3000}});
    tag.Commit();
  }
  playback->load(path);
  const QString text = mpris->Metadata().value(QStringLiteral("xesam:asText")).toString();
  EXPECT_EQ(text, QStringLiteral("First timed line\nSecond timed line"));
  EXPECT_EQ(text, window->shownLyricsText());
  // Another track without lyrics has none.
  playback->load(Track("plain.mp3"));
  // The key is left out entirely rather than given as an empty string.
  EXPECT_FALSE(mpris->Metadata().contains(QStringLiteral("xesam:asText")));
}

TEST_F(WindowBindings, OpenUriPlaysAsADropAfterTheAnswer) {
  bindMprisToWindow(*mpris, *window);
  const QString a = Track("a.mp3"), b = Track("b b.mp3");
  playback->add(a);
  // The space is sent as %20, so matching b below needs the URI decoded.
  mpris->OpenUri(QStringLiteral("file://") + QString(b).replace(" ", "%20"));
  // Nothing is opened while the call is being answered; the load comes later, from the event loop.
  EXPECT_FALSE(playback->isOpen());
  EXPECT_TRUE(WaitFor([&] { return playback->currentFile() == b; }));
  EXPECT_EQ(playback->fileIndex(), 1);
}

TEST_F(WindowBindings, ATrackStartingBehindOtherWindowsIsNotifiedReplacingTheLastUnlessSwitchedOff) {
  FakeNotifications service;
  ASSERT_TRUE(service.registerOnBus());
  DesktopNotifier notifier;
  notifyTrackChanges(*playback, *window, *mpris, notifier);
  playback->load(Track("first song.mp3"));
  // A nonzero id means the notifier has had its answer from the fake service.
  ASSERT_TRUE(WaitFor([&] { return notifier.lastId() != 0; }));
  ASSERT_EQ(service.Calls.size(), 1u);
  EXPECT_EQ(service.Calls[0].Summary, QStringLiteral("first song"));
  EXPECT_EQ(service.Calls[0].ReplacesId, 0u);
  const uint first = notifier.lastId();
  // Each later track asks to replace the first notification by its id.
  for (const char* name : {"second.mp3", "third.mp3"}) {
    const std::size_t before = service.Calls.size();
    playback->load(Track(name));
    ASSERT_TRUE(WaitFor([&] { return service.Calls.size() > before; }));
    EXPECT_EQ(service.Calls.back().ReplacesId, first) << name;
  }

  window->setNotificationsOn(false);
  playback->load(Track("fourth.mp3"));
  // Three calls have been made so far, and a short deadline is enough to see that no fourth one
  // comes.
  EXPECT_FALSE(WaitFor([&] { return service.Calls.size() > 3; }, 300));
  // The switch is kept with the settings.
  window.reset();
  window = std::make_unique<PlayerWindow>(playback.get(), QString::fromStdString(dir.Path()));
  EXPECT_FALSE(window->notificationsOn());
}

}  // namespace
}  // namespace varlo::shell::test
