// The transport buttons, the position and volume bars, auto-continue and the
// tick, on the fake device's manual clock: the window hands presses to the
// playback and shows what it does.
#include <QTest>
#include <QToolButton>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// The fixture adds a two-track start, a polling check on the position bar and a button-click
// helper; a and b hold the two paths.
class Transport : public WindowTest {
 protected:
  // Two tracks listed, the first playing.
  void PlayTwo(std::int64_t lengthMs = 180000) {
    // Both tracks share the given length; the default of 180000 ms gives 90000 ms at half the bar.
    a = Track("a.mp3", lengthMs);
    b = Track("b.mp3", lengthMs);
    playback->add(a);
    playback->add(b);
    // playEntry(0) makes a the playing track before each test acts.
    playback->playEntry(0);
    ASSERT_EQ(Playing(), a);
  }

  // Lets the playback's clock tell the position.
  bool BarShows(int position) {
    // The bar follows the playback's clock, so this polls and processes events until the bar shows
    // position or the wait gives up.
    return varlo::test::WaitUntil([&] { return window->positionBar()->position() == position; },
                                  30000, [] { QApplication::processEvents(); });
  }

  void click(TransportButton button) {
    // Clicks the button's own widget, as a user would.
    QTest::mouseClick(window->transportButtons()->button(button), Qt::LeftButton);
  }

  // Paths of the two listed tracks, set by PlayTwo.
  QString a, b;
};

TEST_F(Transport, NextPastTheEndStopsThenLoadsNothing) {
  PlayTwo();
  // The first next moves to b, the last entry.
  click(btNext);
  ASSERT_EQ(Playing(), b);
  device->ClearCalls();
  // next past the last entry only stops the device; nothing new loads.
  click(btNext);
  EXPECT_EQ(playback->state(), Playback::Stopped);
  EXPECT_FALSE(window->tickTimer()->enabled());
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Stop"}));
  device->ClearCalls();
  // Further presses of next repeat the stop and leave b as the last loaded track.
  click(btNext);
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Stop"}));
  EXPECT_EQ(Playing(), b);
  // Previous from past the end plays the last entry.
  click(btPrev);
  // prev from past the end plays b again.
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(playback->state(), Playback::Playing);
}

TEST_F(Transport, TickHandsPicturesOver) {
  window->setIsDownLoadingImages(true);
  window->setEndIndex(2);
  // While images are being downloaded, a tick resets endIndex from 2 to -1.
  window->onTick();
  EXPECT_EQ(window->endIndex(), -1);
}

