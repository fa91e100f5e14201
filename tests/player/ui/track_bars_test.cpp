// Every track bar takes the mouse as a slider does: a press beside the handle
// jumps there, a drag carries the handle, the wheel moves by whole steps.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Mouse events sent to the bar as the platform would deliver them.
void Send(TrackSlider* bar, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(bar, &e);
}

void Drag(TrackSlider* bar, QPoint from, QPoint to, const std::function<void()>& midway = {}) {
  Send(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    Send(bar, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    if (i == steps / 2 && midway) midway();
  }
  Send(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QPoint HandleCentre(TrackSlider* bar) {
  // The handle sits where the value is; find it from the bar's own mapping.
  for (int x = 0; x < bar->width(); ++x)
    if (bar->valueAt(x) >= bar->position()) return {x, bar->height() / 2};
  return {bar->width() - 1, bar->height() / 2};
}

void Wheel(TrackSlider* bar, int delta) {
  const QPoint at(bar->width() / 2, bar->height() / 2);
  QWheelEvent e(at, bar->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &e);
}

class TrackBars : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CursorInside(true);
    window->updatePanelsVisibility();
    window->onToolsClicked();  // the letter-size bar is part of the tool set
    QApplication::processEvents();
    playback->load(Track("a.mp3", 180000));
    ASSERT_TRUE((playback->state() == Playback::Playing));
  }
};

TEST_F(TrackBars, DragAndClickMoveEveryBarAndItsEffect) {
  struct Case {
    const char* name;
    TrackSlider* (PlayerWindow::*bar)() const;
    std::function<int(PlayerWindow&, platform::TFakeMediaDevice&)> effect;
    std::function<int(int)> expected;
  };
  const Case cases[] = {
      {"speed", &PlayerWindow::speedBar,
       [](PlayerWindow& w, platform::TFakeMediaDevice&) { return w.tickTimer()->interval(); },
       [](int v) { return 200 - 2 * v; }},
      {"letter size", &PlayerWindow::letterSizeBar,
       [](PlayerWindow& w, platform::TFakeMediaDevice&) { return w.credits()->fontSize(); },
       [](int v) { return v; }},
      {"volume", &PlayerWindow::volumeBar,
       [](PlayerWindow&, platform::TFakeMediaDevice& d) { return d.Volume(); },
       [](int v) { return v; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackSlider* bar = (window.get()->*c.bar)();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->width(), 60);
    bar->setPosition(bar->max() / 2);
    const int y = bar->height() / 2;

    // A drag from the handle to near the left end, then to near the right end.
    Drag(bar, HandleCentre(bar), {8, y});
    const int low = bar->position();
    EXPECT_LT(low, bar->max() / 4);
    EXPECT_EQ(c.effect(*window, *device), c.expected(low));
    Drag(bar, HandleCentre(bar), {bar->width() - 8, y});
    const int high = bar->position();
    EXPECT_GT(high, bar->max() * 3 / 4);
    EXPECT_EQ(c.effect(*window, *device), c.expected(high));

    // A click beside the handle puts the value under the pointer.
    const QPoint quarter(bar->width() / 4, y);
    QTest::mouseClick(bar, Qt::LeftButton, {}, quarter);
    EXPECT_EQ(bar->position(), bar->valueAt(quarter.x()));
    EXPECT_EQ(c.effect(*window, *device), c.expected(bar->position()));
  }
}

TEST_F(TrackBars, ThePositionBarRepaintsOnlyWhenItsHandleMoves) {
  TrackSlider* bar = window->positionBar();
  bar->setPosition(60000);
  QApplication::processEvents();
  PaintCounter paints;
  bar->installEventFilter(&paints);
  // Forty ticks of playing: 1.6 s, a few pixels of a 3-minute bar.
  for (int i = 1; i <= 40; ++i) {
    bar->setPosition(60000 + 40 * i);
    QApplication::processEvents();
  }
  const int handleMoves = bar->width() * 1600 / 180000 + 2;
  EXPECT_LE(paints.Count, handleMoves);
  // A jump still shows at once.
  paints.Count = 0;
  bar->setPosition(150000);
  QApplication::processEvents();
  EXPECT_GE(paints.Count, 1);
  EXPECT_TRUE(bar->onHandle(HandleCentre(bar)));
  bar->removeEventFilter(&paints);
}

TEST_F(TrackBars, PositionBarSeeksOnceWhenTheDragEnds) {
  TrackSlider* bar = window->positionBar();
  bar->setFixedWidth(400);
  QApplication::processEvents();
  QSignalSpy told(playback.get(), &Playback::positionChanged);
  device->Advance(30000);
  ASSERT_TRUE(told.wait(30000));
  ASSERT_EQ(bar->position(), 30000);
  device->ClearCalls();
  const QPoint to(300, bar->height() / 2);
  Drag(bar, HandleCentre(bar), to, [&] {
    // Playback and its clock go on under the held handle without moving it.
    const int held = bar->sliderPosition();
    device->Advance(1000);
    told.clear();
    ASSERT_TRUE(told.wait(30000));
    EXPECT_EQ(bar->sliderPosition(), held);
    EXPECT_TRUE(device->Calls().empty());
  });
  const std::int64_t target = bar->position();
  EXPECT_NEAR(target, 180000 * 3 / 4, 180000 / 20);
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Seek " + std::to_string(target)}));
  EXPECT_EQ(device->Position(), target);
}

TEST_F(TrackBars, WheelAndPageStepsAreUseful) {
  TrackSlider* volume = window->volumeBar();
  volume->setPosition(500);
  Wheel(volume, 120);
  EXPECT_EQ(device->Volume(), 550);
  Wheel(volume, -240);
  EXPECT_EQ(device->Volume(), 450);
  // A fine wheel's parts of a notch add up before they move anything.
  Wheel(volume, 60);
  EXPECT_EQ(device->Volume(), 450);
  Wheel(volume, 60);
  EXPECT_EQ(device->Volume(), 500);
  volume->setFocus();
  QTest::keyClick(volume, Qt::Key_PageUp);
  EXPECT_EQ(device->Volume(), 600);

  // The wheel on the position bar seeks by five seconds a notch.
  device->ClearCalls();
  Wheel(window->positionBar(), 120);
  EXPECT_EQ(device->Position(), 5000);
}

}  // namespace
}  // namespace varlo::player::ui::test
