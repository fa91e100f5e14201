// The player on the session bus as org.mpris.MediaPlayer2.VarloPlayer (MPRIS
// 2): media keys, the desktop's media widget and scripts control the window
// through it. Without a session bus nothing is served and the player runs
// as before.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>

#include "player/play_order.h"

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.VarloPlayer";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";

// Repeat and shuffle as the window keeps them. Until they are given, MPRIS
// reports "None" and no shuffle and ignores writes.
struct MprisPlayModes {
  std::function<player::TRepeatMode()> Repeat;
  std::function<void(player::TRepeatMode)> SetRepeat;
  std::function<bool()> Shuffle;
  std::function<void(bool)> SetShuffle;
};

// MPRIS LoopStatus names: "None", "Track", "Playlist".
QString LoopStatusName(player::TRepeatMode mode);
// False for any other name.
bool LoopStatusMode(const QString& name, player::TRepeatMode& mode);

class MprisService : public QObject {
  Q_OBJECT
 public:
  explicit MprisService(player::ui::PlayerWindow* window);
  ~MprisService() override;

  // Registers the object and takes the name; false without a session bus or
  // when the name cannot be had.
  bool Register();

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

  // The track's object path: one per entry of the track list.
  QDBusObjectPath TrackId() const;

  void SetPlayModes(MprisPlayModes modes) { playModes_ = std::move(modes); }
  QString LoopStatus() const;
  void SetLoopStatus(const QString& status);
  bool Shuffle() const;
  void SetShuffle(bool on);
  // The window changed repeat or shuffle: clients hear of it now rather
  // than at the next poll.
  void PlayModesChanged() { poll(); }

 signals:
  void Seeked(qlonglong positionUs);

 private:
  // Compares what a client sees with the last report and announces changes.
  void poll();
  void emitChanged(const QString& interface, const QVariantMap& changed);
  QVariantMap playerProperties();
  QString artUrl(const QString& track);

  player::ui::PlayerWindow* window_;
  QTimer poll_;
  QVariantMap lastPlayer_;
  qlonglong lastPositionUs_ = 0;
  qint64 lastPollMs_ = 0;
  QString metadataFile_;
  QVariantMap metadata_;
  QString coverFile_;
  bool registered_ = false;
  MprisPlayModes playModes_;
};

}  // namespace varlo::shell
