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
    window->FileIndex = -1;
    window->DoNext();
    ASSERT_EQ(Playing(), a);
    window->Time1Timer();
  }
  QString a, b;
};

TEST_F(Transport, NextPastTheEndStopsThenLoadsNothing) {
  PlayTwo();
  window->DoNext();
  ASSERT_EQ(Playing(), b);
  device->ClearCalls();
  window->DoNext();
  EXPECT_EQ(window->FileIndex, 2);
  EXPECT_FALSE(window->Timer1->Enabled());
  window->DoNext();
  EXPECT_EQ(window->FileIndex, 3);
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_EQ(Playing(), b);
}

TEST_F(Transport, TickDuringFirstRunDoesNothing) {
  window->Tag = 1;
  window->IsDownLoadingImages = true;
  window->EndIndex = 3;
  CursorInside(false);
  const bool panel = window->Panel1->isVisible();
  window->Time1Timer();
  EXPECT_EQ(window->EndIndex, 3);
  EXPECT_EQ(window->Panel1->isVisible(), panel);
}

TEST_F(Transport, TickBeforeAnyTrackHandsPicturesAppliesHoverAndSwitchesOff) {
  window->IsDownLoadingImages = true;
  window->EndIndex = 2;
  window->Timer1->SetEnabled(true);
  CursorInside(true);
  window->UpdatePanelsVisibility();
  QCursor::setPos(window->mapToGlobal(QPoint(-40, -40)));
  window->Time1Timer();
  EXPECT_EQ(window->EndIndex, -1);
  EXPECT_FALSE(window->Panel1->isVisible());
  EXPECT_FALSE(window->Timer1->Enabled());
  EXPECT_EQ(device->StatusQueries(), 0);
}

TEST_F(Transport, TickOrderScrollThenPositionWithThreeStatusQueries) {
  PlayTwo();
  device->Advance(5000);
  window->Label1->SetTop(50);
  window->Label2->SetTop(60);
  device->ClearCalls();
  const int queries = device->StatusQueries();
  window->Time1Timer();
  EXPECT_EQ(window->Label1->Top(), 49);
  EXPECT_EQ(window->Label2->Top(), 59);
  EXPECT_EQ(window->TrackBar2->Position(), 5000);
  EXPECT_EQ(device->StatusQueries() - queries, 3);
  // The bar's move came from the tick, so it did not seek.
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_FALSE(window->IsInTimer);
}

TEST_F(Transport, TickRefreshesDriftedColours) {
  PlayTwo();
  window->ColorBox1->SetSelected(QColor(Qt::red));
  window->Time1Timer();
  EXPECT_EQ(window->Label1->FontColor(), QColor(Qt::red));
  EXPECT_EQ(window->Label2->FontColor(), QColor(Qt::red));
  EXPECT_EQ(window->LabelPropertiesFormValues->FontColor(), QColor(Qt::red));
  EXPECT_EQ(window->Label1->Color(), window->WindowColor());
}

class EndOfTrack : public Transport, public ::testing::WithParamInterface<bool> {};

TEST_P(EndOfTrack, NextTrackWhenAutoContinueIsOnElseStop) {
  const bool on = GetParam();
  PlayTwo(1000);
  if (!on) QTest::mouseClick(window->btnAutoContinue, Qt::LeftButton);
  ASSERT_EQ(window->AutoContinueIndex(), on ? 1 : 0);
  bool inTimerAtNext = false;
  window->FOnNotifyNext = [&](QObject*) { inTimerAtNext = window->IsInTimer; };
  device->Advance(1000);
  window->Time1Timer();
  EXPECT_EQ(Playing(), on ? b : a);
  EXPECT_EQ(window->Timer1->Enabled(), on);
  EXPECT_EQ(window->FileIndex, on ? 1 : 0);
  EXPECT_EQ(inTimerAtNext, on);
  EXPECT_FALSE(window->IsInTimer);
}

INSTANTIATE_TEST_SUITE_P(AutoContinue, EndOfTrack, ::testing::Bool());

TEST_F(Transport, AutoContinueButtonToggles) {
  const int cases[][2] = {{1, 0}, {0, 1}, {5, 0}};
  for (const auto& c : cases) {
    window->SetAutoContinueIndex(c[0]);
    window->btnAutoContinueClick();
    EXPECT_EQ(window->AutoContinueIndex(), c[1]);
  }
}

TEST_F(Transport, LastEntryEndsAndNextLoadsNothing) {
  PlayTwo(1000);
  window->DoNext();
  window->Time1Timer();
  device->Advance(1000);
  window->Time1Timer();
  EXPECT_EQ(window->FileIndex, 2);
  EXPECT_FALSE(window->Timer1->Enabled());
  device->ClearCalls();
  window->MediaPlayer1->Click(btNext);
  EXPECT_EQ(window->FileIndex, 3);
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Seek 1000"}));
}

