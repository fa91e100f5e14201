// Playlists and folders open wherever MP3 files do, as the files they hold;
// the track list can be searched, edited and saved as a playlist.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>
#include <QStandardPaths>
#include <QTimer>

#include "player/list_sources.h"
#include "player/playlist_file.h"
#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/jump_to_track.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

// Each source goes to ExpandListSources as file-name bytes, which opens playlists and folders into
// entries; its messages come back as bytes, are shown as file names and are joined into one box,
// one per line, rather than a box each.
std::vector<TPlaylistEntry> PlayerWindow::expandSources(const QStringList& sources) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(sources.size()));
  for (const QString& source : sources) paths.push_back(FileNameBytes(source));
  TListSources found = ExpandListSources(paths);
  QStringList said;
  for (const std::string& line : found.Messages) said << ShownFileName(FileNameText(line));
  // After the handler, so that a start or a drop is not held by the box.
  if (!said.isEmpty())
    QTimer::singleShot(0, this, [this, text = said.join(u'\n')] { showMessage(this, text); });
  // found is local, so its entries are moved out instead of copied.
  return std::move(found.Files);
}

void PlayerWindow::openFolderDialog() {
  const QFileInfo current(playback_->currentFile());
  // Starts in the current file's folder when there is a current file that exists as a file,
  // otherwise in the user's music folder.
  const QString start = !playback_->currentFile().isEmpty() && current.isFile()
                            ? current.absolutePath()
                            : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  const QUrl folder =
      QFileDialog::getExistingDirectoryUrl(this, tr("Open folder"), LocalFileUrl(start));
  // A cancelled dialog gives an empty URL, which is not a local file, so nothing opens; a chosen
  // folder takes the same path as a dropped one.
  if (folder.isLocalFile()) onFilesDropped({LocalFileName(folder)});
}

void PlayerWindow::jumpToTrack() {
  // While jumpDialog_ still points at a dialog, it is brought forward rather than a second one
  // made.
  if (jumpDialog_) {
    jumpDialog_->raise();
    jumpDialog_->activateWindow();
    return;
  }
  jumpDialog_ = new JumpToTrack(playback_, this);
  // The dialog is deleted when it closes.
  jumpDialog_->setAttribute(Qt::WA_DeleteOnClose);
  jumpDialog_->show();
  jumpDialog_->raise();
  jumpDialog_->activateWindow();
}

void PlayerWindow::removeChosenEntry() {
  // A negative index means no entry is chosen, and nothing is removed.
  const int chosen = trackListBox_->currentIndex();
  if (chosen >= 0) playback_->remove({chosen});
}

void PlayerWindow::queueChosenEntry() {
  const int chosen = trackListBox_->currentIndex();
  // The chosen entry goes as a one-element list; toggling it again undoes the queueing.
  if (chosen >= 0) playback_->toggleQueued({chosen});
}

void PlayerWindow::addListMenuItems(QMenu& menu) {
  menu.addSeparator();
  // Enabling is fixed when the menu is built: any for a non-empty list, chosen for a current
  // entry.
  const bool any = playback_->tracks()->count() > 0;
  const bool chosen = trackListBox_->currentIndex() >= 0;
  menu.addAction(tr("Jump to track\u2026"), this, [this] { jumpToTrack(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  menu.addAction(tr("Open folder\u2026"), this, [this] { openFolderDialog(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  // Checking chosen first keeps row -1 from being asked; a QueueRole above zero means queued, so
  // the item offers to undo it.
  const bool queued =
      chosen && trackListBox_->view()->model()->index(trackListBox_->currentIndex(), 0)
                        .data(TrackList::QueueRole)
                        .toInt() > 0;
  menu.addAction(queued ? tr("Do not play next") : tr("Play next"), this,
                 [this] { queueChosenEntry(); })
      ->setEnabled(chosen);
  menu.addAction(tr("Remove from list"), this, [this] { removeChosenEntry(); })->setEnabled(chosen);
  menu.addAction(tr("Remove missing files"), this, [this] { playback_->removeMissing(); })
      ->setEnabled(any);
  menu.addAction(tr("Clear list"), this, [this] { playback_->clear(); })->setEnabled(any);
  QMenu* sort = menu.addMenu(tr("Sort by"));
  sort->setEnabled(any);
  // QT_TR_NOOP only marks the names; tr(name) translates each as its action is added, and each
  // action keeps its own key.
  const std::pair<const char*, TTrackSortKey> keys[] = {
      {QT_TR_NOOP("Title"), tsTitle},
      {QT_TR_NOOP("Artist"), tsArtist},
      {QT_TR_NOOP("Album"), tsAlbum},
      {QT_TR_NOOP("File name"), tsFileName},
      {QT_TR_NOOP("Track number"), tsTrackNumber}};
  for (const auto& [name, key] : keys)
    sort->addAction(tr(name), this, [this, key = key] { playback_->sortBy(key); });
  menu.addAction(tr("Save track list\u2026"), this, [this] { saveTrackListAs(); })->setEnabled(any);
}

void PlayerWindow::saveTrackListAs() {
  const TrackList& tracks = *playback_->tracks();
  // An empty list leaves nothing to write, whatever called this.
  if (tracks.count() == 0) return;
  const QFileInfo current(playback_->currentFile());
  const QString folder = !playback_->currentFile().isEmpty() && current.isFile()
                             ? current.absolutePath()
                             : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // Proposes "Track list.m3u8" in the same start folder openFolderDialog uses.
  QString name = QFileDialog::getSaveFileName(
      this, tr("Save track list"),
      folder + QLatin1Char('/') + tr("Track list") + QStringLiteral(".m3u8"),
      tr("M3U8 playlists (*.m3u8)"));
  // An empty name means the dialog was cancelled.
  if (name.isEmpty()) return;
  // The extension is added only when there is none: "mix" becomes "mix.m3u8", while "mix.txt"
  // stays as typed.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".m3u8");
  std::vector<TPlaylistEntry> entries;
  entries.reserve(static_cast<std::size_t>(tracks.count()));
  for (int i = 0; i < tracks.count(); ++i) {
    TPlaylistEntry entry;
    entry.Path = tracks.bytes(i);
    entry.DurationMs = tracks.lengthMs(i);
    const QString artist = tracks.artist(i);
    const QString title = tracks.title(i);
    // Artist "A" and title "B" give "A - B"; with no artist the title stands alone.
    entry.Title = (artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title).toStdU16String();
    entries.push_back(std::move(entry));
  }
  std::string error;
  // The name goes to WritePlaylist as local file-name bytes; on failure its error text is shown
  // with the name.
  if (!WritePlaylist(QFile::encodeName(name).toStdString(), entries, error))
    showMessage(
        this,
        tr("The track list could not be saved in %1: %2").arg(name, QString::fromStdString(error)));
}

}  // namespace varlo::player::ui
