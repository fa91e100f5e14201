// The window for a screen reader and the keyboard alone: every control named,
// the position bar read as a time, the lists' rows, Tab through every control
// in reading order with the focus shown, F1's list of keys, and a position bar
// that stays wide enough to drag. What the roll tells assistive tools while it
// scrolls is heard only with an accessibility bus: tests/shell/on_atspi.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QTest>
#include <QTreeWidget>

#include "player/ui/track_list_view.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

QAccessibleInterface* Accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

class ScreenReader : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->activateWindow();
    QApplication::processEvents();
  }

  // Tab from where the focus is; the widget that has it then.
  QWidget* Tab(bool back = false) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(at, back ? Qt::Key_Backtab : Qt::Key_Tab);
    return QApplication::focusWidget();
  }

  // The controls in reading order, the tool set's among them when shown.
  std::vector<QWidget*> ReadingOrder(bool tools) const {
    PlayerWindow* w = window.get();
    TransportButtons* t = w->transportButtons();
    std::vector<QWidget*> order = {w->trackListBox(), w->openButton(), w->speedBar()};
    if (tools) order.insert(order.end(), {w->letterSizeBar(), w->textColourBox()});
    order.insert(order.end(), {w->toolsButton(), w->aboutButton()});
    if (tools) order.push_back(w->catalogueGrid());
    order.insert(order.end(),
                 {w->autoContinueButton(), w->positionBar(), w->timeReadout(), w->volumeBar(),
                  t->button(btPlay), t->button(btPause), t->button(btStop), t->button(btNext),
                  t->button(btPrev), t->button(btStep), t->button(btBack), t->button(btEject),
                  w->repeatButton(), w->shuffleButton()});
    return order;
  }
};

TEST_F(ScreenReader, EveryControlHasARoleAndAName) {
  CursorInside(true);
  window->onToolsClicked();
  ASSERT_TRUE(window->catalogueGrid()->isVisible());
  struct Case {
    QWidget* control;
    QAccessible::Role role;
  };
  PlayerWindow* w = window.get();
  const Case cases[] = {
      {w, QAccessible::Window},
      {w->trackListBox(), QAccessible::ComboBox},
      {w->openButton(), QAccessible::Button},
      {w->speedBar(), QAccessible::Slider},
      {w->letterSizeBar(), QAccessible::Slider},
      {w->textColourBox(), QAccessible::ComboBox},
      {w->toolsButton(), QAccessible::Button},
      {w->aboutButton(), QAccessible::Button},
      {w->credits(), QAccessible::StaticText},
      {w->detailsValues(), QAccessible::StaticText},
      {w->catalogueGrid(), QAccessible::Table},
      {w->autoContinueButton(), QAccessible::Button},
      {w->positionBar(), QAccessible::Slider},
      {w->timeReadout(), QAccessible::Button},
      {w->volumeBar(), QAccessible::Slider},
      {w->transportButtons()->button(btStop), QAccessible::Button},
      {w->repeatButton(), QAccessible::CheckBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->metaObject()->className());
    QAccessibleInterface* a = Accessible(c.control);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
  }
  // Whatever else shows and can take the focus or be pressed has a name too.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (!child->isVisible() || child->window() != window.get()) continue;
    const bool control = child->focusPolicy() & Qt::TabFocus || qobject_cast<ImageButton*>(child);
    if (!control) continue;
    SCOPED_TRACE(child->metaObject()->className());
    EXPECT_FALSE(Accessible(child)->text(QAccessible::Name).isEmpty());
  }
  EXPECT_EQ(Accessible(w->openButton())->actionInterface()->actionNames().value(0),
            QAccessibleActionInterface::pressAction());
}

