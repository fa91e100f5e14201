#include "shell/mpris_track_list.h"

#include <QDBusMetaType>
#include <QUrl>

#include "player/file_names.h"
#include "player/freed_memory.h"
#include "player/playback.h"
#include "shell/mpris_service.h"

namespace varlo::shell {

namespace {

// More changed entries than this at once are told as the list replaced.
constexpr std::size_t kMostChangesTold = 50;
constexpr int kChangesSettleMs = 500;
// A list replaced again this soon after it was told (a later start's files,
// handed over one by one, come in over many passes of the event loop) goes
// out once the changes pause this long, not whole at each pass.
constexpr int kReplacedSettleMs = 50;
// Lists this long leave memory worth giving back after each time they are sent.
constexpr int kLongList = 1000;

}  // namespace

MprisTrackListAdaptor::MprisTrackListAdaptor(QObject* service, player::Playback* playback)
    : QDBusAbstractAdaptor(service), playback_(playback) {
  qDBusRegisterMetaType<QList<QVariantMap>>();
  player::TrackList* tracks = playback_->tracks();
  connect(tracks, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            if (first != last) {
              tellAdded();
              replaced();
              return;
            }
            if (replacedSoon_.isActive() || tooManyAdded_) return;
            // A later start hands its files over one by one: told together
            // once control is back in the event loop, as the list replaced
            // when there are many.
            added_.push_back(playback_->tracks()->id(first));
            if (added_.size() > kMostChangesTold) {
              tooManyAdded_ = true;
              added_.clear();
            }
            addedSoon_.start();
          });
  // What was added is told before what came after it.
  connect(tracks, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) {
            tellAdded();
            for (int i = first; i <= last; ++i) leaving_.push_back(playback_->tracks()->id(i));
          });
  connect(tracks, &QAbstractItemModel::rowsRemoved, this, [this] {
    std::vector<std::uint32_t> gone;
    gone.swap(leaving_);
    if (gone.size() == 1) {
      changed_.erase(gone.front());
      if (!replacedSoon_.isActive()) emit TrackRemoved(trackPath(gone.front()));
    } else {
      replaced();
    }
  });
  connect(tracks, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { tellAdded(); });
  connect(tracks, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { tellAdded(); });
  connect(tracks, &QAbstractItemModel::modelAboutToBeReset, this, [this] { tellAdded(); });
  connect(tracks, &QAbstractItemModel::rowsMoved, this, [this] { replaced(); });
  connect(tracks, &QAbstractItemModel::layoutChanged, this, [this] { replaced(); });
  connect(tracks, &QAbstractItemModel::modelReset, this, [this] { replaced(); });
  addedSoon_.setSingleShot(true);
  addedSoon_.setInterval(0);
  connect(&addedSoon_, &QTimer::timeout, this, [this] { tellAdded(); });
  // The whole list goes out once the change that replaced it is over, not
  // before the change's caller is answered, and once for many changes.
  replacedSoon_.setSingleShot(true);
  replacedSoon_.setInterval(0);
  connect(&replacedSoon_, &QTimer::timeout, this, [this] { tellReplaced(); });
  // Tags read for a long list change thousands of entries: told together
  // once the reading pauses. Sending a long list takes the window's thread
  // tens of milliseconds, which the roll would show if it were sent while
  // the reading goes on.
  changedSoon_.setSingleShot(true);
  changedSoon_.setInterval(kChangesSettleMs);
  connect(&changedSoon_, &QTimer::timeout, this, [this] { tellChangedMetadata(); });
  connect(tracks, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last) {
            // Past the most told one by one the list goes out whole: the ids
            // need not be kept (a long list's reading would keep every one,
            // in pieces among the entries it reads).
            for (int i = first.row(); i <= last.row() && !tooManyChanged_; ++i) {
              changed_.insert(playback_->tracks()->id(i));
              if (changed_.size() > kMostChangesTold) {
                tooManyChanged_ = true;
                changed_.clear();
              }
            }
            changedSoon_.start();
          });
}

QList<QDBusObjectPath> MprisTrackListAdaptor::Tracks() const {
  const player::TrackList* list = playback_->tracks();
  QList<QDBusObjectPath> out;
  out.reserve(list->count());
  for (int i = 0; i < list->count(); ++i) out << trackPath(list->id(i));
  return out;
}

