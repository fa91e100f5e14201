// The transport, the position and volume bars, auto-continue and the tick,
// on the fake device's manual clock.
#include <QTest>
#include <QToolButton>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class Transport : public WindowTest {
 protected:
  // Two tracks listed, the first playing, one tick done.
  void PlayTwo(std::int64_t lengthMs = 180000) {
    a = Track("a.mp3", lengthMs);
    b = Track("b.mp3", lengthMs);
    window->AddToList(a);
    window->AddToList(b);
    window->SetFileIndex(-1);
    window->DoNext();
    ASSERT_EQ(Playing(), a);
    window->onTick();
  }
  QString a, b;
};

TEST_F(Transport, NextPastTheEndStopsThenLoadsNothing) {
  PlayTwo();
  window->DoNext();
  ASSERT_EQ(Playing(), b);
  device->ClearCalls();
  window->DoNext();
  EXPECT_EQ(window->FileIndex(), 2);
  EXPECT_FALSE(window->tickTimer()->Enabled());
  window->DoNext();
  EXPECT_EQ(window->FileIndex(), 3);
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_EQ(Playing(), b);
}

TEST_F(Transport, TickDuringFirstRunDoesNothing) {
  window->SetFirstRunTag(1);
  window->SetIsDownLoadingImages(true);
  window->SetEndIndex(3);
  CursorInside(false);
  const bool panel = window->topBar()->isVisible();
  window->onTick();
  EXPECT_EQ(window->EndIndex(), 3);
  EXPECT_EQ(window->topBar()->isVisible(), panel);
}

TEST_F(Transport, TickBeforeAnyTrackHandsPicturesAppliesHoverAndSwitchesOff) {
  window->SetIsDownLoadingImages(true);
  window->SetEndIndex(2);
  window->tickTimer()->SetEnabled(true);
  CursorInside(true);
  window->UpdatePanelsVisibility();
  QCursor::setPos(window->mapToGlobal(QPoint(-40, -40)));
  window->onTick();
  EXPECT_EQ(window->EndIndex(), -1);
  EXPECT_FALSE(window->topBar()->isVisible());
  EXPECT_FALSE(window->tickTimer()->Enabled());
  EXPECT_EQ(device->StatusQueries(), 0);
}

TEST_F(Transport, TickOrderScrollThenPositionWithThreeStatusQueries) {
  PlayTwo();
  device->Advance(5000);
  window->credits()->SetTop(50);
  window->slideshowCredits()->SetTop(60);
  device->ClearCalls();
  const int queries = device->StatusQueries();
  window->onTick();
  EXPECT_EQ(window->credits()->Top(), 49);
  EXPECT_EQ(window->slideshowCredits()->Top(), 59);
  EXPECT_EQ(window->positionBar()->Position(), 5000);
  EXPECT_EQ(device->StatusQueries() - queries, 3);
  // The bar's move came from the tick, so it did not seek.
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_FALSE(window->IsInTimer());
}

TEST_F(Transport, TickRefreshesDriftedColours) {
  PlayTwo();
  window->textColourBox()->SetSelected(QColor(Qt::red));
  window->onTick();
  EXPECT_EQ(window->credits()->FontColor(), QColor(Qt::red));
  EXPECT_EQ(window->slideshowCredits()->FontColor(), QColor(Qt::red));
  EXPECT_EQ(window->detailsValues()->FontColor(), QColor(Qt::red));
  EXPECT_EQ(window->credits()->Color(), window->WindowColor());
}

class EndOfTrack : public Transport, public ::testing::WithParamInterface<bool> {};

TEST_P(EndOfTrack, NextTrackWhenAutoContinueIsOnElseStop) {
  const bool on = GetParam();
  PlayTwo(1000);
  if (!on) QTest::mouseClick(window->autoContinueButton(), Qt::LeftButton);
  ASSERT_EQ(window->AutoContinueIndex(), on ? 1 : 0);
  bool inTimerAtNext = false;
  window->FOnNotifyNext = [&](QObject*) { inTimerAtNext = window->IsInTimer(); };
  device->Advance(1000);
  window->onTick();
  EXPECT_EQ(Playing(), on ? b : a);
  EXPECT_EQ(window->tickTimer()->Enabled(), on);
  EXPECT_EQ(window->FileIndex(), on ? 1 : 0);
  EXPECT_EQ(inTimerAtNext, on);
  EXPECT_FALSE(window->IsInTimer());
}

INSTANTIATE_TEST_SUITE_P(AutoContinue, EndOfTrack, ::testing::Bool());

TEST_F(Transport, AutoContinueButtonToggles) {
  const int cases[][2] = {{1, 0}, {0, 1}, {5, 0}};
  for (const auto& c : cases) {
    window->SetAutoContinueIndex(c[0]);
    window->onAutoContinueClicked();
    EXPECT_EQ(window->AutoContinueIndex(), c[1]);
  }
}

TEST_F(Transport, LastEntryEndsAndNextLoadsNothing) {
  PlayTwo(1000);
  window->DoNext();
  window->onTick();
  device->Advance(1000);
  window->onTick();
  EXPECT_EQ(window->FileIndex(), 2);
  EXPECT_FALSE(window->tickTimer()->Enabled());
  device->ClearCalls();
  window->mediaPlayer()->Click(btNext);
  EXPECT_EQ(window->FileIndex(), 3);
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Seek 1000"}));
}

