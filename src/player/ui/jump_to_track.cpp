/*
 * A filtered view of the track list for finding and editing entries. A TrackSearchModel maps the
 * rows shown to the list's indices (listIndex) and back (rowOf), and each action on the chosen
 * entries goes through that mapping to Playback. Typing sets the query and makes the first match
 * current. The one event filter on both the field and the list routes the keys, so the field keeps
 * the focus while the arrows move the list's current row.
 */
#include "player/ui/jump_to_track.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "player/playback.h"
#include "player/track_search_model.h"
#include "player/ui/track_list_view.h"

namespace varlo::player::ui {

JumpToTrack::JumpToTrack(Playback* playback, QWidget* parent)
    : QDialog(parent), playback_(playback) {
  setWindowTitle(tr("Jump to track"));
  setObjectName(QStringLiteral("jumpToTrack"));
  auto* layout = new QVBoxLayout(this);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(tr("Title, artist, album or file name"));
  search_->setClearButtonEnabled(true);
  model_ = new TrackSearchModel(playback, this);
  list_ = new TrackListView(playback->tracks(), this);
  list_->setModel(model_);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Entries move by a drag, in the list itself.
  list_->setDragDropMode(QAbstractItemView::DragDrop);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setDragDropOverwriteMode(false);
  list_->setDropIndicatorShown(true);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  search_->setAccessibleName(tr("Search"));
  list_->setAccessibleName(tr("Tracks"));
  layout->addWidget(search_);
  layout->addWidget(list_, 1);
  resize(520, 420);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_->setQuery(text);
    // After each change of the query the first match becomes current, so Enter plays it; with no
    // match the current index is not set here.
    if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0, 0));
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] { playChosen(); });
  connect(list_, &QAbstractItemView::activated, this, [this] { playChosen(); });
  connect(list_, &TrackListView::deleteRequested, this, [this] { removeChosen(); });
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { showMenu(list_->viewport()->mapToGlobal(at)); });
  // Up and Down in the field walk the list; the field keeps the keyboard.
  search_->installEventFilter(this);
  list_->installEventFilter(this);
  // The entry playing is where the list opens.
  const int row = model_->rowOf(playback->current());
  if (row >= 0) {
    list_->setCurrentIndex(model_->index(row, 0));
    list_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
  }
  search_->setFocus();
}

std::vector<int> JumpToTrack::chosen() const {
  std::vector<int> out;
  // By the selection's ranges: selectedRows() looks each row up in all of
  // them, which a thousand rows chosen here and there make slow.
  for (const QItemSelectionRange& range : list_->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      out.push_back(model_->listIndex(row));
  // With nothing selected, the current row stands in, so Delete or Q acts on the entry the field's
  // arrows reached.
  if (out.empty() && list_->currentIndex().isValid())
    out.push_back(model_->listIndex(list_->currentIndex().row()));
  // Sorted ascending with each index once, in case two ranges cover a row: ranges 2..4 and 3..5
  // give 2,3,4,3,4,5, then 2,3,4,5.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void JumpToTrack::playChosen() {
  // With no current row, row 0 is asked for; an index below zero, as for an empty result, plays
  // nothing and keeps the dialog open.
  int entry = list_->currentIndex().isValid() ? model_->listIndex(list_->currentIndex().row())
                                              : model_->listIndex(0);
  if (entry < 0) return;
  // The list goes on from the entry chosen.
  playback_->playEntry(entry);
  accept();
}

void JumpToTrack::removeChosen() {
  const std::vector<int> entries = chosen();
  if (entries.empty()) return;
  // The row is taken before the removal so that the current row can return to the same place,
  // clamped to the last row: removing row 5 of 6 leaves 5 rows and makes row 4 current.
  const int row = list_->currentIndex().row();
  playback_->remove(entries);
  if (model_->rowCount() > 0)
    list_->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
}

void JumpToTrack::queueChosen() { playback_->toggleQueued(chosen()); }

void JumpToTrack::moveChosen(int step) {
  const int row = list_->currentIndex().row();
  const int from = model_->listIndex(row);
  // Past the neighbour the search shows, in the list.
  const int to = model_->listIndex(row + step);
  // A negative index at either end stops the move.
  if (from < 0 || to < 0) return;
  playback_->move(from, to);
  // The current row follows the moved entry to wherever rowOf now shows list index `to`.
  const int now = model_->rowOf(to);
  if (now >= 0) list_->setCurrentIndex(model_->index(now, 0));
}

void JumpToTrack::showMenu(const QPoint& at) {
  QMenu menu(this);
  menu.addAction(tr("Play"), this, [this] { playChosen(); });
  menu.addAction(tr("Play next"), this, [this] { queueChosen(); });
  menu.addAction(tr("Remove from list"), this, [this] { removeChosen(); });
  // exec runs the menu here until it closes, so the chosen action runs while `menu` still exists.
  menu.exec(at);
}

bool JumpToTrack::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Alt counts only alone; Alt with Shift or Ctrl passes the arrows on.
  const bool alt = key->modifiers() == Qt::AltModifier;
  if (alt && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
    moveChosen(key->key() == Qt::Key_Up ? -1 : 1);
    return true;
  }
  if (watched == search_ && key->modifiers() == Qt::NoModifier &&
      (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
       key->key() == Qt::Key_PageDown)) {
    // A fresh key event sent straight to the list moves its current row while the field keeps the
    // focus; returning true consumes the original.
    QKeyEvent copy(key->type(), key->key(), key->modifiers());
    QApplication::sendEvent(list_, &copy);
    return true;
  }
  // Q queues only in the list; in the field it stays a letter of the query.
  if (watched == list_ && key->key() == Qt::Key_Q && key->modifiers() == Qt::NoModifier) {
    queueChosen();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace varlo::player::ui
