// The scroller: the tick's step, drags, the wheel, double-click, letter size.
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Each test starts at letter size 20 with a track loaded and one tick done, and the set-up asserts
// scroll mode and Playing, so a tick can step the labels.
class Scroller : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->letterSizeBar()->setPosition(20);
    playback->load(Track("s.mp3"));
    window->onTick();
    ASSERT_TRUE(window->isScroll() && (playback->state() == Playback::Playing));
  }

  // A point of the window that no control covers.
  QPoint Background() const {
    // Scans rows from the top and columns in steps of 7 pixels, returning the first point where
    // childAt finds no widget.
    for (int y = 0; y < window->height(); ++y)
      for (int x = 0; x < window->width(); x += 7)
        if (!window->childAt(QPoint(x, y))) return {x, y};
    ADD_FAILURE() << "no bare window point";
    return {};
  }
};

TEST_F(Scroller, StepMovesBothLabelsUpAndWrapsBelowTheTop) {
  const int outer = window->frameGeometry().height();
  const int h = window->credits()->height();
  ASSERT_GT(h, 0);
  // Each pair is a top before the tick and the top expected after it. Tops 10, 0 and -h+1 each
  // move up one pixel, even above the window's top. Once the label sits fully above (top -h), it
  // wraps to the window's outer frame height.
  const int cases[][2] = {{10, 9}, {0, -1}, {-h + 1, -h}, {-h, outer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    // Places the second label so that its bottom lines up with the first label's bottom, whatever
    // the two heights are.
    const int top2 = c[0] - window->slideshowCredits()->height() + h;
    window->credits()->setTop(c[0]);
    window->slideshowCredits()->setTop(top2);
    window->onTick();
    EXPECT_EQ(window->credits()->top(), c[1]);
    // The second label steps up one with the first, and at the wrap it goes to the outer height
    // too.
    EXPECT_EQ(window->slideshowCredits()->top(), c[1] == outer ? outer : top2 - 1);
  }
}

TEST_F(Scroller, TallTextScrollsUntilItsBottomPassesTheTop) {
  // Sixty lines make the label taller than the window. The wrap still waits until its bottom
  // passes the top: first -h+1 to -h, then to the outer height.
  window->creditsLines().setLines(QString("x\r\n").repeated(60));
  window->onLetterSizeChanged();
  const int h = window->credits()->height();
  ASSERT_GT(h, window->height());
  window->credits()->setTop(-h + 1);
  window->onTick();
  EXPECT_EQ(window->credits()->top(), -h);
  window->onTick();
  EXPECT_EQ(window->credits()->top(), window->frameGeometry().height());
}

TEST_F(Scroller, NoStepWithoutScrollOrPlay) {
  // Scroll off while playing, then scroll on while paused. Neither case may move the label.
  for (auto [scroll, playing] : {std::pair{false, true}, std::pair{true, false}}) {
    window->setIsScroll(scroll);
    if (playing)
      playback->play();
    else
      playback->pause();
    window->credits()->setTop(40);
    window->onTick();
    EXPECT_EQ(window->credits()->top(), 40);
  }
}

TEST_F(Scroller, LeftDragOnTheBackgroundFollowsThePointer) {
  const QPoint p = Background();
  window->credits()->setTop(100);
  // The press sets isDown and disables the tick timer, so ticks cannot fight the drag until the
  // release enables it again.
  QTest::mousePress(window.get(), Qt::LeftButton, {}, p);
  EXPECT_TRUE(window->isDown());
  EXPECT_FALSE(window->tickTimer()->enabled());
  for (int dy : {5, 20, -30, 7}) {
    QTest::mouseMove(window.get(), p + QPoint(0, dy));
    // Each move is measured from the press point, not from the last move: dy -30 gives top 70, not
    // a running sum.
    EXPECT_EQ(window->credits()->top(), 100 + dy);
    EXPECT_EQ(window->slideshowCredits()->top(), 100 + dy);
  }
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, p + QPoint(0, 7));
  EXPECT_FALSE(window->isDown());
  EXPECT_TRUE(window->tickTimer()->enabled());
}

TEST_F(Scroller, LeftDragOnTheMovingLabelFollowsThePointerToo) {
  window->credits()->setTop(120);
  window->credits()->raise();
  QApplication::processEvents();
  // The label lives on the scroller surface; the point in window coordinates.
  const QPoint start = window->credits()->mapTo(window.get(), QPoint(30, 10));
  ASSERT_TRUE(window->credits()->isVisible());
  QTest::mousePress(window->credits(), Qt::LeftButton, {}, QPoint(30, 10));
  ASSERT_TRUE(window->isDown());
  int pointerY = start.y();
  // Each move is given in the label's coordinates at that moment, as the
  // label that holds the press receives it.
  for (int step : {4, 4, 10, -25, 3}) {
    pointerY += step;
    // Since the label itself moves, the pointer is tracked in window coordinates and mapped into
    // the label's coordinates as they are at each move.
    QTest::mouseMove(window->credits(),
                     window->credits()->mapFrom(window.get(), QPoint(start.x(), pointerY)));
    // A run of steps 4, 4, 10, -25 and 3 puts the label at 120+4, 120+8, 120+18, 120-7 and 120-4.
    EXPECT_EQ(window->credits()->top(), 120 + pointerY - start.y());
  }
  QTest::mouseRelease(window->credits(), Qt::LeftButton);
  EXPECT_FALSE(window->isDown());
}

