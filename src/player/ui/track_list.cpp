// The track list in trackListBox_'s drop-down: a choice, the open button and
// files dropped on the window.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"
#include "tags/picture_stripping.h"

namespace varlo::player::ui {

void PlayerWindow::stripPictures(const QString& fileName) {
  try {
    // Only a file that would lose something is asked about, or rewritten.
    if (!tags::HoldsPictureFrames(*id3v2_, FileNameBytes(fileName))) {
      id3v2_->SetActive(false);
      return;
    }
    if (!mayStripPictures()) {
      id3v2_->SetActive(false);
      return;
    }
    if (tags::StripPictureFrames(*id3v2_, FileNameBytes(fileName))) id3v2_->SetActive(false);
  } catch (const std::exception& e) {
    // A file that cannot be rewritten (a read-only folder or disc, another
    // user's file) is left as it was and still plays; the reason is told
    // once per file, not at every replay.
    try {
      id3v2_->SetActive(false);
    } catch (const std::exception&) {
    }
    if (!stripFailures_.insert(fileName.toCaseFolded()).second) return;
    // Told once the track plays (and, at start-up, once the window is up).
    const QString text =
        tr("The pictures could not be removed from \"%1\"; it plays unchanged.\n\n%2")
            .arg(ShownFileName(QFileInfo(fileName).fileName()), QString::fromUtf8(e.what()));
    QTimer::singleShot(0, this, [this, text] { showError(this, text); });
  }
}

void PlayerWindow::onTrackChosen() {
  const int index = trackListBox_->currentIndex();
  if (index < 0) return;
  // The choice plays; Next goes on from where it stood.
  playback_->load(playback_->tracks()->text(index));
}

void PlayerWindow::onOpenClicked() {
  const QString fileName = trackListBox_->currentText();
  // With no file named (an empty edit, or the caption shown at start) the
  // button offers the Open dialog.
  if (fileName.trimmed().isEmpty() ||
      (fileName == QStringLiteral("VarloPlayer") &&
       !std::filesystem::is_regular_file(FileNameStatus(fileName)))) {
    openFilesDialog();
    return;
  }
  // A folder or a FIFO gets the playback's own message.
  if (!std::filesystem::exists(FileNameStatus(fileName))) {
    showMessage(this, tr("File does not exist!"));
    return;
  }
  playback_->load(fileName);
}

void PlayerWindow::onFilesDropped(const QStringList& dropped) {
  std::vector<TPlaylistEntry> files = expandSources(dropped);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const TPlaylistEntry& f) {
                               return !FileNameText(f.Path).endsWith(QStringLiteral(".mp3"),
                                                                    Qt::CaseInsensitive);
                             }),
              files.end());
  const std::vector<int> at = playback_->add(files);
  const int first = at.empty() ? -1 : at.front();
  // The first dropped file plays and the list goes on from it; with none,
  // the list plays from its start.
  if (first >= 0)
    playback_->playEntry(first);
  else if (playback_->tracks()->count() > 0)
    playback_->playEntry(0);
  else
    playback_->stop();
}

}  // namespace varlo::player::ui
