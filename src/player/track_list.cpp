#include "player/track_list.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "player/file_names.h"
#include "player/folder_scan.h"
#include "player/freed_memory.h"
#include "player/search_text.h"
#include "player/time_readout.h"

namespace varlo::player {

namespace {

QString fileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return FileNameText(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Files handed to the readers at a time while a long list is added.
constexpr std::size_t kReadInStepsOf = 2048;
// A list this long, gone, leaves memory worth giving back.
constexpr int kLongList = 1000;

// The name without its ".mp3", as a title stands in for it.
QString bareName(const std::string& path) {
  QString name = fileNameOf(path);
  if (name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive)) name.chop(4);
  return name;
}

}  // namespace

TrackList::TrackList(QObject* parent, int readerThreads)
    : QAbstractListModel(parent), reader_(readerThreads) {
  connect(&reader_, &TrackInfoReader::infoRead, this,
          [this](const std::vector<TTrackInfo>& infos) { applyInfo(infos); });
}

int TrackList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant TrackList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
      return shownTitle(row);
    case Qt::EditRole:
      return text(row);
    case Qt::AccessibleTextRole:
      return accessibleText(row);
    case Qt::ToolTipRole:
      return ShownFileName(text(row));
    case LengthRole:
      return static_cast<qlonglong>(lengthMs(row));
    case QueueRole: {
      const auto at = std::find(queue_.begin(), queue_.end(), id(row));
      return at == queue_.end() ? 0 : static_cast<int>(at - queue_.begin()) + 1;
    }
    case IdRole:
      return id(row);
    default:
      return {};
  }
}

QString TrackList::text(int index) const {
  if (index < 0 || index >= count()) return {};
  return FileNameText(entryAt(index).Path);
}

std::string TrackList::bytes(int index) const {
  if (index < 0 || index >= count()) return {};
  return entryAt(index).Path;
}

QString TrackList::shownTitle(int index) const {
  if (index < 0 || index >= count()) return {};
  const TEntry& e = entryAt(index);
  if (!e.Title.isEmpty())
    return e.Artist.isEmpty() ? e.Title : e.Title + QStringLiteral(" \u2014 ") + e.Artist;
  if (!e.ListTitle.isEmpty()) return e.ListTitle;
  return ShownFileName(bareName(e.Path));
}

QString TrackList::accessibleText(int index) const {
  if (index < 0 || index >= count()) return {};
  QString text = shownTitle(index);
  const std::int64_t length = lengthMs(index);
  // Rounded to the second, as the list shows it.
  if (length >= 0)
    text = tr("%1, %2").arg(text, QString::fromStdU16String(FormatTrackTime(length + 500)));
  const auto queued = std::find(queue_.begin(), queue_.end(), id(index));
  if (queued != queue_.end()) text = tr("%1, queued %2").arg(text).arg(queued - queue_.begin() + 1);
  return text;
}

QString TrackList::title(int index) const {
  if (index < 0 || index >= count()) return {};
  const TEntry& e = entryAt(index);
  return e.Title.isEmpty() ? (e.ListTitle.isEmpty() ? bareName(e.Path) : e.ListTitle) : e.Title;
}

QString TrackList::artist(int index) const {
  return index < 0 || index >= count() ? QString() : entryAt(index).Artist;
}

QString TrackList::album(int index) const {
  return index < 0 || index >= count() ? QString() : entryAt(index).Album;
}

std::int64_t TrackList::lengthMs(int index) const {
  return index < 0 || index >= count() ? -1 : entryAt(index).LengthMs;
}

const std::string& TrackList::searchKey(int index) const {
  static const std::string none;
  if (index < 0 || index >= count()) return none;
  const TEntry& e = entryAt(index);
  // Until the tag is read, what the entry shows and its file's name.
  if (e.SearchKey.empty())
    const_cast<TEntry&>(e).SearchKey =
        SearchFolded(e.ListTitle + u'\n' + fileNameOf(e.Path)).toStdString();
  return e.SearchKey;
}

bool TrackList::isRead(int index) const {
  return index >= 0 && index < count() && entryAt(index).Read;
}

std::uint32_t TrackList::id(int index) const {
  return index < 0 || index >= count() ? 0 : entryAt(index).Id;
}

