// The catalogue grid: a table model over the property catalogue's rows, and
// the view that edits them in place and reorders them by dragging.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "player/property_catalogue.h"

namespace varlo::player::ui {

// Columns, left to right; RecId and FrameID are hidden.
enum TCatalogueColumn : int { ccRecId = 0, ccOrder, ccName, ccChecked, ccFrameID, ccCount };

class CatalogueModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CatalogueModel(TPropertyCatalogue& catalogue, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Posts the edited row. A Name or Checked change then runs OnNameChange, a
  // Checked change also OnCheckedChange; an Order change re-sorts the rows.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The table was changed behind the model (a load, a drop).
  void beginReset() { beginResetModel(); }
  void endReset() { endResetModel(); }

  std::function<void()> OnNameChange;
  std::function<void()> OnCheckedChange;

 private:
  void moveRow(int from, int to);
  TPropertyCatalogue& catalogue_;
};

// Names are at most as long as the catalogue field holds.
class CatalogueDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};

// Points are in the view's viewport coordinates.
class CatalogueGrid : public QTableView {
  Q_OBJECT
 public:
  explicit CatalogueGrid(QWidget* parent = nullptr);

  std::function<void()> OnStartDrag;
  std::function<bool(const QPoint&)> OnDragOver;
  std::function<void(const QPoint&)> OnDragDrop;

  static const char* const kRowsMimeType;
  // The width a column needs for its cells and its title.
  int columnNeed(int column) const;

 protected:
  // Keys that move through, check or edit rows stay the grid's while it has
  // the focus, before the window's own keys.
  bool event(QEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace varlo::player::ui
