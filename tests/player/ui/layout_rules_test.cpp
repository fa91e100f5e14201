// The hover rule for the top and bottom bars and the tool-set switch.
#include <QEnterEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

using LayoutRules = WindowTest;

std::vector<QWidget*> ToolSet(TfrmMP3Player& w) {
  return {w.cxGrid1, w.ColorBox1, w.Image2, w.TrackBar3, w.Image4};
}

bool AllVisible(TfrmMP3Player& w, bool visible) {
  for (QWidget* c : ToolSet(w))
    if (c->isVisible() != visible) return false;
  return true;
}

TEST_F(LayoutRules, ThePointerLeavingAndEnteringTheWindowHidesAndShowsTheBars) {
  CursorInside(true);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(window->Panel1->isVisible());
  CursorInside(false);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window.get(), &leave);
  EXPECT_FALSE(window->Panel1->isVisible());
  EXPECT_FALSE(window->Panel2->isVisible());
  CursorInside(true);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(window->Panel1->isVisible());
}

TEST_F(LayoutRules, LeavingHidesBarsAndToolSetReturningShowsOnlyTheBars) {
  CursorInside(true);
  window->UpdatePanelsVisibility();
  ASSERT_TRUE(window->Panel1->isVisible());
  window->Image6Click();
  ASSERT_TRUE(AllVisible(*window, true));

  CursorInside(false);
  window->UpdatePanelsVisibility();
  EXPECT_FALSE(window->Panel1->isVisible());
  EXPECT_FALSE(window->Panel2->isVisible());
  EXPECT_TRUE(AllVisible(*window, false));
  EXPECT_TRUE(window->pnlDetails->isVisible());

  CursorInside(true);
  window->UpdatePanelsVisibility();
  EXPECT_TRUE(window->Panel1->isVisible());
  EXPECT_TRUE(window->Panel2->isVisible());
  EXPECT_TRUE(AllVisible(*window, false));
}

TEST_F(LayoutRules, MovingWithinTheWindowChangesNothing) {
  CursorInside(true);
  window->UpdatePanelsVisibility();
  window->Panel2->hide();  // a state only the rule's own change would repair
  for (QPoint p : {QPoint(1, 1), QPoint(300, 200), QPoint(0, 0)}) {
    QCursor::setPos(window->mapToGlobal(p));
    window->UpdatePanelsVisibility();
    EXPECT_TRUE(window->Panel1->isVisible());
    EXPECT_FALSE(window->Panel2->isVisible());
  }
}

TEST_F(LayoutRules, RightAndBottomEdgesAreOutside) {
  CursorInside(true);
  window->UpdatePanelsVisibility();
  QCursor::setPos(window->mapToGlobal(QPoint(window->width(), 10)));
  window->UpdatePanelsVisibility();
  EXPECT_FALSE(window->Panel1->isVisible());
  QCursor::setPos(window->mapToGlobal(QPoint(0, 0)));
  window->UpdatePanelsVisibility();
  EXPECT_TRUE(window->Panel1->isVisible());
  QCursor::setPos(window->mapToGlobal(QPoint(10, window->height())));
  window->UpdatePanelsVisibility();
  EXPECT_FALSE(window->Panel1->isVisible());
}

TEST_F(LayoutRules, Image6TwiceShowsGridFirstAndHidesItLast) {
  CursorInside(true);
  window->UpdatePanelsVisibility();
  std::vector<std::pair<QObject*, bool>> order;
  struct Spy : QObject {
    std::vector<std::pair<QObject*, bool>>* log;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
        log->emplace_back(o, e->type() == QEvent::Show);
      return false;
    }
  } spy;
  spy.log = &order;
  for (QWidget* c : ToolSet(*window)) c->installEventFilter(&spy);

  QTest::mouseClick(window->Image6, Qt::LeftButton);
  ASSERT_TRUE(AllVisible(*window, true));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front().first, window->cxGrid1);
  order.clear();
  QTest::mouseClick(window->Image6, Qt::LeftButton);
  EXPECT_TRUE(AllVisible(*window, false));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back().first, window->cxGrid1);
  EXPECT_FALSE(order.back().second);
}

TEST_F(LayoutRules, GridAndColourNamesShowWhole) {
  CursorInside(true);
  window->UpdatePanelsVisibility();
  window->Image6Click();
  QApplication::processEvents();
  TCatalogueGrid* grid = window->cxGrid1;
  const QFontMetrics fm(grid->font());
  TCatalogueModel* model = window->CatalogueModel();
  for (int r = 0; r < model->rowCount(); ++r) {
    const QString name = model->data(model->index(r, ccName), Qt::DisplayRole).toString();
    EXPECT_LE(fm.horizontalAdvance(name), grid->columnWidth(ccName)) << name.toStdString();
  }
  EXPECT_GT(grid->columnWidth(ccName), grid->columnWidth(ccChecked));
  // Nothing sticks out at the right: no sideways scrolling.
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  EXPECT_LE(grid->rowHeight(0), fm.height() + 8);
  EXPECT_GE(window->ColorBox1->width(), window->ColorBox1->sizeHint().width());
  EXPECT_GE(window->ColorBox1->width(), 83);
}

TEST_F(LayoutRules, SpeedBarFillsItsRowAfterEveryResize) {
  CursorInside(true);
  window->UpdatePanelsVisibility();
  for (bool tools : {false, true}) {
    if (tools) window->Image6Click();
    for (int width : {700, 524, 430, 1000}) {
      SCOPED_TRACE(std::to_string(width) + (tools ? " with tools" : ""));
      window->resize(width, 400);
      QApplication::processEvents();
      // As a track load does, outside any resize.
      window->FormResize();
      const QRect bar = window->TrackBar1->geometry();
      QWidget* next = tools ? static_cast<QWidget*>(window->Image4) : window->Image6;
      const int spacing = 2;
      EXPECT_EQ(bar.left(), window->Image3->geometry().right() + 1 + spacing);
      EXPECT_EQ(bar.right() + 1 + spacing, next->geometry().left());
      if (width >= 524) EXPECT_GT(bar.width(), 20);
    }
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
