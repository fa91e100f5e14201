// The time readout beside the position bar, repeat and shuffle from their
// buttons and keys, and both kept in the settings file.
#include <QLineEdit>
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
      window->AddToList(tracks.back());
    }
    window->SetFileIndex(0);
    window->LoadFile(tracks.front());
    return tracks;
  }
  // Plays the current track to its end.
  void RunOut() {
    device->Advance(device->Length());
    window->onTick();
  }
  QWidget* Focus() const {
    return QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
  }
  // The window again, on the same folder and settings file.
  void Restart() {
    window.reset();
    window = std::make_unique<PlayerWindow>(QString::fromStdString(dir.Path()));
    window->FirstRun();
  }
};

TEST_F(PlayModes, ReadoutFollowsTheTickToggledByAClickAndKept) {
  EXPECT_TRUE(window->timeReadout()->text().isEmpty());
  EXPECT_TRUE(window->bottomBar()->isAncestorOf(window->timeReadout()));
  window->LoadFile(Track("a.mp3", 200000));
  device->Advance(65000);
  emit window->tickTimer()->Tick();
  EXPECT_EQ(window->timeReadout()->text(), "1:05 / 3:20");
  QTest::mouseClick(window->timeReadout(), Qt::LeftButton);
  EXPECT_EQ(window->timeReadout()->text(), "-2:15 / 3:20");
  Restart();
  EXPECT_EQ(window->TimeReadoutMode(), trRemaining);
}

TEST_F(PlayModes, ButtonsAndKeysCycleWithTooltipsAndAreKept) {
  window->activateWindow();
  QApplication::processEvents();
  int told = 0;
  window->OnPlayModesChanged = [&] { ++told; };
  QSet<QString> tips;
  for (TRepeatMode expected : {rmAll, rmOne, rmOff}) {
    QTest::keyClick(Focus(), Qt::Key_R);
    EXPECT_EQ(window->RepeatMode(), expected);
    EXPECT_EQ(window->repeatButton()->isChecked(), expected != rmOff);
    tips << window->repeatButton()->toolTip();
  }
  EXPECT_EQ(tips.size(), 3);
  QTest::keyClick(Focus(), Qt::Key_S);
  EXPECT_TRUE(window->ShuffleOn());
  EXPECT_FALSE(window->shuffleButton()->toolTip().isEmpty());
  window->repeatButton()->click();
  EXPECT_EQ(told, 5);
  // Typing a name in the track list keeps its letters.
  window->trackListBox()->lineEdit()->setFocus();
  QTest::keyClicks(window->trackListBox()->lineEdit(), "rs");
  EXPECT_EQ(window->RepeatMode(), rmAll);
  EXPECT_TRUE(window->ShuffleOn());
  Restart();
  EXPECT_EQ(window->RepeatMode(), rmAll);
  EXPECT_TRUE(window->ShuffleOn());
  EXPECT_TRUE(window->shuffleButton()->isChecked());
}

TEST_F(PlayModes, RepeatOneReplaysAndRepeatAllWrapsRound) {
  const QStringList t = PlayList(2);
  window->SetRepeatMode(rmOne);
  RunOut();
  EXPECT_EQ(Playing(), t[0]);
  EXPECT_EQ(window->FileIndex(), 0);
  // A Next from the user moves on even so.
  window->DoNext();
  EXPECT_EQ(Playing(), t[1]);
  window->SetRepeatMode(rmAll);
  RunOut();
  EXPECT_EQ(Playing(), t[0]);
  EXPECT_TRUE(window->HasNextInOrder());
}

TEST_F(PlayModes, ShufflePlaysEachOnceAndPreviousWalksBack) {
  const QStringList t = PlayList(5);
  window->SetShuffleOn(true);
  QStringList played{Playing()};
  for (int i = 0; i < 4; ++i) {
    RunOut();
    played << Playing();
  }
  EXPECT_EQ(std::set<QString>(played.begin(), played.end()).size(), 5u);
  // Repeat off: the round is over and play stops.
  RunOut();
  EXPECT_FALSE(window->tickTimer()->Enabled());
  for (int i = 3; i >= 0; --i) {
    window->PreviousTrack();
    EXPECT_EQ(Playing(), played[i]);
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