TEST_F(Transport, ClickAtHalfTheBarSeeksToHalfTheTrack) {
  PlayTwo(180000);
  window->positionBar()->setFixedWidth(400);
  QApplication::processEvents();
  ASSERT_EQ(window->positionBar()->width(), 400);
  device->ClearCalls();
  QTest::mouseClick(window->positionBar(), Qt::LeftButton, {}, QPoint(200, 5));
  EXPECT_EQ(window->positionBar()->Position(), 90000);
  // The bar's own change seeks, then the handler seeks once more.
  EXPECT_EQ(device->Calls(),
            std::vector<std::string>({"Seek 90000", "Play", "Seek 90000", "Play"}));
  EXPECT_EQ(device->Position(), 90000);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_TRUE(window->IsPlaying());
}

TEST_F(Transport, PositionBarIsInertInsideTheTickAndBeforeAnyTrack) {
  window->SetIsInTimer(false);
  window->positionBar()->SetMax(1000);
  window->positionBar()->SetPosition(500);
  EXPECT_TRUE(device->Calls().empty());
  PlayTwo();
  device->ClearCalls();
  window->SetIsInTimer(true);
  window->positionBar()->SetPosition(700);
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(Transport, PausePressedTwiceResumesButTheTickStaysOff) {
  PlayTwo();
  window->mediaPlayer()->Click(btPause);
  EXPECT_EQ(device->Mode(), platform::mpPaused);
  EXPECT_FALSE(window->tickTimer()->Enabled());
  window->mediaPlayer()->Click(btPause);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_FALSE(window->tickTimer()->Enabled());
  window->mediaPlayer()->Click(btPlay);
  EXPECT_TRUE(window->tickTimer()->Enabled());
}

TEST_F(Transport, EveryButtonCallsItsHookAndLeavesTheTickAsListed) {
  struct Case {
    TransportButton button;
    TNotifyEvent PlayerWindow::*hook;
    bool tick;
  };
  const Case cases[] = {
      {btPlay, &PlayerWindow::FOnNotifyPlay, true},
      {btPause, &PlayerWindow::FOnNotifyPause, false},
      {btStop, &PlayerWindow::FOnNotifyStop, false},
      {btPrev, &PlayerWindow::FOnNotifyPrev, false},
      {btStep, &PlayerWindow::FOnNotifyStep, false},
      {btBack, &PlayerWindow::FOnNotifyBack, false},
      {btRecord, &PlayerWindow::FOnNotifyRecord, false},
      {btEject, &PlayerWindow::FOnNotifyEject, false},
      {btNext, &PlayerWindow::FOnNotifyNext, true},
  };
  PlayTwo();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    QObject* sender = nullptr;
    window.get()->*c.hook = [&](QObject* s) { sender = s; };
    window->tickTimer()->SetEnabled(!c.tick);
    window->SetIsInTimer(true);
    window->onTransportClicked(c.button);
    EXPECT_EQ(sender, window.get());
    EXPECT_EQ(window->tickTimer()->Enabled(), c.tick);
    EXPECT_FALSE(window->IsInTimer());
  }
}

TEST_F(Transport, AfterAFailedOpenTheTransportRaisesNothing) {
  PlayTwo();
  const QString bad = Track("bad.mp3", -1);
  window->LoadFile(bad);
  // The message names the reason on its second line.
  ASSERT_EQ(messages.size(), 1);
  ASSERT_TRUE(messages[0].startsWith("Can not play file!\n")) << messages[0].toStdString();
  ASSERT_FALSE(device->IsOpen());
  messages.clear();
  device->ClearCalls();
  window->positionBar()->setFixedWidth(300);
  QApplication::processEvents();
  for (TransportButton b : {btPlay, btPause, btStop, btPrev}) {
    SCOPED_TRACE(static_cast<int>(b));
    EXPECT_NO_THROW(QTest::mouseClick(window->mediaPlayer()->Button(b), Qt::LeftButton));
  }
  EXPECT_NO_THROW(QTest::mouseClick(window->positionBar(), Qt::LeftButton, {}, QPoint(150, 5)));
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(window->onTick());
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(window->IsPlaying());
  // Next still leaves the broken entry for the one after it.
  window->SetFileIndex(0);
  EXPECT_NO_THROW(QTest::mouseClick(window->mediaPlayer()->Button(btNext), Qt::LeftButton));
  EXPECT_EQ(Playing(), b);
}

TEST_F(Transport, VolumeGoesToTheOpenDeviceAndCarriesOver) {
  window->volumeBar()->SetPosition(250);
  PlayTwo();
  EXPECT_EQ(device->Volume(), 250);
  window->volumeBar()->SetPosition(600);
  EXPECT_EQ(device->Volume(), 600);
  window->DoNext();
  EXPECT_EQ(device->Volume(), 600);
}

TEST_F(Transport, SpeedHundredStopsTheTickWithoutSpinning) {
  PlayTwo();
  const int cases[][2] = {{0, 200}, {40, 120}, {99, 2}, {100, 0}};
  for (const auto& c : cases) {
    window->speedBar()->SetPosition(c[0]);
    window->onSpeedChanged();
    EXPECT_EQ(window->tickTimer()->Interval(), c[1]);
    EXPECT_TRUE(window->tickTimer()->Enabled());
    EXPECT_EQ(window->tickTimer()->Running(), c[1] > 0);
  }
}

// The buttons' pictures come from resources inside Qt, not from the desktop's
// theme; a Qt without them would leave the row blank.
TEST_F(Transport, EveryShownButtonHasAPicture) {
  for (TransportButton b : {btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btEject}) {
    SCOPED_TRACE(static_cast<int>(b));
    EXPECT_FALSE(window->mediaPlayer()->Button(b)->icon().pixmap(16, 16).isNull());
  }
  EXPECT_FALSE(window->repeatButton()->icon().pixmap(16, 16).isNull());
  EXPECT_FALSE(window->shuffleButton()->icon().pixmap(16, 16).isNull());
}

}  // namespace
}  // namespace varlo::player::ui::test

