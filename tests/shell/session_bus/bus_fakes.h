// What the tests put on the private bus: a notification service that
// records its calls, and a listener for PropertiesChanged.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <string>
#include <vector>

namespace varlo::shell::test {

// Answers Notify and GetCapabilities through its exported slots under the
// org.freedesktop.Notifications interface, and records each Notify in Calls.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // Notify's arguments as received, except the actions list, which is dropped.
  struct Call {
    QString App;
    uint ReplacesId = 0;
    QString Icon, Summary, Body;
    QVariantMap Hints;
    int Timeout = 0;
  };

  // On a connection of its own, as a separate program would be.
  bool registerOnBus() {
    bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"));
    // The object is exported before the name is taken. If the export fails, && skips registering
    // the service and the result is false.
    return bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                               QDBusConnection::ExportAllSlots) &&
           bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  // Releases the name and the object before dropping the "fake" connection.
  ~FakeNotifications() override {
    bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
  }

  std::vector<Call> Calls;

 public slots:
  uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
              const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
    Calls.push_back({app, replacesId, icon, summary, body, hints, timeout});
    // A nonzero replacesId comes back unchanged. Otherwise ids count up from 41, so the first new
    // notification gets 41 and the next 42.
    return replacesId != 0 ? replacesId : ++lastId_;
  }
  // A fixed list of capabilities.
  QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("icon-static")}; }

 private:
  // Unconnected until registerOnBus replaces it.
  QDBusConnection bus_{QString()};
  uint lastId_ = 40;
};

class PropertiesListener : public QObject {
  Q_OBJECT
 public:
  // The empty service matches senders of any name, but only the MPRIS object path. Each signal
  // appends its changed map.
  explicit PropertiesListener(QDBusConnection bus) {
    bus.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onChanged(QString, QVariantMap, QStringList)));
  }
  std::vector<QVariantMap> Changes;

 public slots:
  // Invalidated property names are ignored.
  void onChanged(const QString&, const QVariantMap& changed, const QStringList&) {
    Changes.push_back(changed);
  }
};

// The TrackList interface's signals as a client on the bus gets them, by name.
class TrackListListener : public QObject {
  Q_OBJECT
 public:
  // Each signal's name is appended to Signals in arrival order.
  explicit TrackListListener(QDBusConnection bus) {
    const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
    const QString tracks = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
    bus.connect(QString(), path, tracks, QStringLiteral("TrackListReplaced"), this,
                SLOT(onReplaced(QList<QDBusObjectPath>, QDBusObjectPath)));
    bus.connect(QString(), path, tracks, QStringLiteral("TrackAdded"), this,
                SLOT(onAdded(QVariantMap, QDBusObjectPath)));
    bus.connect(QString(), path, tracks, QStringLiteral("TrackMetadataChanged"), this,
                SLOT(onMetadataChanged(QDBusObjectPath, QVariantMap)));
  }
  std::vector<std::string> Signals;
  int ReplacedWith = -1;  // the entries the last TrackListReplaced carried

 public slots:
  void onReplaced(const QList<QDBusObjectPath>& tracks, const QDBusObjectPath&) {
    Signals.push_back("TrackListReplaced");
    // Stays -1 until the first TrackListReplaced arrives.
    ReplacedWith = static_cast<int>(tracks.size());
  }
  void onAdded(const QVariantMap&, const QDBusObjectPath&) { Signals.push_back("TrackAdded"); }
  void onMetadataChanged(const QDBusObjectPath&, const QVariantMap&) {
    Signals.push_back("TrackMetadataChanged");
  }
};

}  // namespace varlo::shell::test