TEST_F(ScreenReader, ThePositionBarReadsAsTheTime) {
  const QString song = Track("song.mp3", 225000);
  window->onFilesDropped({song});
  window->seekBy(83000);
  QAccessibleInterface* bar = Accessible(window->positionBar());
  EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("1:23 of 3:45"));
  ASSERT_NE(bar->textInterface(), nullptr);
  EXPECT_EQ(bar->textInterface()->text(0, -1), QStringLiteral("1:23 of 3:45"));
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 83000);
  EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 225000);
  // A tool that sets the value seeks, as the user's move does.
  bar->valueInterface()->setCurrentValue(120000);
  EXPECT_EQ(device->Position(), 120000);
  EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("2:00 of 3:45"));
  window->volumeBar()->setPosition(800);
  EXPECT_EQ(Accessible(window->volumeBar())->text(QAccessible::Value), QStringLiteral("80 %"));
}

TEST_F(ScreenReader, TheListsExposeTheirRows) {
  const QString a = Track("Alpha.mp3"), b = Track("Beta.mp3"), c = Track("Gamma.mp3");
  window->onFilesDropped({a, b, c});
  playback->toggleQueued({2});
  QAccessibleInterface* list = Accessible(window->trackListBox()->view());
  ASSERT_NE(list->tableInterface(), nullptr);
  ASSERT_EQ(list->tableInterface()->rowCount(), 3);
  EXPECT_TRUE(list->tableInterface()->cellAt(0, 0)->text(QAccessible::Name).startsWith("Alpha"));
  EXPECT_EQ(list->tableInterface()->cellAt(2, 0)->text(QAccessible::Name),
            QStringLiteral("Gamma, queued 1"));
  // The drop-down itself leads to them.
  QAccessibleInterface* box = Accessible(window->trackListBox());
  bool leads = false;
  for (int i = 0; i < box->childCount(); ++i) leads |= box->child(i)->object() == list->object();
  EXPECT_TRUE(leads);

  window->jumpToTrack();
  ASSERT_NE(window->jumpDialog(), nullptr);
  QAccessibleInterface* jump = Accessible(window->jumpDialog()->list());
  EXPECT_EQ(jump->text(QAccessible::Name), QStringLiteral("Tracks"));
  EXPECT_EQ(jump->tableInterface()->rowCount(), 3);
  EXPECT_TRUE(jump->tableInterface()->cellAt(1, 0)->text(QAccessible::Name).startsWith("Beta"));
  window->jumpDialog()->close();

  // Each row of the grid: its name, and a tick box named after it.
  QAccessibleInterface* grid = Accessible(window->catalogueGrid());
  ASSERT_NE(grid->tableInterface(), nullptr);
  const TCatalogueTable& rows = window->catalogue().Table();
  ASSERT_EQ(grid->tableInterface()->rowCount(), rows.Count());
  ASSERT_GT(rows.Count(), 0);
  for (int r = 0; r < rows.Count(); ++r) {
    const QString name = QString::fromStdU16String(rows.Row(r).Name.value_or(u""));
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(grid->tableInterface()->cellAt(r, ccName)->text(QAccessible::Name), name);
    QAccessibleInterface* tick = grid->tableInterface()->cellAt(r, ccChecked);
    EXPECT_EQ(tick->text(QAccessible::Name), name);
    EXPECT_TRUE(tick->state().checkable);
    EXPECT_EQ(bool(tick->state().checked), rows.Row(r).IsChecked());
  }
}

