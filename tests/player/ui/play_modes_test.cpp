// The time readout beside the position bar, repeat and shuffle from their
// buttons and keys, and both kept in the settings file.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <set>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class PlayModes : public WindowTest {
 protected:
  // Tracks listed, the first playing.
  QStringList PlayList(int count, std::int64_t lengthMs = 1000) {
    QStringList tracks;
    for (int i = 0; i < count; ++i) {
      tracks << Track("t" + std::to_string(i) + ".mp3", lengthMs);
      playback->add(tracks.back());
    }
    playback->playEntry(0);
    return tracks;
  }
  // Plays the current track to its end.
  void RunOut() { Advance(device->Length() - device->Position()); }
  // Keys go to the focused widget; with nothing focused they go to the window itself.
  QWidget* Focus() const {
    return QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
  }
};

// Played 65000 ms of a length corrected from 200000 to 212000 ms, the readout shows 1:05 / 3:32
// and the bar's maximum is 212000.
TEST_F(PlayModes, ALengthMadeExactLaterMovesTheReadoutAndTheBarsEnd) {
  playback->load(Track("a.mp3", 200000));
  device->Advance(65000);
  device->ChangeLength(212000);
  EXPECT_TRUE(varlo::test::WaitUntil([&] { return window->timeReadout()->text() == "1:05 / 3:32"; },
                                     30000, [] { QApplication::processEvents(); }))
      << window->timeReadout()->text();
  EXPECT_EQ(window->positionBar()->max(), 212000);
}

TEST_F(PlayModes, ReadoutFollowsThePlaybackToggledByAClickAndKept) {
  EXPECT_TRUE(window->timeReadout()->text().isEmpty());
  EXPECT_TRUE(window->bottomBar()->isAncestorOf(window->timeReadout()));
  playback->load(Track("a.mp3", 200000));
  device->Advance(65000);
  EXPECT_TRUE(varlo::test::WaitUntil(
      [&] { return window->timeReadout()->text() == "1:05 / 3:20"; }, 30000,
      [] { QApplication::processEvents(); }))
      << window->timeReadout()->text();
  // A click switches to remaining time: 200000 − 65000 = 135000 ms, shown as -2:15.
  QTest::mouseClick(window->timeReadout(), Qt::LeftButton);
  EXPECT_EQ(window->timeReadout()->text(), "-2:15 / 3:20");
  // Reopen reads the settings file again, so the mode shown proves it was kept.
  Reopen();
  EXPECT_EQ(window->timeReadoutMode(), trRemaining);
}

TEST_F(PlayModes, ButtonsAndKeysCycleWithTooltipsAndAreKept) {
  window->activateWindow();
  QApplication::processEvents();
  QSignalSpy told(playback.get(), &Playback::modesChanged);
  QSet<QString> tips;
  // Starting from off, R goes to all, one and back to off, each state with its own tooltip.
  for (TRepeatMode expected : {rmAll, rmOne, rmOff}) {
    QTest::keyClick(Focus(), Qt::Key_R);
    EXPECT_EQ(playback->repeat(), expected);
    EXPECT_EQ(window->repeatButton()->isChecked(), expected != rmOff);
    tips << window->repeatButton()->toolTip();
  }
  EXPECT_EQ(tips.size(), 3);
  QTest::keyClick(Focus(), Qt::Key_S);
  EXPECT_TRUE(playback->shuffle());
  EXPECT_FALSE(window->shuffleButton()->toolTip().isEmpty());
  window->repeatButton()->click();
  // Five notifications: three from R, one from S and one from the button click, which sets repeat
  // to all.
  EXPECT_EQ(told.count(), 5);
  // Typing a name in the track list keeps its letters.
  window->trackListBox()->lineEdit()->setFocus();
  // Letters typed into the list's line edit reach the editor and leave repeat and shuffle as they
  // were.
  QTest::keyClicks(window->trackListBox()->lineEdit(), "rs");
  EXPECT_EQ(playback->repeat(), rmAll);
  EXPECT_TRUE(playback->shuffle());
  // Changed elsewhere (MPRIS), the buttons show it and the file keeps it.
  playback->setRepeat(rmOne);
  EXPECT_TRUE(window->repeatButton()->isChecked());
  Reopen();
  EXPECT_EQ(playback->repeat(), rmOne);
  EXPECT_TRUE(playback->shuffle());
  EXPECT_TRUE(window->shuffleButton()->isChecked());
}