std::size_t TrackList::nameHash(const QString& name) {
  // Nearly every path is plain ASCII: its folded form is hashed from the stack
  // rather than made as a string for each of a long list's files.
  QVarLengthArray<char16_t, 256> folded(name.size());
  const char16_t* in = reinterpret_cast<const char16_t*>(name.utf16());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = in[i];
    if (c >= 0x80) return qHash(name.toCaseFolded());
    folded[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
  }
  return qHash(QStringView(folded.data(), folded.size()));
}

void TrackList::reindex() const {
  if (indexed_) return;
  names_.clear();
  names_.reserve(static_cast<std::size_t>(count()));
  // Ids only grow: the rows are kept from the oldest id listed on.
  firstId_ = nextId_;
  for (int i = 0; i < count(); ++i) firstId_ = std::min(firstId_, entryAt(i).Id);
  rowOfId_.assign(nextId_ - firstId_, -1);
  for (int i = 0; i < count(); ++i) {
    names_.emplace(pathHash(entryAt(i).Path), i);
    rowOfId_[entryAt(i).Id - firstId_] = i;
  }
  rowOfId_.shrink_to_fit();
  indexed_ = true;
}

int TrackList::indexOfId(std::uint32_t id) const {
  reindex();
  return id >= firstId_ && id - firstId_ < rowOfId_.size() ? rowOfId_[id - firstId_] : -1;
}

std::size_t TrackList::pathHash(const std::string& path) {
  // An ASCII path's name is its bytes: hashed without being made a string.
  QVarLengthArray<char16_t, 256> folded(static_cast<qsizetype>(path.size()));
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c >= 0x80) return nameHash(FileNameText(path));
    folded[static_cast<qsizetype>(i)] = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  }
  return qHash(QStringView(folded.data(), folded.size()));
}

int TrackList::indexOf(const QString& name) const { return indexOfName(name, nameHash(name)); }

int TrackList::indexOfPath(const std::string& path, std::size_t hash) const {
  reindex();
  // The name is made only for an entry whose hash is the same.
  return names_.count(hash) == 0 ? -1 : indexOfName(FileNameText(path), hash);
}

int TrackList::indexOfName(const QString& name, std::size_t hash) const {
  reindex();
  // The first of equal entries is the one found, as a scan from the top finds it.
  int first = -1;
  QString folded;
  const auto range = names_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (first >= 0 && it->second > first) continue;
    if (folded.isNull()) folded = name.toCaseFolded();
    if (text(it->second).toCaseFolded() == folded) first = it->second;
  }
  return first;
}

TrackList::TEntry TrackList::entryOf(const TPlaylistEntry& file) {
  TEntry entry;
  entry.Path = file.Path;
  entry.ListTitle = QString::fromStdU16String(file.Title).trimmed();
  entry.LengthMs = file.DurationMs > 0 && file.DurationMs < INT32_MAX
                       ? static_cast<std::int32_t>(file.DurationMs)
                       : -1;
  return entry;
}

void TrackList::fillIn(int index, const TEntry& entry) {
  TEntry& known = entryAt(index);
  bool changed = false;
  if (known.ListTitle.isEmpty() && !entry.ListTitle.isEmpty()) {
    known.ListTitle = entry.ListTitle;
    known.SearchKey.clear();
    changed = true;
  }
  if (known.LengthMs < 0 && entry.LengthMs > 0) {
    known.LengthMs = entry.LengthMs;
    changed = true;
  }
  if (changed) entriesChanged(index, index);
}

int TrackList::add(const QString& name) {
  TPlaylistEntry file;
  file.Path = FileNameBytes(name);
  return add(file);
}

int TrackList::add(const TPlaylistEntry& file) { return add(std::vector<TPlaylistEntry>{file}).front(); }

