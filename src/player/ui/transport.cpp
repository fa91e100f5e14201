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

void TfrmMP3Player::DoPlay() {
  Timer1->SetEnabled(true);
  notify(FOnNotifyPlay, this);
}

void TfrmMP3Player::DoStop() {
  Timer1->SetEnabled(false);
  StopSlideshowRotation();
  notify(FOnNotifyStop, this);
}

void TfrmMP3Player::DoPause() {
  Timer1->SetEnabled(false);
  StopSlideshowRotation();
  notify(FOnNotifyPause, this);
}

void TfrmMP3Player::DoNext() {
  notify(FOnNotifyNext, this);
  ++FileIndex;
  if (FileIndex == Edit1->count()) {
    DoStop();
    return;
  }
  // Past the end the name is empty, which LoadFile ignores.
  LoadFile(Edit1->itemText(FileIndex));
}

void TfrmMP3Player::DoPrev() { notify(FOnNotifyPrev, this); }
void TfrmMP3Player::DoStep() { notify(FOnNotifyStep, this); }
void TfrmMP3Player::DoBack() { notify(FOnNotifyBack, this); }
void TfrmMP3Player::DoRecord() { notify(FOnNotifyRecord, this); }
void TfrmMP3Player::DoEject() { notify(FOnNotifyEject, this); }

void TfrmMP3Player::MediaPlayer1PostClick(TMPBtnType button) {
  Timer1->SetEnabled(false);
  IsInTimer = false;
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

void TfrmMP3Player::btnAutoContinueClick() {
  SetAutoContinueIndex(autoContinueIndex_ == 0 ? 1 : 0);
}

void TfrmMP3Player::TrackBar2Change() {
  // After a failed open there is no track to seek in.
  if (IsInTimer || !IsFileLoaded || !MediaPlayer1->IsOpen()) return;
  MediaPlayer1->Seek(TrackBar2->Position());
  MediaPlayer1->Play();
  IsPlaying = true;
}

void TfrmMP3Player::TrackBar2MouseDown(Qt::MouseButton button, int x, int y) {
  // Taking hold of the handle starts a drag, which seeks when it ends.
  if (button == Qt::LeftButton && TrackBar2->OnHandle({x, y})) return;
  const int width = TrackBar2->width();
  // A bar without width has no position under the pointer.
  const std::int64_t target =
      width > 0 ? static_cast<std::int64_t>(x) * TrackBar2->Max() / width : 0;
  TrackBar2->SetPosition(static_cast<int>(std::clamp<std::int64_t>(target, INT_MIN, INT_MAX)));
  TrackBar2Change();
}

void TfrmMP3Player::TrackBar4Change() { SetMediaVolume(*MediaPlayer1, TrackBar4->Position()); }

void TfrmMP3Player::Time1Timer() {
  if (Tag == 1) return;
  if (IsDownLoadingImages && EndIndex > 0) {
    const QString folder = PictureCacheFolder();
    QStringList pictures;
    for (int i = 0; i < EndIndex; ++i)
      pictures << QDir(folder).filePath(QString::number(i) + QStringLiteral(".jpg"));
    AddSlideshowPictures(pictures);
    EndIndex = -1;
  }
  CheckPointerNowAndThen();
  if (!IsFileExists) {
    Timer1->SetEnabled(false);
    return;
  }
  if (ColorBox1->Selected() != Label1->Color()) ColorBox1Click();
  IsInTimer = true;
  if (IsScroll && IsPlaying) ScrollStep();
  if (IsPlaying) {
    // A handle the user holds stays under the pointer.
    if (!TrackBar2->isSliderDown())
      TrackBar2->SetPosition(
        static_cast<int>(std::clamp<std::int64_t>(MediaPlayer1->Position(), INT_MIN, INT_MAX)));
    if (MediaPlayer1->Position() == MediaPlayer1->Length()) {
      if (autoContinueIndex_ == 1)
        DoNext();
      else
        DoStop();
    }
  }
  IsInTimer = false;
}

}  // namespace varlo::player::ui