// With repeat one, the track that ends is played again at the same index; a user's Next still
// moves on. With repeat all, the end of the last track wraps round to the first.
TEST_F(PlayModes, RepeatOneReplaysAndRepeatAllWrapsRound) {
  const QStringList t = PlayList(2);
  playback->setRepeat(rmOne);
  RunOut();
  EXPECT_EQ(Playing(), t[0]);
  EXPECT_EQ(playback->fileIndex(), 0);
  EXPECT_EQ(playback->state(), Playback::Playing);
  // A Next from the user moves on even so.
  playback->next();
  EXPECT_EQ(Playing(), t[1]);
  playback->setRepeat(rmAll);
  RunOut();
  EXPECT_EQ(Playing(), t[0]);
  EXPECT_TRUE(playback->hasNext());
}

// Five tracks: the first one plus four run-outs must give five distinct tracks.
TEST_F(PlayModes, ShufflePlaysEachOnceAndPreviousWalksBack) {
  const QStringList t = PlayList(5);
  playback->setShuffle(true);
  QStringList played{Playing()};
  for (int i = 0; i < 4; ++i) {
    RunOut();
    played << Playing();
  }
  EXPECT_EQ(std::set<QString>(played.begin(), played.end()).size(), 5u);
  // Repeat off: the round is over and play stops.
  RunOut();
  // A sixth run-out ends the round; the stopped tick timer shows that play has stopped.
  EXPECT_FALSE(window->tickTimer()->enabled());
  // P steps back through the played order, from played[3] down to played[0].
  for (int i = 3; i >= 0; --i) {
    QTest::keyClick(window.get(), Qt::Key_P);
    EXPECT_EQ(Playing(), played[i]);
  }
}

// What the context menu's popup offers, driven as a user does, then closed.
void InContextMenu(PlayerWindow* window, const std::function<void(QMenu*)>& use) {
  // The timer is queued before the menu opens, so it fires while the popup is up; an ASSERT inside
  // it leaves only the lambda.
  QTimer::singleShot(0, window, [use] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    use(menu);
    menu->close();
  });
  window->showContextMenu(window->mapToGlobal(QPoint(50, 50)));
}

// Returns the first action whose text matches exactly, or nullptr.
QAction* ActionNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST_F(PlayModes, GaplessAndReplayGainFromTheContextMenuAreKept) {
  EXPECT_TRUE(playback->gapless());
  EXPECT_EQ(playback->replayGain(), TReplayGainSettings());
  InContextMenu(window.get(), [](QMenu* menu) {
    QAction* gapless = ActionNamed(menu, "Gapless playback");
    ASSERT_NE(gapless, nullptr);
    EXPECT_TRUE(gapless->isChecked());
    gapless->trigger();
    auto* gain = menu->findChild<QMenu*>("replayGainMenu");
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(ActionNamed(gain, "Off")->isChecked());
    ActionNamed(gain, "Album gain when the list plays an album in order")->trigger();
    ActionNamed(gain, "Prevent clipping")->trigger();
    auto* preamp = gain->findChild<QDoubleSpinBox*>("replayGainPreamp");
    ASSERT_NE(preamp, nullptr);
    EXPECT_EQ(preamp->minimum(), -12);
    EXPECT_EQ(preamp->maximum(), 12);
    preamp->setValue(-3.5);
    gain->findChild<QDoubleSpinBox*>("replayGainFallback")->setValue(2);
  });
  // The settings expected after the changes above: album gain when in order, a preamp of −3.5 and
  // a fallback of 2.
  const TReplayGainSettings chosen{rgAlbumInOrder, -3.5, 2, false};
  EXPECT_FALSE(playback->gapless());
  EXPECT_EQ(playback->replayGain(), chosen);
  Reopen();
  EXPECT_FALSE(playback->gapless());
  EXPECT_EQ(playback->replayGain(), chosen);
  // After Reopen, the menu's checks and spin box show the kept values.
  InContextMenu(window.get(), [](QMenu* menu) {
    EXPECT_FALSE(ActionNamed(menu, "Gapless playback")->isChecked());
    auto* gain = menu->findChild<QMenu*>("replayGainMenu");
    EXPECT_TRUE(
        ActionNamed(gain, "Album gain when the list plays an album in order")->isChecked());
    EXPECT_EQ(gain->findChild<QDoubleSpinBox*>("replayGainPreamp")->value(), -3.5);
  });
}

}  // namespace
}  // namespace varlo::player::ui::test
