// A desktop notification for the track that starts playing, through the
// notification service of the session bus (org.freedesktop.Notifications):
// the cover as its picture, each one replacing the one before, no sound.
// Without the service, or without a bus, nothing happens; no call waits.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace varlo::shell {

class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  explicit DesktopNotifier(QObject* parent = nullptr);

  // The settings switch; off, Notify does nothing.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  // Shows summary (the title) and body (artist, album) with cover, which
  // may be null, scaled to at most 256 pixels on its longer side. A call
  // made while the service has not answered the last one waits for that
  // answer, so that it replaces the notification instead of adding one;
  // only the latest of those waiting is sent.
  void notify(const QString& summary, const QString& body, const QImage& cover);

  // The service's number of the notification shown last; 0 before any.
  uint lastId() const { return lastId_; }

 signals:
  // The service answered a Notify (id 0 when it failed or is missing).
  void answered(uint id);

 private:
  struct TRequest {
    QString Summary, Body;
    QImage Cover;
  };
  void send(const TRequest& request);
  void onReply(QDBusPendingCallWatcher* watcher);

  QDBusConnection bus_;
  bool enabled_ = true;
  bool pending_ = false;
  bool waiting_ = false;
  TRequest next_;
  uint lastId_ = 0;
};

}  // namespace varlo::shell
