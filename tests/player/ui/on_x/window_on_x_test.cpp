// The player window on a real X server, where the credits surface is a window
// of its own: what is meant to stand over the credits is seen there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <memory>

#include "player/playback.h"
#include "player/ui/player_window.h"
#include "support/fake_media_device.h"
#include "support/test_files.h"

namespace varlo::player::ui::test {
namespace {

TEST(WindowOnX, TheLyricsShiftNoteIsSeenOverTheCredits) {
  varlo::test::TempDir dir;
  const std::string track = dir.File("song.mp3");
  varlo::test::WriteFileBytes(track, varlo::test::BytesOf("not a tag, not audio"));
  varlo::test::WriteFileBytes(
      dir.File("song.lrc"), varlo::test::BytesOf("[00:01.00]First line\n[00:03.00]Second line\n"
                                                 "[00:05.00]Third line\n[00:07.00]Fourth line\n"));
  auto device = std::make_unique<platform::TFakeMediaDevice>();
  device->AddTrack(track, 60000);
  Playback playback(std::move(device));
  PlayerWindow window(&playback, QString::fromStdString(dir.Path()));
  window.firstRun();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(window.scrollArea()->testAttribute(Qt::WA_PaintOnScreen))
      << "the surface draws itself";
  playback.load(QFile::decodeName(track.c_str()));
  ASSERT_TRUE(window.isLyricsTimed());
  for (int i = 0; i < 5; ++i) window.shiftLyrics(-1);
  QLabel* note = window.lyricsShiftNote();
  ASSERT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QString::fromUtf8("Lyrics \xE2\x88\x92"
                                            "0.5 s"));
  ASSERT_TRUE(window.scrollArea()->geometry().intersects(note->geometry()));
  // Its dark ground on the screen, where the credits' light one would be if
  // the note were drawn under them.
  const QDeadlineTimer deadline(10000);
  int dark = 0, all = 0;
  while (!deadline.hasExpired() && note->isVisible()) {
    QTest::qWait(20);
    const QImage shown =
        window.screen()
            ->grabWindow(window.winId(), note->x(), note->y(), note->width(), note->height())
            .toImage();
    dark = all = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x, ++all) dark += qGray(shown.pixel(x, y)) < 110;
    if (all > 0 && dark * 2 > all) break;
  }
  EXPECT_GT(dark * 2, all) << dark << " dark pixels of " << all;
}

// The bars show only while the X server says the pointer is over the window,
// which it does when the window appears under the pointer.
TEST(WindowOnX, TheBarsShowWhenTheWindowAppearsUnderThePointerOnly) {
  for (const bool under : {true, false}) {
    SCOPED_TRACE(under ? "under the pointer" : "away from it");
    varlo::test::TempDir dir;
    Playback playback(std::make_unique<platform::TFakeMediaDevice>());
    PlayerWindow window(&playback, QString::fromStdString(dir.Path()));
    window.firstRun();
    window.setGeometry(100, 100, 500, 400);
    QCursor::setPos(under ? QPoint(300, 300) : QPoint(20, 20));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && window.topBar()->isVisible() != under) QTest::qWait(20);
    EXPECT_EQ(window.topBar()->isVisible(), under);
    EXPECT_EQ(window.bottomBar()->isVisible(), under);
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
