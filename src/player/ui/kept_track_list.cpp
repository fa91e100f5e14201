// The track list kept across starts: saved when the window closes, restored
// paused by a start that names no files.
#include <QFile>
#include <cstdio>

#include "player/kept_track_list.h"
#include "player/whole_file.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// Beside the kept list: what the last close could not keep.
constexpr char kUnsavedNoteName[] = "VarloPlayer.unsaved";
// A note is a few lines; anything larger is not one of ours.
constexpr std::size_t kMaxNoteBytes = 64 * 1024;

std::string notePath(const QString& stateFolder) {
  return QFile::encodeName(stateFolder).toStdString() + "/" + kUnsavedNoteName;
}

}  // namespace

QString PlayerWindow::saveTrackList() {
  if (stateFolder_.isEmpty()) return {};
  std::string error;
  if (SaveKeptTrackList(*playback_, QFile::encodeName(stateFolder_).toStdString(), error))
    return {};
  return tr("The track list could not be kept: %1").arg(QString::fromStdString(error));
}

void PlayerWindow::reportUnsaved(const QStringList& problems) {
  if (problems.isEmpty()) return;
  for (const QString& problem : problems)
    std::fprintf(stderr, "varlo-player: %s\n", problem.toLocal8Bit().constData());
  if (stateFolder_.isEmpty()) return;
  std::string error;
  // Best effort: a folder that takes nothing leaves standard error as the only word.
  ReplaceWholeFile(notePath(stateFolder_), problems.join(u'\n').toStdString(), error);
}

void PlayerWindow::showWhatTheLastCloseLost() {
  if (stateFolder_.isEmpty()) return;
  const std::string path = notePath(stateFolder_);
  std::string note, error;
  if (ReadBoundedFile(path, note, error, kMaxNoteBytes) == rfMissing) return;
  std::remove(path.c_str());
  if (note.empty()) return;
  showMessage(
      this, tr("When VarloPlayer last closed:") + QLatin1Char('\n') + QString::fromStdString(note));
}

void PlayerWindow::restoreTrackList() {
  // A list handed over meanwhile stays as it is.
  if (!stateFolder_.isEmpty() && playback_->tracks()->count() == 0) {
    std::string message;
    RestoreKeptTrackList(*playback_, QFile::encodeName(stateFolder_).toStdString(), message);
    if (!message.empty()) showMessage(this, QString::fromStdString(message));
  }
  // A bar without a track shows no place in a track played before.
  if (!playback_->isOpen()) showPosition(0);
}

}  // namespace varlo::player::ui
