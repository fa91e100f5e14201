// The credits with timed lyrics: they follow the playing position, the user
// drags, clicks and shifts them; untimed lyrics keep the speed tick.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cmath>

#include "player/lyrics_roll.h"
#include "player/lyrics_shift_store.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

constexpr std::int64_t kTimes[] = {10000, 14000, 18000, 22000};

class TimedCreditsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The bars hidden, as while the pointer is away; a test shows them.
    CursorInside(false);
    window->updatePanelsVisibility();
    window->letterSizeBar()->setPosition(20);
    track = Track("song.mp3");
    varlo::test::WriteFileBytes(dir.File("Song.LRC"),
                                varlo::test::BytesOf("[ar:Someone]\n"
                                                     "[00:10.00]First line\n"
                                                     "[00:14.00]\xD7\xA9\xD7\x95\xD7\xA8\xD7\x94 "
                                                     "\xD7\xA9\xD7\xA0\xD7\x99\xD7\x99\xD7\x94\n"
                                                     "[00:18.00]Third line\n"
                                                     "[00:22.00]Fourth line\n"));
    playback->load(track);
    ASSERT_TRUE(window->isLyricsTimed());
    first = FirstLyricsLine();
  }

  // The credits' line of the first lyrics line: the one current at its time.
  int FirstLyricsLine() {
    At(kTimes[0]);
    return window->currentLyricsLine();
  }

  // Plays from ms and puts the credits where that position has them.
  void At(std::int64_t ms) {
    window->seekBy(static_cast<int>(ms - device->Position()));
    window->followLyrics();
  }

  // The middle of a credits line in the window's coordinates.
  double LineMiddle(int line) const {
    ScrollLabel* c = window->credits();
    return c->top() + c->lineTop(line) + c->linePitch() / 2;
  }

  // Two fifths down the part of the window the credits show in.
  double ReadingHeight() const {
    const QWidget* area = window->scrollArea();
    return area->y() + kReadingHeight * area->height();
  }

  QString track;
  int first = -1;
};

TEST_F(TimedCreditsTest, CurrentLineStandsAtTheReadingHeightAtEachLineTime) {
  ASSERT_GE(first, 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    At(kTimes[i]);
    EXPECT_EQ(window->currentLyricsLine(), first + i);
    EXPECT_EQ(window->credits()->highlightLine(), first + i);
    EXPECT_EQ(window->slideshowCredits()->highlightLine(), first + i);
    EXPECT_NEAR(LineMiddle(first + i), ReadingHeight(), 1.0);
    EXPECT_EQ(window->slideshowCredits()->top(), window->credits()->top());
  }
}

TEST_F(TimedCreditsTest, MovesSmoothlyBetweenLineTimesAndHoldsWhilePaused) {
  At(kTimes[1]);
  const int atLine = window->credits()->top();
  At(kTimes[2]);
  const int atNext = window->credits()->top();
  ASSERT_LT(atNext, atLine);
  At(kTimes[1] + 2000);
  const int halfway = window->credits()->top();
  EXPECT_NEAR(halfway, (atLine + atNext) / 2.0, 1.0);
  EXPECT_EQ(window->currentLyricsLine(), first + 1);
  // Pause: the device's position stands, and so does the text, settled on
  // whole rows at the top within half a row.
  playback->playPause();
  const int paused = window->credits()->top();
  EXPECT_LE(std::abs(paused - halfway), window->credits()->linePitch() / 2 + 1);
  device->Advance(3000);
  window->followLyrics();
  EXPECT_EQ(window->credits()->top(), paused);
  // Playing on moves it with the device, not with the speed tick.
  playback->playPause();
  device->Advance(2000);
  window->onTick();
  window->followLyrics();
  EXPECT_EQ(window->credits()->top(), atNext);
}

TEST_F(TimedCreditsTest, TheCurrentLineStaysInSightWhenTheBarsShow) {
  window->letterSizeBar()->setPosition(30);
  for (bool barsShown : {true, false, true}) {
    SCOPED_TRACE(barsShown);
    CursorInside(barsShown);
    ASSERT_EQ(window->bottomBar()->isVisible(), barsShown);
    At(kTimes[1]);
    // The details panel moves down with the bars over it; the line follows.
    const QWidget* area = window->scrollArea();
    ScrollLabel* c = window->credits();
    const double top = c->top() + c->lineTop(first + 1), bottom = top + c->linePitch();
    EXPECT_GE(top, area->y());
    EXPECT_LE(bottom, area->y() + area->height());
    EXPECT_NEAR(LineMiddle(first + 1), ReadingHeight(), 1.0);
  }
}