TEST_F(Transport, ClickAtHalfTheBarSeeksToHalfTheTrack) {
  PlayTwo(180000);
  window->TrackBar2->setFixedWidth(400);
  QApplication::processEvents();
  ASSERT_EQ(window->TrackBar2->width(), 400);
  device->ClearCalls();
  QTest::mouseClick(window->TrackBar2, Qt::LeftButton, {}, QPoint(200, 5));
  EXPECT_EQ(window->TrackBar2->Position(), 90000);
  // The bar's own change seeks, then the handler seeks once more.
  EXPECT_EQ(device->Calls(),
            std::vector<std::string>({"Seek 90000", "Play", "Seek 90000", "Play"}));
  EXPECT_EQ(device->Position(), 90000);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_TRUE(window->IsPlaying);
}

TEST_F(Transport, PositionBarIsInertInsideTheTickAndBeforeAnyTrack) {
  window->IsInTimer = false;
  window->TrackBar2->SetMax(1000);
  window->TrackBar2->SetPosition(500);
  EXPECT_TRUE(device->Calls().empty());
  PlayTwo();
  device->ClearCalls();
  window->IsInTimer = true;
  window->TrackBar2->SetPosition(700);
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(Transport, PausePressedTwiceResumesButTheTickStaysOff) {
  PlayTwo();
  window->MediaPlayer1->Click(btPause);
  EXPECT_EQ(device->Mode(), platform::mpPaused);
  EXPECT_FALSE(window->Timer1->Enabled());
  window->MediaPlayer1->Click(btPause);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_FALSE(window->Timer1->Enabled());
  window->MediaPlayer1->Click(btPlay);
  EXPECT_TRUE(window->Timer1->Enabled());
}

TEST_F(Transport, EveryButtonCallsItsHookAndLeavesTheTickAsListed) {
  struct Case {
    TMPBtnType button;
    TNotifyEvent TfrmMP3Player::*hook;
    bool tick;
  };
  const Case cases[] = {
      {btPlay, &TfrmMP3Player::FOnNotifyPlay, true},
      {btPause, &TfrmMP3Player::FOnNotifyPause, false},
      {btStop, &TfrmMP3Player::FOnNotifyStop, false},
      {btPrev, &TfrmMP3Player::FOnNotifyPrev, false},
      {btStep, &TfrmMP3Player::FOnNotifyStep, false},
      {btBack, &TfrmMP3Player::FOnNotifyBack, false},
      {btRecord, &TfrmMP3Player::FOnNotifyRecord, false},
      {btEject, &TfrmMP3Player::FOnNotifyEject, false},
      {btNext, &TfrmMP3Player::FOnNotifyNext, true},
  };
  PlayTwo();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    QObject* sender = nullptr;
    window.get()->*c.hook = [&](QObject* s) { sender = s; };
    window->Timer1->SetEnabled(!c.tick);
    window->IsInTimer = true;
    window->MediaPlayer1PostClick(c.button);
    EXPECT_EQ(sender, window.get());
    EXPECT_EQ(window->Timer1->Enabled(), c.tick);
    EXPECT_FALSE(window->IsInTimer);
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
  window->TrackBar2->setFixedWidth(300);
  QApplication::processEvents();
  for (TMPBtnType b : {btPlay, btPause, btStop, btPrev}) {
    SCOPED_TRACE(static_cast<int>(b));
    EXPECT_NO_THROW(QTest::mouseClick(window->MediaPlayer1->Button(b), Qt::LeftButton));
  }
  EXPECT_NO_THROW(QTest::mouseClick(window->TrackBar2, Qt::LeftButton, {}, QPoint(150, 5)));
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(window->Time1Timer());
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(window->IsPlaying);
  // Next still leaves the broken entry for the one after it.
  window->FileIndex = 0;
  EXPECT_NO_THROW(QTest::mouseClick(window->MediaPlayer1->Button(btNext), Qt::LeftButton));
  EXPECT_EQ(Playing(), b);
}

TEST_F(Transport, VolumeGoesToTheOpenDeviceAndCarriesOver) {
  window->TrackBar4->SetPosition(250);
  PlayTwo();
  EXPECT_EQ(device->Volume(), 250);
  window->TrackBar4->SetPosition(600);
  EXPECT_EQ(device->Volume(), 600);
  window->DoNext();
  EXPECT_EQ(device->Volume(), 600);
}

TEST_F(Transport, SpeedHundredStopsTheTickWithoutSpinning) {
  PlayTwo();
  const int cases[][2] = {{0, 200}, {40, 120}, {99, 2}, {100, 0}};
  for (const auto& c : cases) {
    window->TrackBar1->SetPosition(c[0]);
    window->TrackBar1Change();
    EXPECT_EQ(window->Timer1->Interval(), c[1]);
    EXPECT_TRUE(window->Timer1->Enabled());
    EXPECT_EQ(window->Timer1->Running(), c[1] > 0);
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
