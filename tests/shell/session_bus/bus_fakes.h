// What the tests put on the private bus: a notification service that
// records its calls, and a listener for PropertiesChanged.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace varlo::shell::test {

class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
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
    return bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                               QDBusConnection::ExportAllSlots) &&
           bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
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
    return replacesId != 0 ? replacesId : ++lastId_;
  }
  QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("icon-static")}; }

 private:
  QDBusConnection bus_{QString()};
  uint lastId_ = 40;
};

class PropertiesListener : public QObject {
  Q_OBJECT
 public:
  explicit PropertiesListener(QDBusConnection bus) {
    bus.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onChanged(QString, QVariantMap, QStringList)));
  }
  std::vector<QVariantMap> Changes;

 public slots:
  void onChanged(const QString&, const QVariantMap& changed, const QStringList&) {
    Changes.push_back(changed);
  }
};

}  // namespace varlo::shell::test
