// The hover rule for the top and bottom bars and the tool-set switch.
#include <QEnterEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

using LayoutRules = WindowTest;

// The five widgets that the tools button shows and hides as one set.
std::vector<QWidget*> ToolSet(PlayerWindow& w) {
  return {w.catalogueGrid(), w.textColourBox(), w.largeLettersIcon(), w.letterSizeBar(),
          w.smallLettersIcon()};
}

// Returns true only when every tool-set widget matches `visible`, so AllVisible(w, false) means
// all five are hidden, not merely that some are hidden.
bool AllVisible(PlayerWindow& w, bool visible) {
  for (QWidget* c : ToolSet(w))
    if (c->isVisible() != visible) return false;
  return true;
}

// The same enter event object is sent twice, so a second enter after a leave must show the bars
// again rather than being ignored as already seen.
TEST_F(LayoutRules, ThePointerLeavingAndEnteringTheWindowHidesAndShowsTheBars) {
  CursorInside(true);
  // Local, scene and global positions are all (5, 5): the enter's coordinates carry no weight
  // here, only its type.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(window->topBar()->isVisible());
  CursorInside(false);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window.get(), &leave);
  EXPECT_FALSE(window->topBar()->isVisible());
  EXPECT_FALSE(window->bottomBar()->isVisible());
  CursorInside(true);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(window->topBar()->isVisible());
}

// Only CursorInside changes the bars here, with no enter event sent, so the pointer's reported
// state alone drives them.
TEST_F(LayoutRules, AWindowShownWhereThePointerIsNotHasItsBarsHidden) {
  // The design shows them, and no enter has come.
  EXPECT_FALSE(window->topBar()->isVisible());
  EXPECT_FALSE(window->bottomBar()->isVisible());
  CursorInside(true);
  EXPECT_TRUE(window->topBar()->isVisible());
}

// updatePanelsVisibility is called after each pointer change, so the rule is checked directly
// rather than through events.
TEST_F(LayoutRules, LeavingHidesBarsAndToolSetReturningShowsOnlyTheBars) {
  CursorInside(true);
  window->updatePanelsVisibility();
  ASSERT_TRUE(window->topBar()->isVisible());
  window->onToolsClicked();
  ASSERT_TRUE(AllVisible(*window, true));

  CursorInside(false);
  window->updatePanelsVisibility();
  EXPECT_FALSE(window->topBar()->isVisible());
  EXPECT_FALSE(window->bottomBar()->isVisible());
  // Leaving hides the tool set along with both bars, but the details panel stays shown.
  EXPECT_TRUE(AllVisible(*window, false));
  EXPECT_TRUE(window->detailsPanel()->isVisible());

  CursorInside(true);
  window->updatePanelsVisibility();
  EXPECT_TRUE(window->topBar()->isVisible());
  EXPECT_TRUE(window->bottomBar()->isVisible());
  // Returning brings back only the bars; the tool set stays hidden until the tools button is
  // clicked again.
  EXPECT_TRUE(AllVisible(*window, false));
}

// The rule acts only when the pointer goes from outside to inside or back, so moves within the
// window never re-show a bar that was hidden by hand.
TEST_F(LayoutRules, MovingWithinTheWindowChangesNothing) {
  CursorInside(true);
  window->updatePanelsVisibility();
  window->bottomBar()->hide();  // a state only the rule's own change would repair
  for (QPoint p : {QPoint(1, 1), QPoint(300, 200), QPoint(0, 0)}) {
    QTest::mouseMove(window.get(), p);
    window->updatePanelsVisibility();
    EXPECT_TRUE(window->topBar()->isVisible());
    EXPECT_FALSE(window->bottomBar()->isVisible());
  }
}

TEST_F(LayoutRules, EventsSayWhereThePointerIsNotAQuestionNorTheTick) {
  CursorInside(true);
  // A pointer far away that no leave announced, as a display server that
  // tells no position outside the window leaves it: nothing asks for it.
  QCursor::setPos(window->mapToGlobal(QPoint(-400, -400)));
  window->onTick();
  window->updatePanelsVisibility();
  EXPECT_TRUE(window->topBar()->isVisible());
  CursorInside(false);
  EXPECT_FALSE(window->topBar()->isVisible());
  // The reverse case: the pointer is over the window, but with no enter or CursorInside(true) the
  // tick still leaves the bars hidden.
  QCursor::setPos(window->mapToGlobal(QPoint(30, 30)));
  window->onTick();
  EXPECT_FALSE(window->topBar()->isVisible());
  CursorInside(true);
  EXPECT_TRUE(window->topBar()->isVisible());
  // A move over the window without a button held puts the pointer there even
  // when its enter went astray; a drag's moves come from anywhere.
  CursorInside(false);
  // The button that caused the move is Qt::NoButton, as for any move; `buttons` holds those kept
  // pressed, which tells a drag from a hover.
  const auto move = [&](Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(40, 40), window->mapToGlobal(QPointF(40, 40)),
                  Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &e);
  };
  // While the left button is held, the move counts as a drag, which can come from outside the
  // window, so it does not mark the pointer as inside.
  move(Qt::LeftButton);
  EXPECT_FALSE(window->topBar()->isVisible());
  move(Qt::NoButton);
  EXPECT_TRUE(window->topBar()->isVisible());
}

