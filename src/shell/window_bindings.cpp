/*
 * Connects MprisService's signals to PlayerWindow's actions and the window's lyrics back to MPRIS.
 * On each Playback track change, it builds a desktop notification from the metadata MPRIS
 * publishes. Each connection ends when its context object is destroyed, but the lambdas also hold
 * plain references to the other objects.
 */
#include "shell/window_bindings.h"

#include <QImage>
#include <QUrl>

#include "player/playback.h"
#include "player/ui/player_window.h"
#include "shell/desktop_notifier.h"
#include "shell/mpris_service.h"

namespace varlo::shell {

void bindMprisToWindow(MprisService& mpris, player::ui::PlayerWindow& window) {
  QObject::connect(&mpris, &MprisService::raiseRequested, &window,
                   [&window] { window.bringToFront(); });
  QObject::connect(&mpris, &MprisService::quitRequested, &window, [&window] { window.close(); });
  // After the call has had its answer: whatever the files bring (a message
  // about a playlist, a long list) does not hold the caller.
  QObject::connect(
      &mpris, &MprisService::openRequested, &window,
      [&window](const QStringList& files) { window.onFilesDropped(files); },
      Qt::QueuedConnection);
  QObject::connect(&window, &player::ui::PlayerWindow::lyricsChanged, &mpris,
                   [&mpris](const QString& file, const QString& text) {
                     mpris.setLyrics(file, text);
                   });
}

void notifyTrackChanges(player::Playback& playback, player::ui::PlayerWindow& window,
                        MprisService& mpris, DesktopNotifier& notifier) {
  // The notifier is the context object, so this connection ends with it; playback, window and
  // mpris are only referenced.
  QObject::connect(&playback, &player::Playback::trackChanged, &notifier,
                   [&playback, &window, &mpris, &notifier] {
                     if (!playback.isOpen() || !window.notificationsOn() ||
                         window.isActiveWindow())
                       return;
                     // The notification reuses the MPRIS metadata, so it shows the same title,
                     // artists and album that MPRIS reports.
                     const QVariantMap track = mpris.Metadata();
                     const QString title = track.value(QStringLiteral("xesam:title")).toString();
                     // A track with no title gets no notification at all.
                     if (title.isEmpty()) return;
                     QStringList about;
                     // Artists ["A", "B"] and album "C" give the body "A, B — C"; with no album
                     // the body is just "A, B".
                     const QString artists =
                         track.value(QStringLiteral("xesam:artist")).toStringList().join(", ");
                     if (!artists.isEmpty()) about << artists;
                     const QString album = track.value(QStringLiteral("xesam:album")).toString();
                     if (!album.isEmpty()) about << album;
                     const QUrl art(track.value(QStringLiteral("mpris:artUrl")).toString());
                     // Only a local cover file is loaded; a remote or empty art URL gives an empty
                     // image.
                     notifier.notify(title, about.join(QStringLiteral(" \u2014 ")),
                                     art.isLocalFile() ? QImage(art.toLocalFile()) : QImage());
                   });
}

}  // namespace varlo::shell