QVariantMap MprisTrackListAdaptor::EntryMetadata(int index) const {
  const player::TrackList* list = playback_->tracks();
  QVariantMap out;
  out.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(list->id(index))));
  out.insert(QStringLiteral("xesam:title"), list->title(index));
  if (!list->artist(index).isEmpty())
    out.insert(QStringLiteral("xesam:artist"), QStringList{list->artist(index)});
  if (!list->album(index).isEmpty()) out.insert(QStringLiteral("xesam:album"), list->album(index));
  if (list->lengthMs(index) > 0)
    out.insert(QStringLiteral("mpris:length"), qlonglong(list->lengthMs(index)) * 1000);
  out.insert(QStringLiteral("xesam:url"),
             player::LocalFileUrl(list->text(index)).toString(QUrl::FullyEncoded));
  return out;
}

int MprisTrackListAdaptor::indexOf(const QDBusObjectPath& track) const {
  std::uint32_t id = 0;
  return trackPathId(track, id) ? playback_->tracks()->indexOfId(id) : -1;
}

QList<QVariantMap> MprisTrackListAdaptor::GetTracksMetadata(
    const QList<QDBusObjectPath>& tracks) const {
  QList<QVariantMap> out;
  for (const QDBusObjectPath& track : tracks) {
    const int at = indexOf(track);
    // Entries that are not listed are left out, as the interface allows.
    if (at >= 0) out << EntryMetadata(at);
  }
  return out;
}

void MprisTrackListAdaptor::AddTrack(const QString& uri, const QDBusObjectPath& afterTrack,
                                     bool setAsCurrent) {
  const QUrl url(uri);
  if (!url.isLocalFile()) return;
  const QString file = player::LocalFileName(url);
  if (!file.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive)) return;
  const int before = playback_->tracks()->count();
  int at = playback_->add(file);
  // A new entry goes after the one named (first for NoTrack); a listed one stays.
  if (playback_->tracks()->count() != before) {
    const int after = afterTrack == noTrackPath() ? -1 : indexOf(afterTrack);
    const int to = after >= 0 ? after + 1 : (afterTrack == noTrackPath() ? 0 : at);
    if (to != at && playback_->move(at, to)) at = to;
  }
  if (setAsCurrent) playback_->playEntry(at);
}

void MprisTrackListAdaptor::RemoveTrack(const QDBusObjectPath& track) {
  const int at = indexOf(track);
  if (at >= 0) playback_->remove({at});
}

void MprisTrackListAdaptor::GoTo(const QDBusObjectPath& track) {
  const int at = indexOf(track);
  if (at >= 0) playback_->playEntry(at);
}

void MprisTrackListAdaptor::replaced() {
  changed_.clear();
  tooManyChanged_ = false;
  added_.clear();
  tooManyAdded_ = false;
  addedSoon_.stop();
  changedSoon_.stop();
  const bool toldJustNow = lastReplaced_.isValid() && lastReplaced_.elapsed() < kReplacedSettleMs;
  replacedSoon_.start(toldJustNow ? kReplacedSettleMs : 0);
}

void MprisTrackListAdaptor::tellReplaced() {
  lastReplaced_.start();
  const int current = playback_->current();
  emit TrackListReplaced(Tracks(), current >= 0 && playback_->isOpen()
                                       ? trackPath(playback_->tracks()->id(current))
                                       : noTrackPath());
  // A long list's paths, made for the signal and dropped.
  if (playback_->tracks()->count() >= kLongList) player::ReturnFreedMemorySoon();
}

void MprisTrackListAdaptor::tellAdded() {
  addedSoon_.stop();
  if (tooManyAdded_) {
    replaced();
    return;
  }
  std::vector<std::uint32_t> added;
  added.swap(added_);
  const player::TrackList* list = playback_->tracks();
  for (std::uint32_t id : added) {
    const int at = list->indexOfId(id);
    if (at >= 0)
      emit TrackAdded(EntryMetadata(at), at > 0 ? trackPath(list->id(at - 1)) : noTrackPath());
  }
}

void MprisTrackListAdaptor::tellChangedMetadata() {
  if (tooManyChanged_) {
    replaced();
    return;
  }
  std::set<std::uint32_t> changed;
  changed.swap(changed_);
  for (std::uint32_t id : changed) {
    const int at = playback_->tracks()->indexOfId(id);
    if (at >= 0) emit TrackMetadataChanged(trackPath(id), EntryMetadata(at));
  }
}

}  // namespace varlo::shell
