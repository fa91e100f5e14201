// How the track list's entries look in the drop-down and in "Jump to track":
// the place in the queue, "Title — Artist" laid out in the entry's own
// direction (right to left for Hebrew), and the length at the far side. The
// view finds an entry by what is typed into it, as a search does.
#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>

namespace varlo::player {
class TrackList;
}

namespace varlo::player::ui {

// "m:ss", or "h:mm:ss" for an hour or more; empty when not known.
QString entryLengthText(qint64 ms);

class TrackEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TrackListView : public QListView {
  Q_OBJECT
 public:
  // The list whose entries a typed search looks in.
  explicit TrackListView(const TrackList* tracks, QWidget* parent = nullptr);
  // Jumps to the first entry whose title, artist, album or file name holds
  // what was typed (letters typed in a quick run add up).
  void keyboardSearch(const QString& search) override;

 signals:
  // Delete was pressed on the chosen entries (rows of the view's model).
  void deleteRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const TrackList* tracks_;
  QString typed_;
  QElapsedTimer lastKey_;
};

}  // namespace varlo::player::ui
