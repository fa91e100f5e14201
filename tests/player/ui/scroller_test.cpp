// The scroller: the tick's step, drags, the wheel, double-click, letter size.
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class Scroller : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->TrackBar3->SetPosition(20);
    window->LoadFile(Track("s.mp3"));
    window->Time1Timer();
    ASSERT_TRUE(window->IsScroll && window->IsPlaying);
  }

  // A point of the window that no control covers.
  QPoint Background() const {
    for (int y = 0; y < window->height(); ++y)
      for (int x = 0; x < window->width(); x += 7)
        if (!window->childAt(QPoint(x, y))) return {x, y};
    ADD_FAILURE() << "no bare window point";
    return {};
  }
};

TEST_F(Scroller, StepMovesBothLabelsUpAndWrapsBelowTheTop) {
  const int outer = window->frameGeometry().height();
  const int h = window->Label1->height();
  ASSERT_GT(h, 0);
  const int cases[][2] = {{10, 9}, {0, -1}, {-h + 1, -h}, {-h, outer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    const int top2 = c[0] - window->Label2->height() + h;
    window->Label1->SetTop(c[0]);
    window->Label2->SetTop(top2);
    window->Time1Timer();
    EXPECT_EQ(window->Label1->Top(), c[1]);
    EXPECT_EQ(window->Label2->Top(), c[1] == outer ? outer : top2 - 1);
  }
}

TEST_F(Scroller, TallTextScrollsUntilItsBottomPassesTheTop) {
  window->Memo1->SetLines(QString("x\r\n").repeated(60));
  window->TrackBar3Change();
  const int h = window->Label1->height();
  ASSERT_GT(h, window->height());
  window->Label1->SetTop(-h + 1);
  window->Time1Timer();
  EXPECT_EQ(window->Label1->Top(), -h);
  window->Time1Timer();
  EXPECT_EQ(window->Label1->Top(), window->frameGeometry().height());
}

TEST_F(Scroller, NoStepWithoutScrollOrPlay) {
  for (auto [scroll, playing] : {std::pair{false, true}, std::pair{true, false}}) {
    window->IsScroll = scroll;
    window->IsPlaying = playing;
    window->Label1->SetTop(40);
    window->Time1Timer();
    EXPECT_EQ(window->Label1->Top(), 40);
  }
}

TEST_F(Scroller, LeftDragOnTheBackgroundFollowsThePointer) {
  const QPoint p = Background();
  window->Label1->SetTop(100);
  QTest::mousePress(window.get(), Qt::LeftButton, {}, p);
  EXPECT_TRUE(window->IsDown);
  EXPECT_FALSE(window->Timer1->Enabled());
  for (int dy : {5, 20, -30, 7}) {
    QTest::mouseMove(window.get(), p + QPoint(0, dy));
    EXPECT_EQ(window->Label1->Top(), 100 + dy);
    EXPECT_EQ(window->Label2->Top(), 100 + dy);
  }
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, p + QPoint(0, 7));
  EXPECT_FALSE(window->IsDown);
  EXPECT_TRUE(window->Timer1->Enabled());
}

TEST_F(Scroller, LeftDragOnTheMovingLabelFollowsThePointerToo) {
  window->Label1->SetTop(120);
  window->Label1->raise();
  QApplication::processEvents();
  const QPoint start = window->Label1->geometry().topLeft() + QPoint(30, 10);
  ASSERT_EQ(window->childAt(start), window->Label1);
  QTest::mousePress(window->Label1, Qt::LeftButton, {}, QPoint(30, 10));
  ASSERT_TRUE(window->IsDown);
  int pointerY = start.y();
  // Each move is given in the label's coordinates at that moment, as the
  // label that holds the press receives it.
  for (int step : {4, 4, 10, -25, 3}) {
    pointerY += step;
    QTest::mouseMove(window->Label1,
                     window->Label1->mapFrom(window.get(), QPoint(start.x(), pointerY)));
    EXPECT_EQ(window->Label1->Top(), 120 + pointerY - start.y());
  }
  QTest::mouseRelease(window->Label1, Qt::LeftButton);
  EXPECT_FALSE(window->IsDown);
}

struct SpeedCase {
  int speed;
  int dy;
  Qt::KeyboardModifiers keys;
  int expectedSpeed;
  bool labelsMove;
};

TEST_F(Scroller, RightDragChangesTheSpeedOnlyWithoutKeys) {
  const SpeedCase cases[] = {
      {40, -30, {}, 70, false},
      {10, 50, {}, 0, false},
      {90, -40, {}, 100, false},
      {40, -30, Qt::ShiftModifier, 40, true},
  };
  const QPoint p = Background();
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.speed * 1000 + c.dy);
    window->TrackBar1->SetPosition(c.speed);
    window->Label1->SetTop(100);
    QTest::mousePress(window.get(), Qt::RightButton, c.keys, p);
    // QTest moves carry no keys; a move with keys goes to the handler itself.
    if (c.keys == Qt::NoModifier)
      QTest::mouseMove(window.get(), p + QPoint(0, c.dy));
    else
      window->FormMouseMove(Qt::RightButton, c.keys, p + QPoint(0, c.dy));
    EXPECT_EQ(window->TrackBar1->Position(), c.expectedSpeed);
    EXPECT_EQ(window->Label1->Top(), c.labelsMove ? 100 + c.dy : 100);
    if (c.expectedSpeed != c.speed) {
      EXPECT_TRUE(window->Timer1->Enabled());
      EXPECT_EQ(window->Timer1->Interval(), 200 - 2 * c.expectedSpeed);
    }
    QTest::mouseRelease(window.get(), Qt::RightButton, c.keys, p + QPoint(0, c.dy));
  }
}