std::vector<int> TrackList::add(const std::vector<TPlaylistEntry>& files) {
  std::vector<int> at;
  at.reserve(files.size());
  std::vector<TEntry> fresh;
  // The new files of this call, by their names' hashes, so that one named
  // twice is listed once.
  std::unordered_multimap<std::size_t, int> freshNames;
  std::vector<std::size_t> freshHashes;
  std::vector<std::pair<std::uint32_t, std::string>> toRead;
  for (const TPlaylistEntry& file : files) {
    TEntry entry = entryOf(file);
    const std::size_t hash = pathHash(entry.Path);
    const int listed = indexOfPath(entry.Path, hash);
    if (listed >= 0) {
      fillIn(listed, entry);
      at.push_back(listed);
      continue;
    }
    int staged = -1;
    const auto range = freshNames.equal_range(hash);
    for (auto it = range.first; it != range.second && staged < 0; ++it)
      if (FileNameText(fresh[static_cast<std::size_t>(it->second)].Path).toCaseFolded() ==
          FileNameText(entry.Path).toCaseFolded())
        staged = it->second;
    if (staged >= 0) {
      at.push_back(count() + staged);
      continue;
    }
    freshNames.emplace(hash, static_cast<int>(fresh.size()));
    freshHashes.push_back(hash);
    at.push_back(count() + static_cast<int>(fresh.size()));
    entry.Id = nextId_++;
    toRead.emplace_back(entry.Id, entry.Path);
    // The readers start on a long list's first files while the rest are
    // listed; what they read waits for this thread.
    if (toRead.size() == kReadInStepsOf) {
      reader_.read(std::move(toRead));
      toRead.clear();
    }
    fresh.push_back(std::move(entry));
  }
  if (fresh.empty()) return at;
  const int first = count();
  reindex();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(fresh.size()) - 1);
  // A later start hands its files over one by one: room made for exactly
  // one more each time would move the whole list at each file.
  const std::size_t needed = entries_.size() + fresh.size();
  if (needed > entries_.capacity()) entries_.reserve(std::max(needed, 2 * entries_.capacity()));
  if (static_cast<float>(needed) > names_.max_load_factor() * names_.bucket_count())
    names_.reserve(std::max(needed, 2 * names_.size()));
  if (entries_.empty()) firstId_ = fresh.front().Id;
  rowOfId_.resize(nextId_ - firstId_, -1);
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    TEntry& entry = fresh[i];
    const int row = count();
    names_.emplace(freshHashes[i], row);
    rowOfId_[entry.Id - firstId_] = row;
    entries_.push_back(std::move(entry));
  }
  endInsertRows();
  readSoon(std::move(toRead));
  return at;
}

void TrackList::readSoon(std::vector<std::pair<std::uint32_t, std::string>> files) {
  if (files.empty()) return;
  // A later start hands its files over one by one: the readers get them
  // together once control is back in the event loop, not woken for each.
  if (toReadSoon_.empty()) {
    toReadSoon_ = std::move(files);
    QMetaObject::invokeMethod(
        this,
        [this] {
          std::vector<std::pair<std::uint32_t, std::string>> files;
          files.swap(toReadSoon_);
          reader_.read(std::move(files));
        },
        Qt::QueuedConnection);
    return;
  }
  for (auto& file : files) toReadSoon_.push_back(std::move(file));
}

void TrackList::entriesChanged(int first, int last) {
  emit dataChanged(index(first), index(last));
}

const QString& TrackList::shared(const QString& text, QString& last) {
  // Tags arrive about in the list's order, an album's tracks together.
  if (text == last) return last;
  const auto known = sharedTexts_.constFind(text);
  last = known != sharedTexts_.cend() ? *known : *sharedTexts_.insert(text);
  return last;
}

void TrackList::applyInfo(const std::vector<TTrackInfo>& infos) {
  int first = count(), last = -1;
  for (const TTrackInfo& info : infos) {
    const int at = indexOfId(info.Id);
    if (at < 0) continue;
    TEntry& e = entryAt(at);
    e.Read = true;
    if (info.Read) {
      e.Title = info.Title;
      e.Artist = shared(info.Artist, lastArtist_);
      e.Album = shared(info.Album, lastAlbum_);
      e.TrackNumber = info.TrackNumber;
      if (info.LengthMs > 0) e.LengthMs = info.LengthMs;
      // A playlist's title stays searchable beside the tag's.
      e.SearchKey = e.ListTitle.isEmpty()
                        ? info.SearchKey
                        : info.SearchKey + '\n' + SearchFolded(e.ListTitle).toStdString();
    }
    first = std::min(first, at);
    last = std::max(last, at);
  }
  if (last >= 0) entriesChanged(first, last);
}

