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

void PlayerWindow::setUpCatalogueGrid() {
  catalogueModel_ = new CatalogueModel(catalogue_, this);
  catalogueModel_->OnNameChange = [this] { onCatalogueNameEdited(); };
  catalogueModel_->OnCheckedChange = [this] { onCatalogueCheckToggled(); };
  catalogueGrid_->setModel(catalogueModel_);
  catalogueGrid_->setColumnHidden(ccRecId, true);
  catalogueGrid_->setColumnHidden(ccFrameID, true);
  catalogueGrid_->OnStartDrag = [this] { onCatalogueDragStart(); };
  catalogueGrid_->OnDragOver = [this](const QPoint& p) { return onCatalogueDragOver(p); };
  catalogueGrid_->OnDragDrop = [this](const QPoint& p) { onCatalogueDrop(p); };
  QHeaderView* header = catalogueGrid_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(ccName, QHeaderView::Stretch);
  // Compact rows: the text and a little air, as a list of settings shows them.
  catalogueGrid_->verticalHeader()->setMinimumSectionSize(1);
  catalogueGrid_->verticalHeader()->setDefaultSectionSize(catalogueGrid_->fontMetrics().height() +
                                                          5);
  fitCatalogueGrid();
}

void PlayerWindow::fitCatalogueGrid() {
  // The grid keeps its design width unless the names need more: the number
  // and check columns take what they need, the names the rest.
  int need =
      2 * catalogueGrid_->frameWidth() + catalogueGrid_->verticalScrollBar()->sizeHint().width();
  for (int c : {ccOrder, ccName, ccChecked}) need += catalogueGrid_->columnNeed(c);
  catalogueGrid_->setFixedWidth(std::max(kGridDesignWidth, need));
}

void PlayerWindow::refreshCatalogueGrid() {
  catalogueModel_->beginReset();
  catalogueModel_->endReset();
  fitCatalogueGrid();
  const int current = catalogue_.Table().CurrentIndex();
  if (current >= 0) catalogueGrid_->setCurrentIndex(catalogueModel_->index(current, ccName));
}

void PlayerWindow::onCatalogueCheckToggled() {
  catalogue_.CheckedPropertiesChange();
  reportCatalogueSaveProblem();
}

void PlayerWindow::onCatalogueNameEdited() {
  catalogue_.NameChange();
  if (catalogue_.IsLoading()) return;
  fitCatalogueGrid();
  isChanged_ = true;
  isScroll_ = catalogue_.IsScroll();
  isDisplayWikiImages_ = catalogue_.IsDisplayWikiImages();
}

void PlayerWindow::onCatalogueDragStart() {
  std::vector<int> rows;
  for (const QModelIndex& index : catalogueGrid_->selectionModel()->selectedRows(ccName))
    rows.push_back(index.row());
  // A drag starts on the row pressed, which may not be selected yet.
  if (rows.empty() && catalogueGrid_->currentIndex().isValid())
    rows.push_back(catalogueGrid_->currentIndex().row());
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

bool PlayerWindow::onCatalogueDragOver(const QPoint& viewportPos) {
  const int row = rowAt(*catalogueGrid_, viewportPos);
  if (row < 0) return false;
  if (catalogueGrid_->currentIndex().isValid() && row == catalogueGrid_->currentIndex().row())
    return false;
  return catalogue_.DragOver(row);
}

void PlayerWindow::onCatalogueDrop(const QPoint& viewportPos) {
  const int row = rowAt(*catalogueGrid_, viewportPos);
  catalogueModel_->beginReset();
  const bool moved = catalogue_.DragDrop(row);
  catalogueModel_->endReset();
  const int current = catalogue_.Table().CurrentIndex();
  if (current >= 0) catalogueGrid_->setCurrentIndex(catalogueModel_->index(current, ccName));
  // The drop saved the catalogue (and rebuilt the details) through the check box handler.
  if (moved) reportCatalogueSaveProblem();
}

void PlayerWindow::reportCatalogueSaveProblem() {
  const std::u16string& problem = catalogue_.SaveProblem();
  // Once per problem: every further check box would repeat it.
  if (problem.empty() || problem == lastSaveProblem_) {
    lastSaveProblem_ = problem;
    return;
  }
  lastSaveProblem_ = problem;
  showMessage(this, QString::fromStdU16String(problem));
}

void PlayerWindow::showCatalogueLoadProblem() {
  // A settings file that was no settings file is set aside like the catalogue.
  if (!settingsStorage_->LoadProblem().empty()) {
    showMessage(this, QString::fromStdString(settingsStorage_->LoadProblem()));
    settingsStorage_->ClearLoadProblem();
  }
  if (catalogue_.LoadProblem().empty()) return;
  const QString text = QString::fromStdU16String(catalogue_.LoadProblem());
  catalogue_.ClearLoadProblem();
  showMessage(this, text);
}

}  // namespace varlo::player::ui
