/*
 * Shows the entries of a TrackList filtered by a search query, as a list model whose rows map to
 * list indices through rows_. The query is folded the way each entry's search key is, and an entry
 * matches when its key contains the folded query. Most changes to the list rebuild the rows in one
 * reset. A removal of many entries opens one reset at removalStarted and closes it at
 * removalFinished. Drag and drop carries entry ids and turns them into Playback::move calls.
 */
#include "player/track_search_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>
#include <numeric>

#include "player/playback.h"
#include "player/search_text.h"
#include "player/track_list.h"

namespace varlo::player {

namespace {

const QString kEntryIds = QStringLiteral("application/x-varloplayer-track-ids");

}  // namespace

TrackSearchModel::TrackSearchModel(Playback* playback, QObject* parent)
    : QAbstractListModel(parent), playback_(playback), tracks_(playback->tracks()) {
  refilterSoon_.setSingleShot(true);
  // While a query is set, each data change restarts this 300 ms timer, so a burst of tag updates
  // leads to one refilter after it settles.
  refilterSoon_.setInterval(300);
  connect(&refilterSoon_, &QTimer::timeout, this, [this] { refilter(); });
  connect(tracks_, &QAbstractItemModel::rowsInserted, this, [this] { refilter(); });
  // A removal of many runs is followed once, not once a run: the rows stay
  // in reset until the list is whole again.
  connect(tracks_, &TrackList::removalStarted, this, [this] {
    removing_ = true;
    refilterSoon_.stop();
    beginResetModel();
  });
  connect(tracks_, &QAbstractItemModel::rowsRemoved, this, [this] {
    // During a removal the reset is already open; the rows are rebuilt once, at removalFinished.
    if (!removing_) refilter();
  });
  connect(tracks_, &TrackList::removalFinished, this, [this] {
    removing_ = false;
    rebuildRows();
    endResetModel();
  });
  connect(tracks_, &QAbstractItemModel::rowsMoved, this, [this] { refilter(); });
  connect(tracks_, &QAbstractItemModel::layoutChanged, this, [this] { refilter(); });
  connect(tracks_, &QAbstractItemModel::modelReset, this, [this] { refilter(); });
  connect(tracks_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last) {
            // With a query set, changed tags can change which entries match, so the rows are
            // rebuilt rather than updated in place.
            if (!folded_.empty()) {
              refilterSoon_.start();
              return;
            }
            // Unfiltered, the rows are the list's.
            emit dataChanged(index(first.row()), index(last.row()));
          });
  refilter();
}

void TrackSearchModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  // Trimming makes a query of spaces alone fold to empty, which shows every entry.
  folded_ = SearchFolded(query.trimmed()).toStdString();
  refilter();
}

bool TrackSearchModel::matches(int listIndex) const {
  return tracks_->searchKey(listIndex).find(folded_) != std::string::npos;
}

void TrackSearchModel::refilter() {
  refilterSoon_.stop();
  beginResetModel();
  rebuildRows();
  endResetModel();
}

void TrackSearchModel::rebuildRows() {
  rows_.clear();
  const int n = tracks_->count();
  if (folded_.empty()) {
    rows_.resize(static_cast<std::size_t>(n));
    // Both branches leave rows_ in ascending order, which the lower_bound in rowOf relies on.
    std::iota(rows_.begin(), rows_.end(), 0);
  } else {
    for (int i = 0; i < n; ++i)
      if (matches(i)) rows_.push_back(i);
  }
}

int TrackSearchModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TrackSearchModel::data(const QModelIndex& index, int role) const {
  const int at = listIndex(index.row());
  if (!index.isValid() || at < 0) return {};
  return tracks_->data(tracks_->index(at), role);
}

Qt::ItemFlags TrackSearchModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the space below the rows; allowing drops there lets entries be
  // dropped at the end.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

int TrackSearchModel::listIndex(int row) const {
  return row < 0 || row >= static_cast<int>(rows_.size()) ? -1 : rows_[static_cast<std::size_t>(row)];
}

int TrackSearchModel::rowOf(int listIndex) const {
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), listIndex);
  return at == rows_.end() || *at != listIndex ? -1 : static_cast<int>(at - rows_.begin());
}

QStringList TrackSearchModel::mimeTypes() const { return {kEntryIds}; }

QMimeData* TrackSearchModel::mimeData(const QModelIndexList& indexes) const {
  QByteArray ids;
  QDataStream out(&ids, QIODevice::WriteOnly);
  std::vector<int> rows;
  for (const QModelIndex& i : indexes) rows.push_back(i.row());
  // Sorting by row sends the ids in list order, so the dragged entries keep their order among
  // themselves.
  std::sort(rows.begin(), rows.end());
  for (int row : rows) out << tracks_->id(listIndex(row));
  auto* mime = new QMimeData;
  mime->setData(kEntryIds, ids);
  return mime;
}

bool TrackSearchModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) {
  if (action != Qt::MoveAction || !data->hasFormat(kEntryIds)) return false;
  // A row of -1 means a drop onto an item, which takes that item's row, or onto empty space, which
  // means the end.
  if (row < 0) row = parent.isValid() ? parent.row() : static_cast<int>(rows_.size());
  // Where in the list: before the entry the row shows, or after the last.
  const std::uint32_t before = row < static_cast<int>(rows_.size()) ? tracks_->id(listIndex(row)) : 0;
  const bool atEnd = row >= static_cast<int>(rows_.size());
  QDataStream in(data->data(kEntryIds));
  std::vector<std::uint32_t> ids;
  while (!in.atEnd()) {
    std::uint32_t id = 0;
    in >> id;
    ids.push_back(id);
  }
  for (std::uint32_t id : ids) {
    const int from = tracks_->indexOfId(id);
    // Ids no longer listed are skipped, and so is an entry dropped onto itself.
    if (from < 0 || (!atEnd && id == before)) continue;
    int to = atEnd ? tracks_->count() - 1 : tracks_->indexOfId(before);
    // When an entry moves down, taking it out shifts the target back by one. For example, an entry
    // at 2 dropped before the one at 5 goes to 4, just ahead of it.
    if (!atEnd && from < to) --to;
    playback_->move(from, to);
  }
  // The answer is true even when no entry moved.
  return true;
}

}  // namespace varlo::player