struct SpeedCase {
  int speed;
  int dy;
  Qt::KeyboardModifiers keys;
  int expectedSpeed;
  bool labelsMove;
};

TEST_F(Scroller, RightDragChangesTheSpeedOnlyWithoutKeys) {
  // Without keys the speed becomes the start speed minus dy, clamped to 0..100: 40+30 gives 70,
  // 10-50 clamps to 0, and 90+40 clamps to 100. With Shift the speed stays put and the labels drag
  // instead.
  const SpeedCase cases[] = {
      {40, -30, {}, 70, false},
      {10, 50, {}, 0, false},
      {90, -40, {}, 100, false},
      {40, -30, Qt::ShiftModifier, 40, true},
  };
  const QPoint p = Background();
  for (const SpeedCase& c : cases) {
    // Folds speed and dy into one trace number, for example 40 and -30 give 39970.
    SCOPED_TRACE(c.speed * 1000 + c.dy);
    window->speedBar()->setPosition(c.speed);
    window->credits()->setTop(100);
    QTest::mousePress(window.get(), Qt::RightButton, c.keys, p);
    // QTest moves carry no keys; a move with keys goes to the handler itself.
    if (c.keys == Qt::NoModifier)
      QTest::mouseMove(window.get(), p + QPoint(0, c.dy));
    else
      window->onSurfaceMouseMove(Qt::RightButton, c.keys, p + QPoint(0, c.dy));
    EXPECT_EQ(window->speedBar()->position(), c.expectedSpeed);
    EXPECT_EQ(window->credits()->top(), c.labelsMove ? 100 + c.dy : 100);
    if (c.expectedSpeed != c.speed) {
      EXPECT_TRUE(window->tickTimer()->enabled());
      // The interval shrinks as speed grows: speed 70 gives 200-140 = 60 ms, and speed 0 gives 200
      // ms.
      EXPECT_EQ(window->tickTimer()->interval(), 200 - 2 * c.expectedSpeed);
    }
    QTest::mouseRelease(window.get(), Qt::RightButton, c.keys, p + QPoint(0, c.dy));
  }
}

TEST_F(Scroller, MoveWithoutPressOnlyAppliesTheHoverRule) {
  window->credits()->setTop(100);
  // A left-button move with no press before it must leave the labels where they are.
  window->onSurfaceMouseMove(Qt::LeftButton, {}, QPoint(5, 300));
  EXPECT_EQ(window->credits()->top(), 100);
}

TEST_F(Scroller, DoubleClickAnywherePutsTheTextAtTheTop) {
  window->slideshow()->show();
  QWidget* targets[] = {window.get(), window->credits(), window->slideshowCredits()};
  for (QWidget* target : targets) {
    SCOPED_TRACE(target->metaObject()->className());
    window->credits()->setTop(30);
    window->slideshowCredits()->setTop(5);
    window->credits()->raise();
    QApplication::processEvents();
    // On the window the click goes to a bare point, so no child takes it. On either label it goes
    // to that label's own (5,5).
    const QPoint at = target == window.get() ? Background() : QPoint(5, 5);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    EXPECT_EQ(window->credits()->top(), 0);
    EXPECT_EQ(window->slideshowCredits()->top(), 0);
  }
}

TEST_F(Scroller, WheelWithTheGridHiddenDoesNothing) {
  // The grid starts hidden, and while it is hidden the wheel changes neither the details font nor
  // the letter size, over the panel or elsewhere.
  ASSERT_TRUE(window->catalogueGrid()->isHidden());
  const int size = window->letterSizeBar()->position();
  const int font = window->detailsNames()->fontSize();
  const QPoint overDetails = window->detailsPanel()->mapToGlobal(QPoint(10, 10));
  window->onSurfaceWheel(120, overDetails);
  window->onSurfaceWheel(-120, window->mapToGlobal(QPoint(10, 300)));
  EXPECT_EQ(window->letterSizeBar()->position(), size);
  EXPECT_EQ(window->detailsNames()->fontSize(), font);
}

