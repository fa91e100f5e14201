#include "desktop_notifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace varlo::shell {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Enough for the service to show a picture sharply; a cover of several
// megapixels would make a message of tens of megabytes.
constexpr int kCoverSide = 256;
// An answer takes milliseconds; a service that hangs must not pile up calls.
constexpr int kCallTimeoutMs = 5000;

// The "image-data" hint: width, height, bytes per row, alpha, bits per
// sample, samples per pixel, the pixels (iiibiiay).
struct TImageData {
  QImage Image;
};

QDBusArgument& operator<<(QDBusArgument& arg, const TImageData& data) {
  const QImage& img = data.Image;
  arg.beginStructure();
  arg << img.width() << img.height() << static_cast<int>(img.bytesPerLine()) << true << 8 << 4
      << QByteArray(reinterpret_cast<const char*>(img.constBits()),
                    static_cast<qsizetype>(img.sizeInBytes()));
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, TImageData&) { return arg; }

}  // namespace

}  // namespace varlo::shell

Q_DECLARE_METATYPE(varlo::shell::TImageData)

namespace varlo::shell {

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent), bus_(QDBusConnection::sessionBus()) {
  qDBusRegisterMetaType<TImageData>();
}

void DesktopNotifier::notify(const QString& summary, const QString& body, const QImage& cover) {
  if (!enabled_ || !bus_.isConnected()) return;
  TRequest request{summary, body, cover};
  if (pending_) {
    next_ = std::move(request);
    waiting_ = true;
    return;
  }
  send(request);
}

void DesktopNotifier::send(const TRequest& request) {
  QVariantMap hints;
  hints.insert(QStringLiteral("suppress-sound"), true);
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.varloplayer.VarloPlayer"));
  hints.insert(QStringLiteral("category"), QStringLiteral("x-varloplayer.track"));
  if (!request.Cover.isNull()) {
    QImage image = request.Cover;
    if (image.width() > kCoverSide || image.height() > kCoverSide)
      image = image.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(TImageData{image}));
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  call << QStringLiteral("VarloPlayer") << lastId_ << QStringLiteral("org.varloplayer.VarloPlayer")
       << request.Summary << request.Body << QStringList() << hints << -1;
  pending_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* w) { onReply(w); });
}

void DesktopNotifier::onReply(QDBusPendingCallWatcher* watcher) {
  watcher->deleteLater();
  pending_ = false;
  const QDBusPendingReply<uint> reply = *watcher;
  const uint id = reply.isValid() ? reply.value() : 0;
  // A service that went away gives its numbers anew; start afresh then.
  lastId_ = id;
  emit answered(id);
  if (waiting_) {
    waiting_ = false;
    send(std::move(next_));
  }
}

}  // namespace varlo::shell