void TrackList::remove(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  indices.erase(std::remove_if(indices.begin(), indices.end(),
                               [this](int i) { return i < 0 || i >= count(); }),
                indices.end());
  if (indices.empty()) return;
  std::vector<std::uint32_t> gone;
  gone.reserve(indices.size());
  for (int i : indices) gone.push_back(entryAt(i).Id);
  std::sort(gone.begin(), gone.end());
  emit removalStarted();
  // Runs of neighbours go in one step each, from the end so the indices hold.
  // Erasing each run would move every entry after it, once for each run: the
  // entries kept are moved once instead, to stand behind a gap that grows
  // with each run; entryAt() looks past it.
  gapAt_ = entries_.size();
  gapSize_ = 0;
  for (std::size_t end = indices.size(); end > 0;) {
    std::size_t first = end - 1;
    while (first > 0 && indices[first - 1] == indices[first] - 1) --first;
    const int from = indices[first], to = indices[end - 1];
    beginRemoveRows(QModelIndex(), from, to);
    // (Before the first run there is no gap, and nothing moves onto itself.)
    const auto kept = entries_.begin() + to + 1, gap = entries_.begin() + static_cast<long>(gapAt_);
    if (gapSize_ > 0) std::move_backward(kept, gap, gap + static_cast<long>(gapSize_));
    gapAt_ = static_cast<std::size_t>(from);
    gapSize_ += static_cast<std::size_t>(to - from + 1);
    indexed_ = false;
    endRemoveRows();
    end = first;
  }
  const auto gap = entries_.begin() + static_cast<long>(gapAt_);
  std::move(gap + static_cast<long>(gapSize_), entries_.end(), gap);
  entries_.resize(entries_.size() - gapSize_);
  gapSize_ = 0;
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [&gone](std::uint32_t id) {
                                return std::binary_search(gone.begin(), gone.end(), id);
                              }),
               queue_.end());
  emit removalFinished();
}

bool TrackList::move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count()) return false;
  if (from == to) return true;
  // The model counts the destination before the move takes the row out.
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
  TEntry entry = std::move(entries_[static_cast<std::size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(entry));
  indexed_ = false;
  endMoveRows();
  return true;
}

void TrackList::clear() {
  if (entries_.empty()) return;
  reader_.clear();
  toReadSoon_.clear();
  const bool wasLong = count() >= kLongList;
  beginResetModel();
  // Not only emptied: a long list's room goes with it.
  std::vector<TEntry>().swap(entries_);
  sharedTexts_ = QSet<QString>();
  lastArtist_.clear();
  lastAlbum_.clear();
  queue_.clear();
  decltype(names_)().swap(names_);
  std::vector<int>().swap(rowOfId_);
  firstId_ = nextId_;
  indexed_ = true;
  endResetModel();
  if (wasLong) ReturnFreedMemorySoon();
}

std::vector<int> TrackList::sort(TTrackSortKey key) {
  const int n = count();
  // The keys once, folded as a search folds them, then compared naturally.
  std::vector<std::string> keys(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TEntry& e = entries_[static_cast<std::size_t>(i)];
    QString k;
    switch (key) {
      case tsTitle:
        k = title(i);
        break;
      case tsArtist:
        k = e.Artist + u'\n' + title(i);
        break;
      case tsAlbum:
        k = e.Album + u'\n' + QString::number(e.TrackNumber).rightJustified(5, u'0') + u'\n' +
            title(i);
        break;
      case tsFileName:
        k = fileNameOf(e.Path);
        break;
      case tsTrackNumber:
        k = QString::number(e.TrackNumber).rightJustified(5, u'0') + u'\n' + title(i);
        break;
    }
    keys[static_cast<std::size_t>(i)] = SearchFolded(k).toStdString();
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
    return NaturalLess(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
  });
  std::vector<int> moved(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) moved[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
  emit layoutAboutToBeChanged();
  std::vector<TEntry> sorted;
  sorted.reserve(entries_.size());
  for (int i : order) sorted.push_back(std::move(entries_[static_cast<std::size_t>(i)]));
  entries_.swap(sorted);
  indexed_ = false;
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) after << index(moved[static_cast<std::size_t>(i.row())]);
  changePersistentIndexList(before, after);
  emit layoutChanged();
  return moved;
}

void TrackList::setQueue(std::vector<std::uint32_t> ids) {
  if (ids == queue_) return;
  const std::vector<std::uint32_t> before = std::move(queue_);
  queue_ = std::move(ids);
  // The entries whose place in the queue changed show it.
  for (std::uint32_t id : before) {
    const int at = indexOfId(id);
    if (at >= 0) entriesChanged(at, at);
  }
  for (std::uint32_t id : queue_) {
    const int at = indexOfId(id);
    if (at >= 0) entriesChanged(at, at);
  }
}

}  // namespace varlo::player