TEST_F(Transport, TickScrollsOnePixelAndLeavesTheDeviceAlone) {
  PlayTwo();
  // The device's clock stands at 5000 ms; the two credits start at 50 and 60 pixels.
  device->Advance(5000);
  window->credits()->setTop(50);
  window->slideshowCredits()->setTop(60);
  device->ClearCalls();
  const int queries = device->StatusQueries();
  const int bar = window->positionBar()->position();
  // One tick moves both credits up by one pixel.
  window->onTick();
  EXPECT_EQ(window->credits()->top(), 49);
  EXPECT_EQ(window->slideshowCredits()->top(), 59);
  // The tick makes no status query and no device call, and it leaves the bar as it was.
  EXPECT_EQ(device->StatusQueries(), queries);
  EXPECT_EQ(window->positionBar()->position(), bar);
  EXPECT_TRUE(device->Calls().empty());
  // The playback's own clock moves the bar, without seeking.
  EXPECT_TRUE(BarShows(5000));
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(Transport, TickRefreshesDriftedColours) {
  PlayTwo();
  // The colour is changed only in the box; the tick pushes it to all three text areas, while the
  // credits' background follows the window colour.
  window->textColourBox()->setSelected(QColor(Qt::red));
  window->onTick();
  EXPECT_EQ(window->credits()->fontColor(), QColor(Qt::red));
  EXPECT_EQ(window->slideshowCredits()->fontColor(), QColor(Qt::red));
  EXPECT_EQ(window->detailsValues()->fontColor(), QColor(Qt::red));
  EXPECT_EQ(window->credits()->color(), window->windowColor());
}

// The parameter is whether auto-continue stays on.
class EndOfTrack : public Transport, public ::testing::WithParamInterface<bool> {};

TEST_P(EndOfTrack, NextTrackWhenAutoContinueIsOnElseStop) {
  const bool on = GetParam();
  PlayTwo(1000);
  // Auto-continue starts on (index 1); one click turns it off.
  if (!on) QTest::mouseClick(window->autoContinueButton(), Qt::LeftButton);
  ASSERT_EQ(window->autoContinueIndex(), on ? 1 : 0);
  // Advancing 1000 ms ends the 1000 ms track a.
  Advance(1000);
  EXPECT_EQ(Playing(), on ? b : a);
  EXPECT_EQ(playback->state(), on ? Playback::Playing : Playback::Stopped);
  // The tick runs only while b plays.
  EXPECT_EQ(window->tickTimer()->enabled(), on);
  // fileIndex follows the track that auto-continue moved to.
  EXPECT_EQ(playback->fileIndex(), on ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(AutoContinue, EndOfTrack, ::testing::Bool());

TEST_F(Transport, AutoContinueButtonToggles) {
  // Each pair holds the index before a click and the index after it; the playback's flag is true
  // only for index 1.
  const int cases[][2] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    window->setAutoContinueIndex(c[0]);
    window->onAutoContinueClicked();
    EXPECT_EQ(window->autoContinueIndex(), c[1]);
    EXPECT_EQ(playback->autoContinue(), c[1] == 1);
  }
}

TEST_F(Transport, LastEntryEndsAndNextLoadsNothing) {
  PlayTwo(1000);
  // b, the last entry, ends after 1000 ms and playback stops.
  playback->next();
  Advance(1000);
  EXPECT_EQ(playback->state(), Playback::Stopped);
  EXPECT_FALSE(window->tickTimer()->enabled());
  device->ClearCalls();
  click(btNext);
  // next then only stops, and b stays loaded.
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Stop"}));
  EXPECT_EQ(Playing(), b);
}

TEST_F(Transport, ClickAtHalfTheBarSeeksToHalfTheTrackAndPlays) {
  PlayTwo(180000);
  // A fixed width of 400 px maps clicks exactly: x = 200 gives 180000 × 200 / 400 = 90000 ms, and
  // x = 100 gives 45000 ms.
  window->positionBar()->setFixedWidth(400);
  QApplication::processEvents();
  ASSERT_EQ(window->positionBar()->width(), 400);
  const struct {
    bool paused;
    int x;
    std::vector<std::string> calls;
  } cases[] = {{false, 200, {"Seek 90000"}}, {true, 100, {"Seek 45000", "Resume"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paused);
    if (c.paused) click(btPause);
    device->ClearCalls();
    QTest::mouseClick(window->positionBar(), Qt::LeftButton, {}, QPoint(c.x, 5));
    // One seek, and a paused track plays from there.
    const int target = 180000 * c.x / 400;
    EXPECT_EQ(window->positionBar()->position(), target);
    EXPECT_EQ(device->Calls(), c.calls);
    EXPECT_EQ(device->Position(), target);
    // In both cases the device ends up playing.
    EXPECT_EQ(device->Mode(), platform::mpPlaying);
  }
}

TEST_F(Transport, OnlyTheUserMovesThePositionBarToSeek) {
  // Before any track is loaded, setting the bar makes no device call.
  window->positionBar()->setMax(1000);
  window->positionBar()->setPosition(500);
  EXPECT_TRUE(device->Calls().empty());
  PlayTwo();
  device->ClearCalls();
  // Setting the bar from code after loading does not seek either.
  window->positionBar()->setPosition(700);
  EXPECT_TRUE(device->Calls().empty());
  window->positionBar()->setFocus();
  QTest::keyClick(window->positionBar(), Qt::Key_PageUp);
  // PageUp from 700 seeks once, to 30700, a page step of 30000 ms.
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Seek 30700"}));
}

TEST_F(Transport, PausePressedTwiceTakesTheTrackUpAgain) {
  PlayTwo();
  click(btPause);
  EXPECT_EQ(device->Mode(), platform::mpPaused);
  EXPECT_EQ(playback->state(), Playback::Paused);
  EXPECT_FALSE(window->tickTimer()->enabled());
  click(btPause);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_EQ(playback->state(), Playback::Playing);
  EXPECT_TRUE(window->tickTimer()->enabled());
}

TEST_F(Transport, EveryButtonDoesWhatAFilePlayersButtonDoes) {
  PlayTwo();
  // The device starts at 20000 ms. Traced row by row: step adds 5000 (25000), back takes 5000
  // (20000), pause, back while paused goes to 15000 and plays again, stop keeps 15000, play
  // resumes there, prev on the first entry restarts a at 0, next starts b, prev returns to a.
  device->Advance(20000);
  struct Case {
    TransportButton button;
    Playback::State state;
    std::int64_t position;
    const char* playing;
  };
  const Case cases[] = {
      {btStep, Playback::Playing, 25000, "a"},   {btBack, Playback::Playing, 20000, "a"},
      {btPause, Playback::Paused, 20000, "a"},   {btBack, Playback::Playing, 15000, "a"},
      {btStop, Playback::Stopped, 15000, "a"},   {btPlay, Playback::Playing, 15000, "a"},
      {btPrev, Playback::Playing, 0, "a"},       {btNext, Playback::Playing, 0, "b"},
      {btPrev, Playback::Playing, 0, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    click(c.button);
    EXPECT_EQ(playback->state(), c.state);
    EXPECT_EQ(device->Position(), c.position);
    EXPECT_EQ(Playing(), QString(c.playing) == "a" ? a : b);
    // The tick runs only in the Playing state.
    EXPECT_EQ(window->tickTimer()->enabled(), c.state == Playback::Playing);
  }
  // Eject opens the Open dialog.
  bool asked = false;
  // The hook rejects the dialog through the event loop, so the modal dialog can return.
  OnFileDialog([&](QFileDialog* dialog) {
    asked = true;
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
  });
  click(btEject);
  EXPECT_TRUE(asked);
  // Rejecting the dialog leaves a playing.
  EXPECT_EQ(Playing(), a);
  // These three buttons carry tool tips.
  for (TransportButton button : {btStep, btBack, btEject})
    EXPECT_FALSE(window->transportButtons()->button(button)->toolTip().isEmpty());
}

TEST_F(Transport, AfterAFailedOpenTheTransportRaisesNothing) {
  PlayTwo();
  const QString bad = Track("bad.mp3", -1);
  // bad fails to open, which closes a, so nothing is open on the device.
  playback->load(bad);
  // The message names the reason on its second line.
  ASSERT_EQ(Messages().size(), 1);
  ASSERT_TRUE(Messages()[0].startsWith("Can not play file!\n")) << Messages()[0];
  ASSERT_FALSE(device->IsOpen());
  ClearMessages();
  device->ClearCalls();
  window->positionBar()->setFixedWidth(300);
  QApplication::processEvents();
  // Each button is pressed with no open track.
  for (TransportButton button : {btPause, btStop, btStep, btBack}) {
    SCOPED_TRACE(static_cast<int>(button));
    EXPECT_NO_THROW(click(button));
  }
  // A click in the middle of the 300 px bar has no track to seek.
  EXPECT_NO_THROW(QTest::mouseClick(window->positionBar(), Qt::LeftButton, {}, QPoint(150, 5)));
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(window->onTick());
  // None of these presses touches the device, shows a message or starts playback.
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(playback->state(), Playback::Stopped);
  // Next leaves the broken entry for the one after it.
  EXPECT_NO_THROW(click(btNext));
  // next passes the broken entry and plays b.
  EXPECT_EQ(Playing(), b);
}

TEST_F(Transport, VolumeGoesToTheOpenDeviceAndCarriesOver) {
  // A volume set before anything plays is applied when a opens.
  window->volumeBar()->setPosition(250);
  PlayTwo();
  EXPECT_EQ(device->Volume(), 250);
  window->volumeBar()->setPosition(600);
  EXPECT_EQ(device->Volume(), 600);
  // The level carries over to b.
  playback->next();
  EXPECT_EQ(device->Volume(), 600);
  // Set elsewhere (MPRIS), the bar shows it.
  playback->setVolume(120);
  EXPECT_EQ(window->volumeBar()->position(), 120);
  EXPECT_EQ(device->Volume(), 120);
}

// The tick only scrolls: at speed 100 it stops, and the track plays on, ends
// and is followed by the next; the bar keeps moving.
TEST_F(Transport, SpeedHundredStopsTheScrollNotThePlayback) {
  PlayTwo(4000);
  // Speed maps to the tick interval as 0 → 200, 40 → 120 and 99 → 2, that is 200 − 2 × speed; 100
  // gives 0 and stops the timer.
  const int cases[][2] = {{0, 200}, {40, 120}, {99, 2}, {100, 0}};
  for (const auto& c : cases) {
    window->speedBar()->setPosition(c[0]);
    EXPECT_EQ(window->tickTimer()->interval(), c[1]);
    EXPECT_EQ(window->tickTimer()->running(), c[1] > 0);
  }
  // After 2500 ms of the 4000 ms track, the bar shows 2500.
  device->Advance(2500);
  EXPECT_TRUE(BarShows(2500));
  // 1500 ms more ends a, and b plays while the tick stays stopped.
  Advance(1500);
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(playback->state(), Playback::Playing);
  EXPECT_FALSE(window->tickTimer()->running());
  device->Advance(1000);
  // The bar shows b's own position, 1000 ms in.
  EXPECT_TRUE(BarShows(1000));
}

// The buttons' pictures come from resources inside Qt, not from the desktop's
// theme; a Qt without them would leave the row blank.
TEST_F(Transport, EveryShownButtonHasAPicture) {
  // Each transport button must render a non-empty 16×16 pixmap.
  for (TransportButton b : {btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btEject}) {
    SCOPED_TRACE(static_cast<int>(b));
    EXPECT_FALSE(window->transportButtons()->button(b)->icon().pixmap(16, 16).isNull());
  }
  // The repeat and shuffle buttons must do so too.
  EXPECT_FALSE(window->repeatButton()->icon().pixmap(16, 16).isNull());
  EXPECT_FALSE(window->shuffleButton()->icon().pixmap(16, 16).isNull());
}

}  // namespace
}  // namespace varlo::player::ui::test
