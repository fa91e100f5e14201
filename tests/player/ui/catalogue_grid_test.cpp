// The catalogue grid on the window: check boxes, names, in-place order,
// drag-and-drop, and the catalogue file's Messages().
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

#include "player/catalogue_file.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Fixture over the window's catalogue that finds rows by name. A row without an Order reads as
// -99, so a missing order shows up as a plain failed comparison.
class CatalogueGrid : public WindowTest {
 protected:
  TCatalogueTable& Table() { return window->catalogue().Table(); }
  CatalogueModel& Model() { return *window->catalogueModel(); }
  int Row(const std::u16string& name) { return Table().FindByName(name); }
  int OrderOf(const std::u16string& name) { return Table().Row(Row(name)).Order.value_or(-99); }
  QModelIndex Cell(int row, int column) { return Model().index(row, column); }
  // The catalogue file lives in the fixture's temporary folder. Tests check whether it exists to
  // tell whether an edit was saved.
  QString CatalogueFile() const { return QString::fromStdString(dir.File("VarloPlayer.dat")); }

  // A point inside the row's Name cell, in the grid's viewport.
  QPoint PointOf(int row) {
    // The grid is shown and pending events are run first, because visualRect gives an empty
    // rectangle for a hidden view. scrollTo then brings the row into the viewport so the point
    // lands on it.
    window->catalogueGrid()->show();
    QApplication::processEvents();
    window->catalogueGrid()->scrollTo(Cell(row, ccName));
    return window->catalogueGrid()->visualRect(Cell(row, ccName)).center();
  }

  // Orders numbered 0, 1, 2, ... in table order, as a loaded catalogue has them.
  void Renumber() {
    // Renumber changes every Order at once, so it is wrapped in a model reset to make the grid
    // read all rows again.
    Model().beginReset();
    window->catalogue().Renumber();
    Model().endReset();
  }

  // Drags the row named from onto the row named to, as the grid's events do.
  bool Drag(const std::u16string& from, const std::u16string& to) {
    const int source = Row(from);
    window->catalogueGrid()->setCurrentIndex(Cell(source, ccName));
    // The drag starts from the current row, which is why setCurrentIndex must come first.
    window->onCatalogueDragStart();
    const QPoint target = PointOf(Row(to));
    // As with real events, the drop runs only when the drag-over accepted the target. The result
    // tells the test whether it did.
    const bool accepted = window->onCatalogueDragOver(target);
    if (accepted) window->onCatalogueDrop(target);
    return accepted;
  }
};

