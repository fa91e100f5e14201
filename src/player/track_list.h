// The track list: the files the player works through, in the order they were
// added, never two equal when letter case is ignored. Each entry keeps its
// name as the bytes the system gave (see file_names.h), so a name that is not
// UTF-8 still opens. Views show it as a list model.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <string>
#include <unordered_map>
#include <vector>

namespace varlo::player {

class TrackList : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TrackList(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display role is the entry's name as text that keeps its bytes.
  QVariant data(const QModelIndex& index, int role) const override;

  int count() const { return static_cast<int>(entries_.size()); }
  // The entry's name; empty outside the list.
  QString text(int index) const;
  // The entry's name as the bytes to open it by; empty outside the list.
  std::string bytes(int index) const;
  // The first entry equal to name when letter case is ignored; -1 for none.
  int indexOf(const QString& name) const;

  // Appends name unless an entry equals it ignoring case; either way the
  // index of the entry that holds it.
  int add(const QString& name);
  // Removes the entries at these indices (in any order; those outside the
  // list are passed over).
  void remove(std::vector<int> indices);
  // Moves one entry to another place; false when either is outside the list.
  bool move(int from, int to);
  void clear();

 private:
  // Case-folded names to their first index, made again after a removal or a
  // move rather than patched entry by entry.
  const std::unordered_map<QString, int>& index() const;
  std::vector<std::string> entries_;
  mutable std::unordered_map<QString, int> index_;
  mutable bool indexed_ = true;
};

}  // namespace varlo::player
