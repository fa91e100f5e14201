// The catalogue grid on the window: check boxes, names, drag-and-drop order,
// and the messages about the catalogue file.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

#include "player/ui/catalogue_grid.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

void TfrmMP3Player::setUpCatalogueGrid() {
  catalogueModel_ = new TCatalogueModel(catalogue_, this);
  catalogueModel_->OnNameChange = [this] { dxMemData1NameChange(); };
  catalogueModel_->OnCheckedChange = [this] { cxGrid1DBTableView1CheckedPropertiesChange(); };
  cxGrid1->setModel(catalogueModel_);
  cxGrid1->setColumnHidden(ccRecId, true);
  cxGrid1->setColumnHidden(ccFrameID, true);
  cxGrid1->OnStartDrag = [this] { cxGrid1DBTableView1StartDrag(); };
  cxGrid1->OnDragOver = [this](const QPoint& p) { return cxGrid1DBTableView1DragOver(p); };
  cxGrid1->OnDragDrop = [this](const QPoint& p) { cxGrid1DBTableView1DragDrop(p); };
  QHeaderView* header = cxGrid1->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(ccName, QHeaderView::Stretch);
  // Compact rows: the text and a little air, as a list of settings shows them.
  cxGrid1->verticalHeader()->setMinimumSectionSize(1);
  cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 5);
  FitCatalogueGrid();
}

void TfrmMP3Player::FitCatalogueGrid() {
  // The grid keeps its design width unless the names need more: the number
  // and check columns take what they need, the names the rest.
  int need = 2 * cxGrid1->frameWidth() + cxGrid1->verticalScrollBar()->sizeHint().width();
  for (int c : {ccOrder, ccName, ccChecked})
    need += cxGrid1->ColumnNeed(c);
  cxGrid1->setFixedWidth(std::max(kGridDesignWidth, need));
}

void TfrmMP3Player::RefreshCatalogueGrid() {
  catalogueModel_->BeginReset();
  catalogueModel_->EndReset();
  FitCatalogueGrid();
  const int current = catalogue_.Table().CurrentIndex();
  if (current >= 0) cxGrid1->setCurrentIndex(catalogueModel_->index(current, ccName));
}

void TfrmMP3Player::cxGrid1DBTableView1CheckedPropertiesChange() {
  catalogue_.CheckedPropertiesChange();
  ReportCatalogueSaveProblem();
}

void TfrmMP3Player::dxMemData1NameChange() {
  catalogue_.NameChange();
  if (catalogue_.IsLoading()) return;
  FitCatalogueGrid();
  IsChanged = true;
  IsScroll = catalogue_.IsScroll();
  IsDisplayWikiImages = catalogue_.IsDisplayWikiImages();
}

void TfrmMP3Player::cxGrid1DBTableView1StartDrag() {
  std::vector<int> rows;
  for (const QModelIndex& index : cxGrid1->selectionModel()->selectedRows(ccName))
    rows.push_back(index.row());
  // A drag starts on the row pressed, which may not be selected yet.
  if (rows.empty() && cxGrid1->currentIndex().isValid())
    rows.push_back(cxGrid1->currentIndex().row());
  catalogue_.StartDrag(rows);
}

namespace {

// The row of the data cell under a point, -1 when there is none in sight.
int rowAt(const QTableView& grid, const QPoint& viewportPos) {
  if (!grid.viewport()->rect().contains(viewportPos)) return -1;
  const QModelIndex index = grid.indexAt(viewportPos);
  return index.isValid() ? index.row() : -1;
}

}  // namespace

bool TfrmMP3Player::cxGrid1DBTableView1DragOver(const QPoint& viewportPos) {
  const int row = rowAt(*cxGrid1, viewportPos);
  if (row < 0) return false;
  if (cxGrid1->currentIndex().isValid() && row == cxGrid1->currentIndex().row()) return false;
  return catalogue_.DragOver(row);
}

void TfrmMP3Player::cxGrid1DBTableView1DragDrop(const QPoint& viewportPos) {
  const int row = rowAt(*cxGrid1, viewportPos);
  catalogueModel_->BeginReset();
  const bool moved = catalogue_.DragDrop(row);
  catalogueModel_->EndReset();
  const int current = catalogue_.Table().CurrentIndex();
  if (current >= 0) cxGrid1->setCurrentIndex(catalogueModel_->index(current, ccName));
  // The drop saved the catalogue (and rebuilt the details) through the check box handler.
  if (moved) ReportCatalogueSaveProblem();
}

void TfrmMP3Player::ReportCatalogueSaveProblem() {
  const std::u16string& problem = catalogue_.SaveProblem();
  // Once per problem: every further check box would repeat it.
  if (problem.empty() || problem == lastSaveProblem_) {
    lastSaveProblem_ = problem;
    return;
  }
  lastSaveProblem_ = problem;
  ShowMessage(this, QString::fromStdU16String(problem));
}

void TfrmMP3Player::ShowCatalogueLoadProblem() {
  if (catalogue_.LoadProblem().empty()) return;
  const QString text = QString::fromStdU16String(catalogue_.LoadProblem());
  catalogue_.ClearLoadProblem();
  ShowMessage(this, text);
}

}  // namespace varlo::player::ui
