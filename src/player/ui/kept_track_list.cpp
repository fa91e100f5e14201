// The track list kept across starts: saved when the window closes, restored
// paused by a start that names no files.
#include <QComboBox>
#include <QFile>
#include <algorithm>
#include <climits>

#include "player/track_list_state.h"
#include "player/ui/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

std::string statePath(const QString& folder) {
  return TrackListStatePath(QFile::encodeName(folder).toStdString());
}

}  // namespace

void PlayerWindow::SaveTrackList() {
  if (stateFolder_.isEmpty()) return;
  TTrackListState state;
  for (int i = 0; i < trackListBox_->count(); ++i)
    state.Files.push_back(FileNameBytes(trackListBox_->itemText(i)));
  if (fileIndex_ >= 0 && fileIndex_ < trackListBox_->count()) {
    state.Current = fileIndex_;
    if (isFileLoaded_ && mediaPlayer_->IsOpen()) state.PositionMs = mediaPlayer_->Position();
  }
  std::string error;
  if (!SaveTrackListState(statePath(stateFolder_), state, error))
    ShowMessage(
        this, QStringLiteral("The track list could not be kept: ") + QString::fromStdString(error));
}

void PlayerWindow::RestoreTrackList() {
  if (!stateFolder_.isEmpty() && trackListBox_->count() == 0) {
    std::string message;
    const TTrackListState state = LoadTrackListState(statePath(stateFolder_), message);
    if (!message.empty()) ShowMessage(this, QString::fromStdString(message));
    for (const std::string& file : state.Files) AddToList(FileNameText(file));
    if (state.Current >= 0 && state.Current < trackListBox_->count()) {
      fileIndex_ = state.Current;
      LoadFile(trackListBox_->itemText(state.Current));
      if (isFileLoaded_ && mediaPlayer_->IsOpen()) {
        // A seek stops the device; playing and pausing at once leaves it paused there.
        mediaPlayer_->Seek(std::clamp<std::int64_t>(state.PositionMs, 0, mediaPlayer_->Length()));
        mediaPlayer_->Play();
        mediaPlayer_->Pause();
        DoPause();
        positionBar_->SetPosition(
            static_cast<int>(std::clamp<std::int64_t>(mediaPlayer_->Position(), 0, INT_MAX)));
        UpdateTimeReadout();
      }
    }
  }
  // A bar without a track shows no place in a track played before.
  if (!isFileLoaded_) positionBar_->SetPosition(0);
}

}  // namespace varlo::player::ui
