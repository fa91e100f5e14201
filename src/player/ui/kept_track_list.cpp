// The track list kept across starts: saved when the window closes, restored
// paused by a start that names no files.
#include <QFile>

#include "player/kept_track_list.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

void PlayerWindow::SaveTrackList() {
  if (stateFolder_.isEmpty()) return;
  std::string error;
  if (!SaveKeptTrackList(*playback_, QFile::encodeName(stateFolder_).toStdString(), error))
    ShowMessage(
        this, QStringLiteral("The track list could not be kept: ") + QString::fromStdString(error));
}

void PlayerWindow::RestoreTrackList() {
  // A list handed over meanwhile stays as it is.
  if (!stateFolder_.isEmpty() && playback_->tracks()->count() == 0) {
    std::string message;
    RestoreKeptTrackList(*playback_, QFile::encodeName(stateFolder_).toStdString(), message);
    if (!message.empty()) ShowMessage(this, QString::fromStdString(message));
  }
  // A bar without a track shows no place in a track played before.
  if (!playback_->isOpen()) showPosition(0);
}

}  // namespace varlo::player::ui
