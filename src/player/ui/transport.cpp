// The transport operations, the position and volume bars, auto-continue and
// the tick.
#include <QComboBox>
#include <QDir>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

void notify(const TNotifyEvent& event, QObject* sender) {
  if (event) event(sender);
}

}  // namespace

void PlayerWindow::DoPlay() {
  tickTimer_->SetEnabled(true);
  notify(FOnNotifyPlay, this);
}

void PlayerWindow::DoStop() {
  tickTimer_->SetEnabled(false);
  StopSlideshowRotation();
  notify(FOnNotifyStop, this);
}

void PlayerWindow::DoPause() {
  tickTimer_->SetEnabled(false);
  SettleCredits();
  StopSlideshowRotation();
  notify(FOnNotifyPause, this);
}

void PlayerWindow::DoNext() {
  notify(FOnNotifyNext, this);
  if (!playsInListOrder()) {
    playNextInOrder(false);
    return;
  }
  ++fileIndex_;
  if (fileIndex_ == trackListBox_->count()) {
    DoStop();
    return;
  }
  // Past the end the name is empty, which LoadFile ignores.
  LoadFile(trackListBox_->itemText(fileIndex_));
}

void PlayerWindow::DoPrev() { notify(FOnNotifyPrev, this); }
void PlayerWindow::DoStep() { notify(FOnNotifyStep, this); }
void PlayerWindow::DoBack() { notify(FOnNotifyBack, this); }
void PlayerWindow::DoRecord() { notify(FOnNotifyRecord, this); }
void PlayerWindow::DoEject() { notify(FOnNotifyEject, this); }

void PlayerWindow::onTransportClicked(TransportButton button) {
  tickTimer_->SetEnabled(false);
  isInTimer_ = false;
  switch (button) {
    case btPlay:
      DoPlay();
      break;
    case btPause:
      DoPause();
      break;
    case btStop:
      DoStop();
      break;
    case btNext:
      DoNext();
      break;
    case btPrev:
      DoPrev();
      break;
    case btStep:
      DoStep();
      break;
    case btBack:
      DoBack();
      break;
    case btRecord:
      DoRecord();
      break;
    case btEject:
      DoEject();
      break;
  }
}

void PlayerWindow::onAutoContinueClicked() {
  SetAutoContinueIndex(autoContinueIndex_ == 0 ? 1 : 0);
}

void PlayerWindow::onPositionChanged() {
  // After a failed open there is no track to seek in.
  if (isInTimer_ || !isFileLoaded_ || !mediaPlayer_->IsOpen()) return;
  mediaPlayer_->Seek(positionBar_->Position());
  mediaPlayer_->Play();
  isPlaying_ = true;
}

void PlayerWindow::onPositionBarPressed(Qt::MouseButton button, int x, int y) {
  // Taking hold of the handle starts a drag, which seeks when it ends.
  if (button == Qt::LeftButton && positionBar_->OnHandle({x, y})) return;
  const int width = positionBar_->width();
  // A bar without width has no position under the pointer.
  const std::int64_t target =
      width > 0 ? static_cast<std::int64_t>(x) * positionBar_->Max() / width : 0;
  positionBar_->SetPosition(static_cast<int>(std::clamp<std::int64_t>(target, INT_MIN, INT_MAX)));
  onPositionChanged();
}

void PlayerWindow::onVolumeChanged() { SetMediaVolume(*mediaPlayer_, volumeBar_->Position()); }

void PlayerWindow::onTick() {
  if (firstRunTag_ == 1) return;
  if (isDownLoadingImages_ && endIndex_ > 0) {
    const QString folder = PictureCacheFolder();
    QStringList pictures;
    for (int i = 0; i < endIndex_; ++i)
      pictures << QDir(folder).filePath(QString::number(i) + QStringLiteral(".jpg"));
    AddSlideshowPictures(pictures);
    endIndex_ = -1;
  }
  CheckPointerNowAndThen();
  if (!isFileExists_) {
    tickTimer_->SetEnabled(false);
    return;
  }
  if (textColourBox_->Selected() != credits_->Color()) onTextColourChosen();
  isInTimer_ = true;
  if (isScroll_ && isPlaying_) ScrollStep();
  if (isPlaying_) {
    // A handle the user holds stays under the pointer.
    if (!positionBar_->isSliderDown())
      positionBar_->SetPosition(
          static_cast<int>(std::clamp<std::int64_t>(mediaPlayer_->Position(), INT_MIN, INT_MAX)));
    if (mediaPlayer_->Position() == mediaPlayer_->Length()) {
      if (!playsInListOrder())
        playNextInOrder(true);
      else if (autoContinueIndex_ == 1)
        DoNext();
      else
        DoStop();
    }
  }
  isInTimer_ = false;
}

}  // namespace varlo::player::ui