// Both cases open the track drop-down and then close it; the bars must survive the popup, and
// after closing they follow whether a real enter came.
TEST_F(LayoutRules, TheWindowsOwnPopupsAreNotLeavingIt) {
  const struct {
    const char* what;
    bool enterAfter;
  } cases[] = {{"closed over the window", true}, {"closed elsewhere", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CursorInside(true);
    // Two entries give the drop-down something to show; the paths need not exist for this.
    playback->add(QStringList{QStringLiteral("/nowhere/a.mp3"), QStringLiteral("/nowhere/b.mp3")});
    ASSERT_TRUE(window->topBar()->isVisible());
    window->trackListBox()->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(window->topBar()->isVisible());
    // Confirms the drop-down really opened as a popup, since the leave below is only meant to be
    // ignored while it is open.
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // The pointer moves onto the drop-down, which the window is told as a leave.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_TRUE(window->topBar()->isVisible());
    EXPECT_TRUE(window->trackListBox()->view()->isVisible());
    if (!c.enterAfter) {
      // Puts the pointer outside before closing, so that any enter which follows can only be the
      // toolkit's guess.
      QCursor::setPos(window->mapToGlobal(QPoint(-300, -300)));
      QApplication::processEvents();
    }
    window->trackListBox()->hidePopup();
    if (!c.enterAfter) {
      // The toolkit's own guess from the pointer's last place goes unheeded.
      QEnterEvent guess(QPointF(5, 5), QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)));
      QApplication::sendEvent(window.get(), &guess);
    }
    QApplication::processEvents();
    if (c.enterAfter) {
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)));
      QApplication::sendEvent(window.get(), &enter);
    }
    // Bars show after closing only when a real enter followed; in the other case the guessed enter
    // sent above must not show them.
    EXPECT_EQ(window->topBar()->isVisible(), c.enterAfter);
  }
}

// A spy records each Show and Hide of the tool-set widgets in order, so the test can tell where
// the grid falls in the sequence, not just the end state.
TEST_F(LayoutRules, Image6TwiceShowsGridFirstAndHidesItLast) {
  CursorInside(true);
  window->updatePanelsVisibility();
  std::vector<std::pair<QObject*, bool>> order;
  struct Spy : QObject {
    std::vector<std::pair<QObject*, bool>>* log;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
        log->emplace_back(o, e->type() == QEvent::Show);
      // Returning false lets every event go on to its widget, so the spy only watches.
      return false;
    }
  } spy;
  spy.log = &order;
  for (QWidget* c : ToolSet(*window)) c->installEventFilter(&spy);

  QTest::mouseClick(window->toolsButton(), Qt::LeftButton);
  ASSERT_TRUE(AllVisible(*window, true));
  ASSERT_FALSE(order.empty());
  // On showing, the grid's Show comes before that of any other tool widget.
  EXPECT_EQ(order.front().first, window->catalogueGrid());
  order.clear();
  QTest::mouseClick(window->toolsButton(), Qt::LeftButton);
  EXPECT_TRUE(AllVisible(*window, false));
  ASSERT_FALSE(order.empty());
  // On hiding, the grid's Hide is the last recorded, so it goes after the other widgets.
  EXPECT_EQ(order.back().first, window->catalogueGrid());
  EXPECT_FALSE(order.back().second);
}

TEST_F(LayoutRules, GridAndColourNamesShowWhole) {
  CursorInside(true);
  window->updatePanelsVisibility();
  window->onToolsClicked();
  QApplication::processEvents();
  CatalogueGrid* grid = window->catalogueGrid();
  const QFontMetrics fm(grid->font());
  CatalogueModel* model = window->catalogueModel();
  // Each name, measured with the grid's own font, must fit inside the name column with no eliding.
  for (int r = 0; r < model->rowCount(); ++r) {
    const QString name = model->data(model->index(r, ccName), Qt::DisplayRole).toString();
    EXPECT_LE(fm.horizontalAdvance(name), grid->columnWidth(ccName)) << name.toStdString();
  }
  EXPECT_GT(grid->columnWidth(ccName), grid->columnWidth(ccChecked));
  // Nothing sticks out at the right: no sideways scrolling.
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  // Rows are kept tight: at most 8 pixels taller than the font's line height.
  EXPECT_LE(grid->rowHeight(0), fm.height() + 8);
  EXPECT_GE(window->textColourBox()->width(), window->textColourBox()->sizeHint().width());
  // The colour box must be no narrower than its own size hint, and no narrower than 83 pixels.
  EXPECT_GE(window->textColourBox()->width(), 83);
}

TEST_F(LayoutRules, SpeedBarFillsItsRowAfterEveryResize) {
  CursorInside(true);
  window->updatePanelsVisibility();
  // Tools are hidden on the first pass and shown on the second; onToolsClicked runs only once, so
  // the second pass keeps them shown across all widths.
  for (bool tools : {false, true}) {
    if (tools) window->onToolsClicked();
    for (int width : {700, 524, 430, 1000}) {
      SCOPED_TRACE(std::to_string(width) + (tools ? " with tools" : ""));
      window->resize(width, 400);
      QApplication::processEvents();
      // As a track load does, outside any resize.
      window->onResize();
      const QRect bar = window->speedBar()->geometry();
      // The speed bar's right-hand neighbour is the small-letters icon when tools show, otherwise
      // the tools button; the cast gives both branches of ?: one type.
      QWidget* next =
          tools ? static_cast<QWidget*>(window->smallLettersIcon()) : window->toolsButton();
      const int spacing = 2;
      // QRect::right() is left + width − 1, hence the +1: an open button over x 0..29 has right()
      // 29, so the bar must start at 29 + 1 + 2 = 32.
      EXPECT_EQ(bar.left(), window->openButton()->geometry().right() + 1 + spacing);
      EXPECT_EQ(bar.right() + 1 + spacing, next->geometry().left());
      // At 430 only the adjacency is checked; the bar may shrink to 20 pixels or less there.
      if (width >= 524) {
        EXPECT_GT(bar.width(), 20);
      }
    }
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
