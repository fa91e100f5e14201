// The track list: the files the player works through, in the order they were
// added (or sorted, or moved), never two equal when letter case is ignored.
// Each entry keeps its name as the bytes the system gave (see file_names.h),
// so a name that is not UTF-8 still opens, and shows what a listener reads:
// "Title — Artist" and the length from the tag, a playlist's title until the
// tag is read, else the file's name. Tags are read by a TrackInfoReader, off
// the window's thread. Views show the list as a model.
#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/playlist_file.h"
#include "player/track_info_reader.h"

namespace varlo::player {

enum TTrackSortKey : std::uint8_t { tsTitle, tsArtist, tsAlbum, tsFileName, tsTrackNumber };

class TrackList : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    // The entry's length in milliseconds, -1 when not known.
    LengthRole = Qt::UserRole + 1,
    // Its place in the queue of tracks to play next, from 1; 0 when not queued.
    QueueRole,
    // Its stable number (it never changes while the entry is listed).
    IdRole,
  };

  // readerThreads 0: one per core.
  explicit TrackList(QObject* parent = nullptr, int readerThreads = 0);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display: what a listener reads; edit: the file's name as text that keeps
  // its bytes; tool tip: the file's name as shown.
  QVariant data(const QModelIndex& index, int role) const override;

  int count() const { return static_cast<int>(entries_.size() - gapSize_); }
  // The entry's name; empty outside the list.
  QString text(int index) const;
  // The entry's name as the bytes to open it by; empty outside the list.
  std::string bytes(int index) const;
  // "Title — Artist" (or what stands in for them) and the parts on their own.
  QString shownTitle(int index) const;
  // What a screen reader says of the entry: the shown title, the length and
  // the place in the queue, as the drop-down shows them.
  QString accessibleText(int index) const;
  QString title(int index) const;
  QString artist(int index) const;
  QString album(int index) const;
  std::int64_t lengthMs(int index) const;
  // What a search looks in, folded for it (see search_text.h), UTF-8.
  const std::string& searchKey(int index) const;
  std::uint32_t id(int index) const;
  // Whether the entry's tag has been read (or found unreadable).
  bool isRead(int index) const;
  // The entry of an id; -1 when it is not listed.
  int indexOfId(std::uint32_t id) const;
  // The first entry equal to name when letter case is ignored; -1 for none.
  int indexOf(const QString& name) const;

  // Appends the file unless an entry equals it ignoring case (a playlist's
  // title and length then fill in what the entry lacks); either way the
  // index of the entry that holds it.
  int add(const QString& name);
  int add(const TPlaylistEntry& file);
  // Many at once, as one insertion; the index of each file's entry.
  std::vector<int> add(const std::vector<TPlaylistEntry>& files);
  // Removes the entries at these indices (in any order; those outside the
  // list are passed over).
  void remove(std::vector<int> indices);
  // Moves one entry to another place; false when either is outside the list.
  bool move(int from, int to);
  void clear();
  // Orders the list by the key, stably; answers where each old index went.
  std::vector<int> sort(TTrackSortKey key);

  // The entries to play next, in order, by id; each entry once.
  const std::vector<std::uint32_t>& queue() const { return queue_; }
  void setQueue(std::vector<std::uint32_t> ids);

  // Every entry's information has been asked for; this many wait for it.
  TrackInfoReader& reader() { return reader_; }

 signals:
  // Around one remove() of many entries, each run of neighbours still told
  // by rowsRemoved: a model made from the whole list follows it once.
  void removalStarted();
  void removalFinished();

 private:
  struct TEntry {
    std::string Path;
    QString ListTitle;
    QString Title, Artist, Album;
    std::string SearchKey;
    std::int32_t LengthMs = -1;
    std::uint32_t Id = 0;
    std::uint16_t TrackNumber = 0;
    bool Read = false;
  };
  static TEntry entryOf(const TPlaylistEntry& file);
  // The entry at a valid index, past the gap a removal leaves while it runs.
  TEntry& entryAt(int index) {
    const auto i = static_cast<std::size_t>(index);
    return entries_[i < gapAt_ ? i : i + gapSize_];
  }
  const TEntry& entryAt(int index) const {
    const auto i = static_cast<std::size_t>(index);
    return entries_[i < gapAt_ ? i : i + gapSize_];
  }
  // What a listed entry lacks that the file brings (a playlist's title, a length).
  void fillIn(int index, const TEntry& entry);
  void applyInfo(const std::vector<TTrackInfo>& infos);
  // One copy of each artist and album name for all the entries that show it:
  // a collection names each a dozen times or more.
  // last: the text this field was given before, kept to spare a lookup.
  const QString& shared(const QString& text, QString& last);
  // Case-folded names' hashes and ids to entries, made again after a
  // removal or a move rather than patched entry by entry.
  void reindex() const;
  // The hash of a name's case-folded form; of a path's bytes' name.
  static std::size_t nameHash(const QString& name);
  static std::size_t pathHash(const std::string& path);
  int indexOfName(const QString& name, std::size_t hash) const;
  int indexOfPath(const std::string& path, std::size_t hash) const;
  void entriesChanged(int first, int last);
  // Hands files to the readers once control is back in the event loop.
  void readSoon(std::vector<std::pair<std::uint32_t, std::string>> files);

  std::vector<TEntry> entries_;
  // While remove() runs: the entries from gapAt_ on stand gapSize_ places further.
  std::size_t gapAt_ = 0, gapSize_ = 0;
  QSet<QString> sharedTexts_;
  QString lastArtist_, lastAlbum_;
  std::vector<std::uint32_t> queue_;
  std::uint32_t nextId_ = 0;
  mutable std::unordered_multimap<std::size_t, int> names_;
  // The row of each id from firstId_ on; -1 for an id no longer listed.
  mutable std::vector<int> rowOfId_;
  mutable std::uint32_t firstId_ = 0;
  mutable bool indexed_ = true;
  TrackInfoReader reader_;
  std::vector<std::pair<std::uint32_t, std::string>> toReadSoon_;
};

}  // namespace varlo::player