TEST_F(TimedCreditsTest, SpeedBarIsOffWhileTimedAndBackForUntimedLyrics) {
  EXPECT_FALSE(window->speedBar()->isEnabled());
  EXPECT_TRUE(window->speedBar()->toolTip().contains("timed"));
  playback->load(Track("plain.mp3"));
  EXPECT_FALSE(window->isLyricsTimed());
  EXPECT_TRUE(window->speedBar()->isEnabled());
  EXPECT_EQ(window->speedBar()->toolTip(), "Speed to scroll Text");
  EXPECT_EQ(window->credits()->highlightLine(), -1);
  // The tick scrolls untimed text one pixel at a time again.
  window->onTick();
  const int top = window->credits()->top();
  window->onTick();
  EXPECT_EQ(window->credits()->top(), top - 1);
}

TEST_F(TimedCreditsTest, ClickOnALineSeeksThereAfterTheDoubleClickInterval) {
  At(kTimes[0]);
  const QPoint onThird(40, static_cast<int>(std::lround(LineMiddle(first + 2))));
  window->onSurfaceMouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, onThird);
  window->onSurfaceMouseUp();
  EXPECT_EQ(device->Position(), kTimes[0]) << "a second click could still come";
  EXPECT_TRUE(WaitUntil([&] { return device->Position() == kTimes[2]; }, 10000));
  EXPECT_EQ(window->currentLyricsLine(), first + 2);
}

TEST_F(TimedCreditsTest, DoubleClickShowsTheTopInsteadOfSeeking) {
  At(kTimes[3]);
  const QPoint onFirst(40, static_cast<int>(std::lround(LineMiddle(first))));
  window->onSurfaceMouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, onFirst);
  window->onSurfaceMouseUp();
  window->onSurfaceDoubleClick();
  window->onSurfaceMouseUp();
  EXPECT_EQ(window->credits()->top(), 0);
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_EQ(device->Position(), kTimes[3]);
}

TEST_F(TimedCreditsTest, DragMovesTheTextWhichReturnsToTheSongAfterRelease) {
  At(kTimes[1]);
  const int songTop = window->credits()->top();
  window->onSurfaceMouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(40, 300));
  window->onSurfaceMouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(40, 240));
  EXPECT_EQ(window->credits()->top(), songTop - 60);
  window->onSurfaceMouseUp();
  window->followLyrics();
  EXPECT_EQ(window->credits()->top(), songTop - 60) << "held where the user left it";
  EXPECT_EQ(device->Position(), kTimes[1]) << "a drag is no click";
  EXPECT_TRUE(WaitUntil([&] { return window->credits()->top() == songTop; }));
}

TEST_F(TimedCreditsTest, BracketKeysShiftTheTimingAndTheStoreKeepsIt) {
  At(kTimes[2] + 50);
  ASSERT_EQ(window->currentLyricsLine(), first + 2);
  window->activateWindow();
  QTest::keyClick(window.get(), Qt::Key_BracketRight);
  EXPECT_EQ(window->lyricsShift(), 100);
  ASSERT_NE(window->lyricsShiftNote(), nullptr);
  EXPECT_TRUE(window->lyricsShiftNote()->isVisible());
  EXPECT_EQ(window->lyricsShiftNote()->text(), "Lyrics +0.1 s");
  EXPECT_EQ(window->currentLyricsLine(), first + 1) << "the line now comes later";
  QTest::keyClick(window.get(), Qt::Key_BracketLeft);
  QTest::keyClick(window.get(), Qt::Key_BracketLeft);
  EXPECT_EQ(window->lyricsShift(), -100);
  EXPECT_EQ(window->lyricsShiftNote()->text(),
            "Lyrics \u2212"
            "0.1 s");
  TLyricsShiftStore store(dir.Path());
  EXPECT_EQ(store.Shift(QFile::encodeName(track).toStdString()), -100);
  // Loaded again, the track keeps its shift.
  playback->load(Track("plain.mp3"));
  playback->load(track);
  EXPECT_EQ(window->lyricsShift(), -100);
}

TEST_F(TimedCreditsTest, ALyricsFileWithoutTimedLinesIsSaidAndTheTextScrollsUntimed) {
  const QString other = Track("other.mp3");
  varlo::test::WriteFileBytes(dir.File("other.lrc"), varlo::test::BytesOf("just words\n"));
  playback->load(other);
  EXPECT_FALSE(window->isLyricsTimed());
  ASSERT_NE(window->lyricsShiftNote(), nullptr);
  EXPECT_TRUE(window->lyricsShiftNote()->isVisible());
  EXPECT_TRUE(window->lyricsShiftNote()->text().contains("no timed lines"));
}

}  // namespace
}  // namespace varlo::player::ui::test
