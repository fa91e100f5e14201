// org.mpris.MediaPlayer2.TrackList: the track list as desktop tools see it.
// Each entry is an object path made from its id, which stays while it is
// listed; what the list shows of it (title, artist, album, length) is its
// metadata. A change of one entry is told as that change, a larger one (or
// many single ones at once: a later start's files) as the list replaced;
// metadata read in bulk is told in batches.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <set>
#include <vector>

namespace varlo::player {
class Playback;
}

namespace varlo::shell {

class MprisTrackListAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.TrackList")
  Q_PROPERTY(QList<QDBusObjectPath> Tracks READ Tracks)
  Q_PROPERTY(bool CanEditTracks READ CanEditTracks)
 public:
  MprisTrackListAdaptor(QObject* service, player::Playback* playback);

  QList<QDBusObjectPath> Tracks() const;
  bool CanEditTracks() const { return true; }
  // The metadata of one entry, as the list has it.
  QVariantMap EntryMetadata(int index) const;

 public slots:
  QList<QVariantMap> GetTracksMetadata(const QList<QDBusObjectPath>& tracks) const;
  void AddTrack(const QString& uri, const QDBusObjectPath& afterTrack, bool setAsCurrent);
  void RemoveTrack(const QDBusObjectPath& track);
  void GoTo(const QDBusObjectPath& track);

 signals:
  void TrackListReplaced(const QList<QDBusObjectPath>& tracks, const QDBusObjectPath& current);
  void TrackAdded(const QVariantMap& metadata, const QDBusObjectPath& afterTrack);
  void TrackRemoved(const QDBusObjectPath& track);
  void TrackMetadataChanged(const QDBusObjectPath& track, const QVariantMap& metadata);

 private:
  int indexOf(const QDBusObjectPath& track) const;
  // The list changed as a whole: told as replaced once control is back in
  // the event loop; what single changes would tell meanwhile, it tells.
  void replaced();
  void tellReplaced();
  void tellAdded();
  void tellChangedMetadata();

  player::Playback* playback_;
  // Entries added one at a time and not yet told, and whether more were
  // than are told one by one.
  std::vector<std::uint32_t> added_;
  bool tooManyAdded_ = false;
  QTimer addedSoon_;
  // Ids of the entries about to be removed.
  std::vector<std::uint32_t> leaving_;
  // Entries whose metadata changed and is not yet told.
  std::set<std::uint32_t> changed_;
  // More entries changed than are told one by one.
  bool tooManyChanged_ = false;
  QTimer changedSoon_;
  QTimer replacedSoon_;
  // Since the list was last told whole.
  QElapsedTimer lastReplaced_;
};

}  // namespace varlo::shell
