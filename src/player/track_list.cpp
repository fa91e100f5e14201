#include "player/track_list.h"

#include <algorithm>

#include "player/file_names.h"

namespace varlo::player {

TrackList::TrackList(QObject* parent) : QAbstractListModel(parent) {}

int TrackList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant TrackList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row());
  return {};
}

QString TrackList::text(int index) const {
  if (index < 0 || index >= count()) return {};
  return FileNameText(entries_[static_cast<std::size_t>(index)]);
}

std::string TrackList::bytes(int index) const {
  if (index < 0 || index >= count()) return {};
  return entries_[static_cast<std::size_t>(index)];
}

const std::unordered_map<QString, int>& TrackList::index() const {
  if (indexed_) return index_;
  index_.clear();
  index_.reserve(entries_.size());
  // The first of equal entries is the one found, as a scan from the top finds it.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    index_.try_emplace(FileNameText(entries_[i]).toCaseFolded(), static_cast<int>(i));
  indexed_ = true;
  return index_;
}

int TrackList::indexOf(const QString& name) const {
  const auto& known = index();
  const auto found = known.find(name.toCaseFolded());
  return found == known.end() ? -1 : found->second;
}

int TrackList::add(const QString& name) {
  const QString key = name.toCaseFolded();
  const auto& known = index();
  if (const auto found = known.find(key); found != known.end()) return found->second;
  const int at = count();
  beginInsertRows(QModelIndex(), at, at);
  entries_.push_back(FileNameBytes(name));
  index_.emplace(key, at);
  endInsertRows();
  return at;
}

void TrackList::remove(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  indices.erase(std::remove_if(indices.begin(), indices.end(),
                               [this](int i) { return i < 0 || i >= count(); }),
                indices.end());
  if (indices.empty()) return;
  // Runs of neighbours go in one step each, from the end so the indices hold.
  for (std::size_t end = indices.size(); end > 0;) {
    std::size_t first = end - 1;
    while (first > 0 && indices[first - 1] == indices[first] - 1) --first;
    const int from = indices[first], to = indices[end - 1];
    beginRemoveRows(QModelIndex(), from, to);
    entries_.erase(entries_.begin() + from, entries_.begin() + to + 1);
    indexed_ = false;
    endRemoveRows();
    end = first;
  }
}

bool TrackList::move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count()) return false;
  if (from == to) return true;
  // The model counts the destination before the move takes the row out.
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
  std::string entry = std::move(entries_[static_cast<std::size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(entry));
  indexed_ = false;
  endMoveRows();
  return true;
}

void TrackList::clear() {
  if (entries_.empty()) return;
  beginResetModel();
  entries_.clear();
  index_.clear();
  indexed_ = true;
  endResetModel();
}

}  // namespace varlo::player
