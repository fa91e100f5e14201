// The player on the session bus as org.mpris.MediaPlayer2.VarloPlayer (MPRIS
// 2): media keys, the desktop's media widget and scripts control the playback
// through it, and hear of its changes as they happen. Without a session bus
// nothing is served and the player runs as before.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>

#include "player/play_order.h"

namespace varlo::player {
class Playback;
}

namespace varlo::shell {

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.VarloPlayer";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";

// The object path of a track list entry, by its id; the path for no track;
// and the id in a path (false for a path of no entry).
QDBusObjectPath trackPath(std::uint32_t id);
QDBusObjectPath noTrackPath();
bool trackPathId(const QDBusObjectPath& path, std::uint32_t& id);

// MPRIS LoopStatus names: "None", "Track", "Playlist".
QString loopStatusName(player::TRepeatMode mode);
// False for any other name.
bool loopStatusMode(const QString& name, player::TRepeatMode& mode);

class MprisService : public QObject {
  Q_OBJECT
 public:
  explicit MprisService(player::Playback* playback, QObject* parent = nullptr);
  ~MprisService() override;

  // Registers the object and takes the name; false without a session bus or
  // when the name cannot be had.
  bool registerOnBus();
  // Where a track's front cover is written for the desktop to read.
  void setCoverFolder(const QString& folder) { coverFolder_ = folder; }
  // The lyrics the window shows for a file, as text ("xesam:asText").
  void setLyrics(const QString& fileName, const QString& text);

  // ---- org.mpris.MediaPlayer2 ----
  void Raise();
  void Quit();
  // ---- org.mpris.MediaPlayer2.Player ----
  void Next();
  void Previous();
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  void Seek(qlonglong offsetUs);
  void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
  void OpenUri(const QString& uri);

  QString PlaybackStatus() const;
  QVariantMap Metadata();
  double Volume() const;
  void SetVolume(double volume);
  qlonglong Position() const;
  bool CanGoNext() const;
  bool CanGoPrevious() const;
  bool CanPlay() const;
  bool CanPause() const;
  bool CanSeek() const;
  QString LoopStatus() const;
  void SetLoopStatus(const QString& status);
  bool Shuffle() const;
  void SetShuffle(bool on);

  // The track's object path: one per entry of the track list.
  QDBusObjectPath currentTrackId() const;

 signals:
  void Seeked(qlonglong positionUs);
  // What the window does: come to the front, close, play files as a drop.
  void raiseRequested();
  void quitRequested();
  void openRequested(const QStringList& files);

 private:
  // Tells clients what changed since the last announcement.
  void announce();
  void emitChanged(const QString& interface, const QVariantMap& changed);
  QVariantMap playerProperties();
  QString artUrl(const QString& track);

  player::Playback* playback_;
  QVariantMap lastPlayer_;
  QString metadataFile_;
  QVariantMap metadata_;
  QString coverFolder_;
  QString coverFile_;
  QString lyricsFile_;
  QString lyrics_;
  bool registered_ = false;
  // A change of the list (what Next can reach) is told once the changes
  // that came together are over: a later start adds its files one by one.
  QTimer listAnnouncement_;
};

}  // namespace varlo::shell
