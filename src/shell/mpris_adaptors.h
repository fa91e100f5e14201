// The two MPRIS interfaces on the bus, each handing its calls to the service.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "shell/mpris_service.h"

namespace varlo::shell {

// Publishes org.mpris.MediaPlayer2 on the service's object. Names and capabilities are constant
// properties, and Raise and Quit go on to MprisService, which turns them into its raiseRequested
// and quitRequested signals.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool Fullscreen READ Fullscreen)
  Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
 public:
  // Parented to the service, so the adaptor is deleted with it; registerOnBus then exports it
  // through ExportAdaptors.
  explicit MprisRootAdaptor(MprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}
  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  // Fullscreen is never offered, and CanSetFullscreen being false tells clients not to ask for it.
  bool Fullscreen() const { return false; }
  bool CanSetFullscreen() const { return false; }
  // True because the service constructor also attaches MprisTrackListAdaptor to the same object.
  bool HasTrackList() const { return true; }
  QString Identity() const { return QStringLiteral("VarloPlayer"); }
  QString DesktopEntry() const { return QStringLiteral("org.varloplayer.VarloPlayer"); }
  // Only local files are claimed, which matches OpenUri: it drops every URI that is not a local
  // file.
  QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
  QStringList SupportedMimeTypes() const { return {QStringLiteral("audio/mpeg")}; }

 public slots:
  void Raise() { service_->Raise(); }
  void Quit() { service_->Quit(); }

 private:
  MprisService* service_;
};

// Publishes org.mpris.MediaPlayer2.Player, and every property and method is passed on to
// MprisService, which reads the playback. Changed values reach clients through the service's own
// PropertiesChanged message, not through this adaptor; only Seeked is relayed here.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)
  Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
  Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
 public:
  explicit MprisPlayerAdaptor(MprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {
    // The service's Seeked is already in microseconds and is passed on unchanged.
    connect(service, &MprisService::Seeked, this, &MprisPlayerAdaptor::Seeked);
  }
  QString PlaybackStatus() const { return service_->PlaybackStatus(); }
  // One speed only.
  double Rate() const { return 1.0; }
  // Requests for another rate are accepted and ignored. MinimumRate and MaximumRate also read
  // Rate, so clients see 1.0 as the only rate there is.
  void SetRate(double) {}
  QVariantMap Metadata() const { return service_->Metadata(); }
  double Volume() const { return service_->Volume(); }
  // The service drops NaN and clamps to 0..1 before it scales the value to the playback's volume.
  void SetVolume(double v) { service_->SetVolume(v); }
  qlonglong Position() const { return service_->Position(); }
  bool CanGoNext() const { return service_->CanGoNext(); }
  bool CanGoPrevious() const { return service_->CanGoPrevious(); }
  bool CanPlay() const { return service_->CanPlay(); }
  bool CanPause() const { return service_->CanPause(); }
  bool CanSeek() const { return service_->CanSeek(); }
  // Always true: clients may control the player at any time, even with nothing loaded.
  bool CanControl() const { return true; }
  QString LoopStatus() const { return service_->LoopStatus(); }
  void SetLoopStatus(const QString& status) { service_->SetLoopStatus(status); }
  bool Shuffle() const { return service_->Shuffle(); }
  void SetShuffle(bool on) { service_->SetShuffle(on); }

 public slots:
  void Next() { service_->Next(); }
  void Previous() { service_->Previous(); }
  void Pause() { service_->Pause(); }
  void PlayPause() { service_->PlayPause(); }
  void Stop() { service_->Stop(); }
  void Play() { service_->Play(); }
  void Seek(qlonglong offset) { service_->Seek(offset); }
  // Ignored unless trackId names the current track and the position lies within its length.
  void SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    service_->SetPosition(trackId, position);
  }
  // Only local file URIs lead to the service's openRequested signal.
  void OpenUri(const QString& uri) { service_->OpenUri(uri); }

 signals:
  void Seeked(qlonglong Position);

 private:
  MprisService* service_;
};

}  // namespace varlo::shell
