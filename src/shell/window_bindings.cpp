#include "shell/window_bindings.h"

#include <QImage>
#include <QUrl>

#include "player/ui/player_window.h"
#include "shell/desktop_notifier.h"
#include "shell/mpris_service.h"

namespace varlo::shell {

void BindPlayModes(MprisService& mpris, player::ui::PlayerWindow& window) {
  mpris.SetPlayModes({[&window] { return window.RepeatMode(); },
                      [&window](player::TRepeatMode mode) { window.SetRepeatMode(mode); },
                      [&window] { return window.ShuffleOn(); },
                      [&window](bool on) { window.SetShuffleOn(on); }});
  window.OnPlayModesChanged = [&mpris] { mpris.PlayModesChanged(); };
}

void NotifyTrackChanges(player::ui::PlayerWindow& window, MprisService& mpris,
                        DesktopNotifier& notifier) {
  QObject::connect(&window, &QWidget::windowTitleChanged, &notifier, [&window, &mpris, &notifier] {
    if (!window.NotificationsOn() || window.isActiveWindow()) return;
    const QVariantMap track = mpris.Metadata();
    const QString title = track.value(QStringLiteral("xesam:title")).toString();
    if (title.isEmpty()) return;
    QStringList about;
    const QString artists = track.value(QStringLiteral("xesam:artist")).toStringList().join(", ");
    if (!artists.isEmpty()) about << artists;
    const QString album = track.value(QStringLiteral("xesam:album")).toString();
    if (!album.isEmpty()) about << album;
    const QUrl art(track.value(QStringLiteral("mpris:artUrl")).toString());
    notifier.Notify(title, about.join(QStringLiteral(" \u2014 ")),
                    art.isLocalFile() ? QImage(art.toLocalFile()) : QImage());
  });
}

}  // namespace varlo::shell