TEST_F(ScreenReader, TabGoesThroughEveryControlInReadingOrder) {
  // The pointer is away: the bars are hidden until the keyboard goes there.
  CursorInside(false);
  ASSERT_TRUE(window->topBar()->isHidden());
  window->setFocus();
  QApplication::processEvents();
  for (bool tools : {false, true}) {
    SCOPED_TRACE(tools ? "with the tools" : "without the tools");
    if (tools) QTest::keyClick(window.get(), Qt::Key_F11);
    const std::vector<QWidget*> order = ReadingOrder(tools);
    window->setFocus();
    std::vector<QWidget*> went;
    for (std::size_t i = 0; i < order.size(); ++i) went.push_back(Tab());
    EXPECT_EQ(went, order);
    EXPECT_TRUE(window->topBar()->isVisible());
    EXPECT_TRUE(window->bottomBar()->isVisible());
    // On round through the window itself, where its own keys work; and back.
    EXPECT_EQ(Tab(), window.get());
    EXPECT_EQ(Tab(), order.front());
    EXPECT_EQ(Tab(true), window.get());
    EXPECT_EQ(Tab(true), order.back());
  }
  // The ring shows where the focus is, over the control.
  auto* ring = window->findChild<QWidget*>(QStringLiteral("focusRing"));
  ASSERT_NE(ring, nullptr);
  for (QWidget* control : {static_cast<QWidget*>(window->positionBar()),
                           static_cast<QWidget*>(window->openButton())}) {
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), QRect(control->mapTo(window.get(), QPoint()), control->size()));
  }
  // A click puts the focus without the ring.
  window->trackListBox()->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(ring->isVisible());
}

TEST_F(ScreenReader, AFocusedControlTakesItsOwnKeys) {
  CursorInside(true);
  const QString song = Track("song.mp3", 180000);
  window->onFilesDropped({song});
  ASSERT_EQ(device->Mode(), platform::mpPlaying);
  // Space presses the focused button, not play and pause.
  window->transportButtons()->button(btStop)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(device->Mode(), platform::mpStopped);
  // Enter on a focused picture presses it.
  const bool tools = window->catalogueGrid()->isVisible();
  window->toolsButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_NE(window->catalogueGrid()->isVisible(), tools);
  // The arrows move the focused volume bar, and do not seek.
  window->volumeBar()->setPosition(500);
  window->volumeBar()->setFocus(Qt::TabFocusReason);
  const std::int64_t at = device->Position();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_GT(window->volumeBar()->position(), 500);
  EXPECT_EQ(device->Position(), at);
  // On the window itself the keys are the window's again.
  window->setFocus();
  QTest::keyClick(window.get(), Qt::Key_Space);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
}

TEST_F(ScreenReader, F1ListsEveryKeyTheWindowHandles) {
  QTest::keyClick(window.get(), Qt::Key_F1);
  ASSERT_TRUE(WaitUntil([&] { return window->keysBox() && window->keysBox()->isVisible(); }));
  auto* table = window->keysBox()->findChild<QTreeWidget*>(QStringLiteral("keysTable"));
  ASSERT_NE(table, nullptr);
  QStringList keys;
  for (int i = 0; i < table->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = table->topLevelItem(i);
    EXPECT_FALSE(row->text(1).isEmpty()) << row->text(0);
    keys << row->text(0).split(QStringLiteral(", "));
  }
  // Every key of the window's own, as its actions hold them.
  for (QAction* a : window->actions())
    for (const QKeySequence& k : a->shortcuts()) {
      EXPECT_TRUE(keys.contains(k.toString(QKeySequence::NativeText))) << k.toString();
    }
  for (const char* key : {"R", "S", "[", "]", "F1", "F11", "Space", "Ctrl+O", "Esc", "Delete"})
    EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
  // F1 again brings the same list forward.
  QDialog* box = window->keysBox();
  QTest::keyClick(window.get(), Qt::Key_F1);
  EXPECT_EQ(window->keysBox(), box);
}

TEST_F(ScreenReader, ThePositionBarKeepsRoomToDragAtTheSmallestSize) {
  CursorInside(true);
  // A long track: the readout beside the bar is at its widest.
  window->onFilesDropped({Track("long.mp3", 2 * 3600 * 1000)});
  for (bool tools : {false, true}) {
    SCOPED_TRACE(tools ? "with the tools" : "without the tools");
    if (tools) window->onToolsClicked();
    window->resize(1, 1);
    QApplication::processEvents();
    window->layout()->activate();
    EXPECT_GE(window->positionBar()->width(), PlayerWindow::kPositionBarMinWidth);
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