TEST_F(Scroller, WheelChangesDetailsFontOverThePanelElseTheLetterSize) {
  window->onToolsClicked();
  ASSERT_TRUE(window->catalogueGrid()->isVisible());
  window->letterSizeBar()->setPosition(20);
  window->detailsNames()->setFontSize(10);
  const QPoint overDetails = window->detailsPanel()->mapToGlobal(QPoint(10, 10));
  const QPoint elsewhere = window->mapToGlobal(QPoint(window->width() / 3, window->height() - 100));
  // Each call steps by one whatever the size of the delta. A positive delta goes up and zero or a
  // negative delta goes down: over the panel the font goes 10, 11, 10, 9, and elsewhere the letter
  // size goes 20, 21, 20.
  const struct {
    int delta;
    bool details;
    int font, letters;
  } cases[] = {{120, true, 11, 20},
               {-360, true, 10, 20},
               {0, true, 9, 20},
               {480, false, 9, 21},
               {-1, false, 9, 20}};
  for (const auto& c : cases) {
    window->onSurfaceWheel(c.delta, c.details ? overDetails : elsewhere);
    EXPECT_EQ(window->detailsNames()->fontSize(), c.font);
    EXPECT_EQ(window->detailsValues()->fontSize(), c.font);
    EXPECT_EQ(window->letterSizeBar()->position(), c.letters);
  }
  // Through the window's own wheel event as well.
  QWheelEvent up(QPointF(10, 10), QPointF(overDetails), {}, QPoint(0, 120), Qt::NoButton, {},
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(window.get(), &up);
  EXPECT_EQ(window->detailsNames()->fontSize(), 10);
}

TEST_F(Scroller, DetailsPanelNeverBelowSeventy) {
  window->onToolsClicked();
  window->detailsNames()->setFontSize(3);
  const QPoint overDetails = window->detailsPanel()->mapToGlobal(QPoint(10, 10));
  // Five steps down from size 3 keep the font at 1 or above, and the panel's height floors at 70,
  // with the slideshow's width following it.
  for (int i = 0; i < 5; ++i) window->onSurfaceWheel(-120, overDetails);
  EXPECT_GE(window->detailsNames()->fontSize(), 1);
  EXPECT_EQ(window->detailsPanel()->height(), 70);
  EXPECT_EQ(window->slideshow()->width(), 70);
  window->detailsNames()->setFontSize(40);
  window->onSurfaceWheel(120, overDetails);
  // The panel's height is the "gT" text height times one more than the name line count, though
  // never below 70.
  const int h =
      window->detailsNames()->textHeight("gT") * (window->detailsNameLines().lineCount() + 1);
  EXPECT_EQ(window->detailsPanel()->height(), std::max(70, h));
  EXPECT_EQ(window->slideshow()->width(), window->detailsPanel()->height());
}

TEST_F(Scroller, LetterSizeSetsBothLabelsAndTheirHeight) {
  window->creditsLines().setLines("\r\na\r\nb");
  window->letterSizeBar()->setPosition(30);
  EXPECT_EQ(window->credits()->fontSize(), 30);
  EXPECT_EQ(window->slideshowCredits()->fontSize(), 30);
  // The text holds three lines (an empty one, "a" and "b"), each given its text height plus one
  // pixel, and both labels take the same total.
  const int h = (window->slideshowCredits()->textHeight("Tg") + 1) * 3;
  EXPECT_EQ(window->credits()->height(), h);
  EXPECT_EQ(window->slideshowCredits()->height(), h);
}

TEST_F(Scroller, LeavingAfterACatalogueEditRebuildsTheDetails) {
  window->credits()->setCaption("old");
  // Leaving with the catalogue marked changed clears the mark, rebuilds the credits caption away
  // from "old" and enables the tick timer.
  window->catalogue().SetIsChanged(true);
  window->onSurfaceMouseLeave();
  EXPECT_FALSE(window->catalogue().IsChanged());
  EXPECT_NE(window->credits()->caption(), "old");
  EXPECT_TRUE(window->tickTimer()->enabled());
}

TEST_F(Scroller, LeavingAfterAnEditWhenTheLastOpenFailedRaisesNothing) {
  // The load fails with one message, and the later leave with a changed catalogue must then
  // neither throw nor change the position bar's maximum.
  playback->load(Track("broken.mp3", -1));
  ASSERT_EQ(Messages().size(), 1);
  ASSERT_TRUE(Messages().front().startsWith("Can not play file!\n"));
  const int max = window->positionBar()->max();
  window->catalogue().SetIsChanged(true);
  EXPECT_NO_THROW(window->onSurfaceMouseLeave());
  EXPECT_EQ(window->positionBar()->max(), max);
}

TEST_F(Scroller, ResizeGivesTheLabelsTheScrollAreasWidth) {
  for (bool tools : {false, true}) {
    SCOPED_TRACE(tools);
    if (tools) window->onToolsClicked();
    window->resize(700, 400);
    QApplication::processEvents();
    // The window's inside, less the grid while the tool set shows.
    const int width = tools ? window->catalogueGrid()->geometry().left() : window->width();
    EXPECT_EQ(window->scrollArea()->width(), width);
    EXPECT_EQ(window->credits()->width(), width);
    EXPECT_EQ(window->slideshowCredits()->width(), width);
    EXPECT_EQ(window->credits()->left(), 0);
    // Moves to another size, so that the next round's resize to 700×400 is a real change of size.
    window->resize(600, 380);
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
