/*
 * Exposes the property catalogue's table to a table view. The model reads each row from the table
 * on every call and holds no copy. Edits copy a row, change it and post it back; an Order change
 * moves the posted row and remaps persistent indexes to match. The grid drags rows only within
 * itself, marked by its own MIME type. Whether a point may take the drop, and the move itself, are
 * left to the OnDragOver and OnDragDrop callbacks.
 */
#include "player/ui/catalogue_grid.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <algorithm>

namespace varlo::player::ui {

namespace {

template <typename T>
QVariant orNull(const std::optional<T>& v) {
  // An absent field becomes a null variant, which the view shows as an empty cell.
  return v ? QVariant(*v) : QVariant();
}

QVariant textOrNull(const std::optional<std::u16string>& v) {
  return v ? QVariant(QString::fromStdU16String(*v)) : QVariant();
}

}  // namespace

CatalogueModel::CatalogueModel(TPropertyCatalogue& catalogue, QObject* parent)
    : QAbstractTableModel(parent), catalogue_(catalogue) {}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : catalogue_.Table().Count();
}

int CatalogueModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ccCount;
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
  // The row bound is checked because the table can change behind the model.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TCatalogueRow& row = catalogue_.Table().Row(index.row());
  if (index.column() == ccChecked) {
    // The Checked column answers only its tick state and its accessible name. It shows no text.
    if (role == Qt::CheckStateRole) return row.IsChecked() ? Qt::Checked : Qt::Unchecked;
    // A screen reader names the tick box after its row: "Album, checked".
    if (role == Qt::AccessibleTextRole) return textOrNull(row.Name);
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  switch (index.column()) {
    case ccRecId:
      return orNull(row.RecId);
    case ccOrder:
      // The editor gets 0 for an absent order, so it always opens on a number.
      return role == Qt::EditRole ? QVariant(row.Order.value_or(0)) : orNull(row.Order);
    case ccName:
      return textOrNull(row.Name);
    case ccFrameID:
      return orNull(row.FrameID);
    default:
      return {};
  }
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[ccCount] = {QT_TR_NOOP("RecId"), QT_TR_NOOP("Order"),
                                               QT_TR_NOOP("Name"), QT_TR_NOOP("Checked"),
                                               QT_TR_NOOP("FrameID")};
  // The titles follow the column enum's order.
  return section >= 0 && section < ccCount ? tr(kTitles[section]) : QVariant();
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const {
  // The area below the last row takes drops too.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f =
      Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (index.column() == ccOrder || index.column() == ccName) f |= Qt::ItemIsEditable;
  if (index.column() == ccChecked) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool CatalogueModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount()) return false;
  TCatalogueTable& table = catalogue_.Table();
  const int i = index.row();
  TCatalogueRow row = table.Row(i);
  switch (index.column()) {
    case ccChecked: {
      if (role != Qt::CheckStateRole) return false;
      const bool checked = value.toInt() == Qt::Checked;
      // An unchanged state is reported as done without posting or running the callbacks.
      if (row.Checked == checked) return true;
      row.Checked = checked;
      table.Post(i, row);
      emit dataChanged(index, index, {Qt::CheckStateRole});
      if (OnNameChange) OnNameChange();
      if (OnCheckedChange) OnCheckedChange();
      return true;
    }
    case ccName: {
      if (role != Qt::EditRole) return false;
      // The name is cut to the field's width: with a width of 4, "Albums" is stored as "Albu".
      const std::u16string name = value.toString().left(kNameWidth).toStdU16String();
      if (row.Name == name) return true;
      row.Name = name;
      table.Post(i, row);
      emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
      if (OnNameChange) OnNameChange();
      return true;
    }
    case ccOrder: {
      if (role != Qt::EditRole) return false;
      bool ok = false;
      const int order = value.toInt(&ok);
      if (!ok) return false;
      if (row.Order == order) return true;
      row.Order = order;
      emit layoutAboutToBeChanged();
      // Post returns the row's new place after the table re-sorts. The layout signals bracket the
      // move so that the view keeps its selection and current row.
      const int to = table.Post(i, row);
      moveRow(i, to);
      emit layoutChanged();
      return true;
    }
    default:
      return false;
  }
}

void CatalogueModel::moveRow(int from, int to) {
  // The table's sort is stable: only the posted row moves, the rows between shift by one.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  for (const QModelIndex& p : before) {
    // Moving row 1 to 3 sends row 1 to 3 and rows 2 and 3 to 1 and 2. Moving row 3 to 1 sends rows
    // 1 and 2 to 2 and 3.
    int r = p.row();
    if (r == from)
      r = to;
    else if (from < to && r > from && r <= to)
      --r;
    else if (to < from && r >= to && r < from)
      ++r;
    after << index(r, p.column());
  }
  changePersistentIndexList(before, after);
}

QWidget* CatalogueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  // Only line editors of the Name column are limited. The Order column keeps the default editor.
  if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == ccName)
    line->setMaxLength(kNameWidth);
  return editor;
}

const char* const CatalogueGrid::kRowsMimeType = "application/x-varloplayer-catalogue-rows";

CatalogueGrid::CatalogueGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new CatalogueDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  verticalHeader()->setVisible(false);
}

int CatalogueGrid::columnNeed(int column) const {
  return std::max(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column));
}

bool CatalogueGrid::event(QEvent* e) {
  // Accepting the override hands plain keys to the grid's key handling. Ctrl, Alt and Meta chords,
  // Escape and F11 still reach the window's shortcuts.
  if (e->type() == QEvent::ShortcutOverride) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool chord = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!chord && k->key() != Qt::Key_Escape && k->key() != Qt::Key_F11) {
      e->accept();
      return true;
    }
  }
  return QTableView::event(e);
}

void CatalogueGrid::startDrag(Qt::DropActions) {
  // The callback runs first, so its owner can note the dragged rows before the drag loop starts.
  if (OnStartDrag) OnStartDrag();
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  // The payload is empty: only the format marks a drag of this grid's rows.
  mime->setData(QString::fromLatin1(kRowsMimeType), QByteArray());
  drag->setMimeData(mime);
  // Only a move is offered, whatever actions the view passes in.
  drag->exec(Qt::MoveAction);
}

void CatalogueGrid::dragEnterEvent(QDragEnterEvent* event) {
  // Only rows of this grid; files go on to the window.
  if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kRowsMimeType)))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CatalogueGrid::dragMoveEvent(QDragMoveEvent* event) {
  // Without an OnDragOver callback every point is refused.
  if (event->source() == this && OnDragOver && OnDragOver(event->position().toPoint()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CatalogueGrid::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  // The drop is accepted before the callback changes the table, so the drag ends as a move.
  event->acceptProposedAction();
  if (OnDragDrop) OnDragDrop(event->position().toPoint());
}

}  // namespace varlo::player::ui
