// Playlists open wherever MP3 files do, as the files they list; the track
// list can be saved as one.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "player/playlist_file.h"
#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

QStringList PlayerWindow::ExpandPlaylists(const QStringList& files) {
  QStringList out, said;
  for (const QString& file : files) {
    const std::string path = FileNameBytes(file);
    if (!IsPlaylistName(path)) {
      out << file;
      continue;
    }
    const TPlaylist list = ReadPlaylist(path);
    if (!list.Error.empty()) {
      said << QStringLiteral("%1 could not be read: %2")
                  .arg(ShownFileName(file), QString::fromStdString(list.Error));
      continue;
    }
    for (const TPlaylistEntry& entry : list.Entries) out << FileNameText(entry.Path);
    const std::string skipped = SkippedEntriesMessage(path, list);
    if (!skipped.empty()) said << QString::fromStdString(skipped);
  }
  // After the handler, so that a start or a drop is not held by the box.
  if (!said.isEmpty())
    QTimer::singleShot(0, this, [this, text = said.join(u'\n')] { ShowMessage(this, text); });
  return out;
}

void PlayerWindow::SaveTrackListAs() {
  const TrackList& tracks = *playback_->tracks();
  if (tracks.count() == 0) return;
  const QFileInfo current(playback_->currentFile());
  const QString folder = !playback_->currentFile().isEmpty() && current.isFile()
                             ? current.absolutePath()
                             : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  QString name = QFileDialog::getSaveFileName(this, tr("Save track list"),
                                              folder + QStringLiteral("/Track list.m3u8"),
                                              tr("M3U8 playlists (*.m3u8)"));
  if (name.isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".m3u8");
  std::vector<TPlaylistEntry> entries;
  entries.reserve(static_cast<std::size_t>(tracks.count()));
  for (int i = 0; i < tracks.count(); ++i) {
    TPlaylistEntry entry;
    entry.Path = tracks.bytes(i);
    entries.push_back(std::move(entry));
  }
  std::string error;
  if (!WritePlaylist(QFile::encodeName(name).toStdString(), entries, error))
    ShowMessage(this, QStringLiteral("The track list could not be saved in %1: %2")
                          .arg(name, QString::fromStdString(error)));
}

}  // namespace varlo::player::ui
