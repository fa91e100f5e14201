// The track list as a search shows it: the entries whose title, artist,
// album or file name hold what was typed, letter case, accents and Hebrew
// points aside, in the list's order. Entries dragged in it move in the list.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

namespace varlo::player {

class Playback;
class TrackList;

class TrackSearchModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TrackSearchModel(Playback* playback, QObject* parent = nullptr);

  void setQuery(const QString& query);
  const QString& query() const { return query_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The list's own data for the entry shown in the row.
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // Moves the dragged entries before the entry of the row (after the last
  // entry past the end), in the list itself.
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // The list's index of the row; -1 outside.
  int listIndex(int row) const;
  // The row that shows the list's entry; -1 when the search hides it.
  int rowOf(int listIndex) const;

 private:
  void refilter();
  // The rows again from the list, between a reset's begin and end.
  void rebuildRows();
  bool matches(int listIndex) const;

  Playback* playback_;
  TrackList* tracks_;
  QString query_;
  std::string folded_;
  // The list's indices shown, in order; all of them while the query is empty.
  std::vector<int> rows_;
  // Tags read while a query stands may bring new matches: looked at again
  // a moment later, once for many.
  QTimer refilterSoon_;
  bool removing_ = false;
};

}  // namespace varlo::player