TEST_F(Scroller, MoveWithoutPressOnlyAppliesTheHoverRule) {
  window->Label1->SetTop(100);
  window->FormMouseMove(Qt::LeftButton, {}, QPoint(5, 300));
  EXPECT_EQ(window->Label1->Top(), 100);
}

TEST_F(Scroller, DoubleClickAnywherePutsTheTextAtTheTop) {
  window->AdvSmoothSlideShow1->show();
  QWidget* targets[] = {window.get(), window->Label1, window->Label2};
  for (QWidget* target : targets) {
    SCOPED_TRACE(target->metaObject()->className());
    window->Label1->SetTop(30);
    window->Label2->SetTop(5);
    window->Label1->raise();
    QApplication::processEvents();
    const QPoint at = target == window.get() ? Background() : QPoint(5, 5);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    EXPECT_EQ(window->Label1->Top(), 0);
    EXPECT_EQ(window->Label2->Top(), 0);
  }
}

TEST_F(Scroller, WheelWithTheGridHiddenDoesNothing) {
  ASSERT_TRUE(window->cxGrid1->isHidden());
  const int size = window->TrackBar3->Position();
  const int font = window->LabelPropertiesForm->FontSize();
  const QPoint overDetails = window->pnlDetails->mapToGlobal(QPoint(10, 10));
  window->FormMouseWheel(120, overDetails);
  window->FormMouseWheel(-120, window->mapToGlobal(QPoint(10, 300)));
  EXPECT_EQ(window->TrackBar3->Position(), size);
  EXPECT_EQ(window->LabelPropertiesForm->FontSize(), font);
}

TEST_F(Scroller, WheelChangesDetailsFontOverThePanelElseTheLetterSize) {
  window->Image6Click();
  ASSERT_TRUE(window->cxGrid1->isVisible());
  window->TrackBar3->SetPosition(20);
  window->LabelPropertiesForm->SetFontSize(10);
  const QPoint overDetails = window->pnlDetails->mapToGlobal(QPoint(10, 10));
  const QPoint elsewhere = window->mapToGlobal(QPoint(window->width() / 3, window->height() - 100));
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
    window->FormMouseWheel(c.delta, c.details ? overDetails : elsewhere);
    EXPECT_EQ(window->LabelPropertiesForm->FontSize(), c.font);
    EXPECT_EQ(window->LabelPropertiesFormValues->FontSize(), c.font);
    EXPECT_EQ(window->TrackBar3->Position(), c.letters);
  }
  // Through the window's own wheel event as well.
  QWheelEvent up(QPointF(10, 10), QPointF(overDetails), {}, QPoint(0, 120), Qt::NoButton, {},
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(window.get(), &up);
  EXPECT_EQ(window->LabelPropertiesForm->FontSize(), 10);
}

TEST_F(Scroller, DetailsPanelNeverBelowSeventy) {
  window->Image6Click();
  window->LabelPropertiesForm->SetFontSize(3);
  const QPoint overDetails = window->pnlDetails->mapToGlobal(QPoint(10, 10));
  for (int i = 0; i < 5; ++i) window->FormMouseWheel(-120, overDetails);
  EXPECT_GE(window->LabelPropertiesForm->FontSize(), 1);
  EXPECT_EQ(window->pnlDetails->height(), 70);
  EXPECT_EQ(window->AdvSmoothSlideShow1->width(), 70);
  window->LabelPropertiesForm->SetFontSize(40);
  window->FormMouseWheel(120, overDetails);
  const int h = window->LabelPropertiesForm->TextHeight("gT") * (window->Memo2->LineCount() + 1);
  EXPECT_EQ(window->pnlDetails->height(), std::max(70, h));
  EXPECT_EQ(window->AdvSmoothSlideShow1->width(), window->pnlDetails->height());
}

TEST_F(Scroller, LetterSizeSetsBothLabelsAndTheirHeight) {
  window->Memo1->SetLines("\r\na\r\nb");
  window->TrackBar3->SetPosition(30);
  EXPECT_EQ(window->Label1->FontSize(), 30);
  EXPECT_EQ(window->Label2->FontSize(), 30);
  const int h = (window->Label2->TextHeight("Tg") + 1) * 3;
  EXPECT_EQ(window->Label1->height(), h);
  EXPECT_EQ(window->Label2->height(), h);
}

TEST_F(Scroller, LeavingAfterACatalogueEditRebuildsTheDetails) {
  window->Label1->SetCaption("old");
  window->Catalogue().SetIsChanged(true);
  window->FormMouseLeave();
  EXPECT_FALSE(window->Catalogue().IsChanged());
  EXPECT_NE(window->Label1->Caption(), "old");
  EXPECT_TRUE(window->Timer1->Enabled());
}

TEST_F(Scroller, LeavingAfterAnEditWhenTheLastOpenFailedRaisesNothing) {
  window->LoadFile(Track("broken.mp3", -1));
  ASSERT_EQ(messages.size(), 1);
  ASSERT_TRUE(messages.front().startsWith("Can not play file!\n"));
  const int max = window->TrackBar2->Max();
  window->Catalogue().SetIsChanged(true);
  EXPECT_NO_THROW(window->FormMouseLeave());
  EXPECT_EQ(window->TrackBar2->Max(), max);
}

TEST_F(Scroller, ResizeGivesTheLabelsTheWindowWidth) {
  window->resize(700, 400);
  QApplication::processEvents();
  EXPECT_EQ(window->Label1->width(), window->frameGeometry().width());
  EXPECT_EQ(window->Label2->width(), window->frameGeometry().width());
}

}  // namespace
}  // namespace varlo::player::ui::test