// Column titles are checked in column index order, from ccRecId to ccFrameID. Name is editable,
// FrameID is not, and Checked carries a check box.
TEST_F(CatalogueGrid, ShowsTheColumnsWithRecIdAndFrameIdHidden) {
  EXPECT_EQ(Model().rowCount(), Table().Count());
  const char* titles[] = {"RecId", "Order", "Name", "Checked", "FrameID"};
  for (int c = 0; c < ccCount; ++c)
    EXPECT_EQ(Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
  EXPECT_TRUE(window->catalogueGrid()->isColumnHidden(ccRecId));
  EXPECT_TRUE(window->catalogueGrid()->isColumnHidden(ccFrameID));
  EXPECT_FALSE(window->catalogueGrid()->isColumnHidden(ccName));
  const int title = Row(u"Title");
  EXPECT_EQ(Model().data(Cell(title, ccName), Qt::DisplayRole).toString(), "Title");
  EXPECT_EQ(Model().data(Cell(title, ccChecked), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(Model().flags(Cell(title, ccChecked)) & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(Model().flags(Cell(title, ccName)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model().flags(Cell(title, ccFrameID)) & Qt::ItemIsEditable);
}

TEST_F(CatalogueGrid, CheckBoxSavesAtOnceAndRebuildsTheDetailsWhilePlaying) {
  const QString track = Track("s.mp3");
  playback->load(track);
  ASSERT_TRUE((playback->state() == Playback::Playing));
  // The file must not exist before the click, so its appearance afterwards proves the check box
  // saved at once.
  ASSERT_FALSE(QFileInfo::exists(CatalogueFile()));
  // shown joins the two captions, so FilePath may appear in either the scrolling credits or the
  // details names.
  auto shown = [this] { return window->credits()->caption() + window->detailsNames()->caption(); };
  ASSERT_FALSE(shown().contains("FilePath"));

  ASSERT_TRUE(Model().setData(Cell(Row(u"FilePath"), ccChecked), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(window->isChanged());
  EXPECT_TRUE(shown().contains("FilePath"));
  ASSERT_TRUE(QFileInfo::exists(CatalogueFile()));
  const auto saved = ReadCatalogueFile(CatalogueFile().toStdString());
  bool found = false;
  for (const auto& r : saved.Rows)
    if (r.Name == std::u16string(u"FilePath")) found = r.IsChecked();
  EXPECT_TRUE(found);
  EXPECT_TRUE(Messages().isEmpty());
}

// The second case types 25 letters and only the first 20 are kept. The third case shows that an
// empty name is stored as typed.
TEST_F(CatalogueGrid, RenameKeepsAtMostTwentyCharactersAndReadsTheOptions) {
  struct Case {
    std::u16string from;
    QString typed;
    std::u16string stored;
  } cases[] = {
      {u"Album", "Disc", u"Disc"},
      {u"Title", "abcdefghijklmnopqrstuvwxy", u"abcdefghijklmnopqrst"},
      {u"Mood", "", u""},
  };
  for (const Case& c : cases) {
    const int row = Row(c.from);
    ASSERT_GE(row, 0);
    // isChanged is cleared before each edit so that each rename is seen to set it on its own.
    window->setIsChanged(false);
    ASSERT_TRUE(Model().setData(Cell(row, ccName), c.typed, Qt::EditRole));
    EXPECT_TRUE(Table().Row(row).Name == c.stored);
    EXPECT_TRUE(window->isChanged());
  }
  // The catalogue is kept whole, and saves and reads back.
  ASSERT_TRUE(window->catalogue().SaveCatalogue());
  EXPECT_EQ(ReadCatalogueFile(CatalogueFile().toStdString()).Rows.size(),
            static_cast<size_t>(Table().Count()));
}

TEST_F(CatalogueGrid, RenamingScrollTextTurnsScrollingOffAtOnce) {
  // Unchecking and then checking ScrollText leaves scrolling on, whatever its state at the start.
  for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked})
    ASSERT_TRUE(Model().setData(Cell(Row(u"ScrollText"), ccChecked), state, Qt::CheckStateRole));
  ASSERT_TRUE(window->isScroll());
  ASSERT_TRUE(Model().setData(Cell(Row(u"ScrollText"), ccName), "scrolltext", Qt::EditRole));
  // A rename that only changes letter case keeps scrolling on, and the row is then found under the
  // new spelling. A different name turns scrolling off.
  EXPECT_TRUE(window->isScroll());
  ASSERT_TRUE(Model().setData(Cell(Row(u"scrolltext"), ccName), "Scroll", Qt::EditRole));
  EXPECT_FALSE(window->isScroll());
}

TEST_F(CatalogueGrid, TypedOrderResortsTheRows) {
  Renumber();
  const int title = Row(u"Title");
  // After Renumber the orders run from 0 upward, so -5 is the lowest and the row sorts to the top.
  ASSERT_TRUE(Model().setData(Cell(title, ccOrder), -5, Qt::EditRole));
  EXPECT_EQ(Row(u"Title"), 0);
  EXPECT_EQ(Model().data(Cell(0, ccName), Qt::DisplayRole).toString(), "Title");
  EXPECT_EQ(Model().data(Cell(0, ccOrder), Qt::DisplayRole).toInt(), -5);
}

TEST_F(CatalogueGrid, DragUpAndDownGiveTheOrders) {
  Renumber();
  // Rows 2 to 6 by name, to watch them move.
  std::vector<std::u16string> names;
  // Renumber gave the first seven rows Orders 0 to 6 in table order, and they are remembered by
  // name because their positions change.
  for (int i = 0; i < 7; ++i) names.push_back(*Table().Row(i).Name);

  // Up: row 5 dropped on row 2 takes Order 2; rows 2..4 move down by one.
  ASSERT_TRUE(Drag(names[5], names[2]));
  EXPECT_EQ(OrderOf(names[5]), 2);
  EXPECT_EQ(OrderOf(names[2]), 3);
  EXPECT_EQ(OrderOf(names[4]), 5);
  // Row 6 lies outside the moved range, so its order stays 6.
  EXPECT_EQ(OrderOf(names[6]), 6);
  EXPECT_EQ(Model().data(Cell(2, ccName), Qt::DisplayRole).toString().toStdU16String(), names[5]);

  // Down: row now at 3 (names[2]) dropped on Order 5 takes it; rows between move up.
  ASSERT_TRUE(Drag(names[2], names[4]));
  EXPECT_EQ(OrderOf(names[2]), 5);
  // names[3] goes from 4 to 3 and names[4] from 5 to 4, while names[5], above the range, keeps 2.
  EXPECT_EQ(OrderOf(names[3]), 3);
  EXPECT_EQ(OrderOf(names[4]), 4);
  EXPECT_EQ(OrderOf(names[5]), 2);
  // The current index follows the moved row, so the selection stays on it after the drop.
  EXPECT_EQ(window->catalogueGrid()->currentIndex().row(), Row(names[2]));
  // A drop saves the catalogue, as a check box does.
  EXPECT_TRUE(QFileInfo::exists(CatalogueFile()));
}

TEST_F(CatalogueGrid, DropOnItselfOrOutsideAnyRowChangesNothing) {
  Renumber();
  const std::vector<TCatalogueRow> before = Table().Rows();
  const int title = Row(u"Title");
  window->catalogueGrid()->setCurrentIndex(Cell(title, ccName));
  window->onCatalogueDragStart();
  // A drag over the source row itself is rejected.
  EXPECT_FALSE(window->onCatalogueDragOver(PointOf(title)));
  const QPoint below(5, window->catalogueGrid()->viewport()->height() + 50);
  for (QPoint outside : {below, QPoint(-5, 5)}) {
    EXPECT_FALSE(window->onCatalogueDragOver(outside));
    // The drop is called even though the drag-over refused, to show it changes nothing on its own.
    window->onCatalogueDrop(outside);
  }
  EXPECT_TRUE(Table().Rows() == before);
  // No catalogue file means nothing was saved.
  EXPECT_FALSE(QFileInfo::exists(CatalogueFile()));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(CatalogueGrid, SaveProblemIsShownOnceNotAtEveryCheckBox) {
  // A folder where the file should be: no save can replace it.
  ASSERT_TRUE(QDir().mkpath(CatalogueFile()));
  for (const char16_t* name : {u"FilePath", u"Band"})
    Model().setData(Cell(Row(name), ccChecked), Qt::Checked, Qt::CheckStateRole);
  // Two failing saves give a single message.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Table().Row(Row(u"Band")).IsChecked());  // the edit is kept in memory
}

class CatalogueLoad : public WindowTest {
 protected:
  // SetUp is left empty so a test can place files in the folder before Start builds the window
  // with the base SetUp.
  void SetUp() override {}
  void Start() { WindowTest::SetUp(); }
};

TEST_F(CatalogueLoad, AnUnreadableCatalogueIsReportedOnceAtStart) {
  varlo::test::WriteFileBytes(dir.File("VarloPlayer.dat"),
                              varlo::test::BytesOf(std::string(40, '\xff')));
  Start();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("VarloPlayer.dat")) << Messages()[0];
  // After the report LoadProblem is empty, so the problem is not shown again. The table still has
  // rows, and the model's row count matches them.
  EXPECT_TRUE(window->catalogue().LoadProblem().empty());
  EXPECT_EQ(window->catalogueModel()->rowCount(), window->catalogue().Table().Count());
  EXPECT_GT(window->catalogue().Table().Count(), 0);
}

}  // namespace
}  // namespace varlo::player::ui::test
