// The transport: the buttons, the position and volume bars and auto-continue
// hand the user's presses to the playback; what the playback does comes back
// to the window by its signals. The tick only scrolls.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

int barValue(std::int64_t ms) { return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX)); }

}  // namespace

void PlayerWindow::connectPlayback() {
  Playback* p = playback_;
  connect(p, &Playback::aboutToOpen, this, [this](const QString& f) { onAboutToOpen(f); });
  connect(p, &Playback::trackChanged, this, [this] { onTrackChanged(); });
  connect(p, &Playback::stateChanged, this, [this](Playback::State s) { onStateChanged(s); });
  connect(p, &Playback::positionChanged, this, [this](std::int64_t ms) { onPlaybackPosition(ms); });
  connect(p, &Playback::lengthChanged, this, [this](std::int64_t ms) { onLengthChanged(ms); });
  connect(p, &Playback::openFailed, this,
          [this](const QString& f, const QString& why) { onOpenFailed(f, why); });
  connect(p, &Playback::modesChanged, this, [this] { onModesChanged(); });
  connect(p, &Playback::volumeChanged, this, [this](int volume) {
    if (volumeBar_->position() != volume) volumeBar_->setPosition(volume);
  });
}

void PlayerWindow::onAboutToOpen(const QString& fileName) {
  // Also for a track made ready to follow the one playing; the edit names a
  // track only once it plays (onTrackChanged) or fails to (onOpenFailed).
  if (catalogue().IsPropertyChecked(kDeleteImagesFrames)) stripPictures(fileName);
}

void PlayerWindow::onTrackChanged() {
  // A failed open leaves the caption and the details of the track before.
  if (!playback_->isOpen()) return;
  const QString fileName = playback_->currentFile();
  const int index = playback_->current();
  // The entry shown is also the one selected, so that the combo box itself
  // never finds a "new" match in the edit text and reports it as a choice.
  if (index >= 0 && trackListBox_->currentIndex() != index) {
    const QSignalBlocker block(trackListBox_);
    // A box whose edit does not hold the entry's text yet has its completer
    // look for it through the list, up to the entry's row, at every Next.
    trackListBox_->lineEdit()->setText(trackListBox_->itemText(index));
    trackListBox_->setCurrentIndex(index);
  }
  if (trackListBox_->currentText() != fileName) trackListBox_->setEditText(fileName);
  shownFile_ = fileName;
  onSpeedChanged();
  setWindowTitle(QStringLiteral("VarloPlayer - ") + ShownFileName(QFileInfo(fileName).fileName()));
  refreshTrackDetails(true);

  const QString caption = credits_->caption();
  fillSlideshow();
  credits_->setCaption(caption);

  catalogue().ReadOptions();
  isScroll_ = catalogue().IsScroll();
  isDisplayWikiImages_ = catalogue().IsDisplayWikiImages();

  // With scrolling on, the text rises from just above the transport.
  const int top = isScroll_ ? frameGeometry().height() - positionBar_->height() -
                                  transportButtons_->height()
                            : 0;
  credits_->setTop(top);
  slideshowCredits_->setTop(top);
  onResize();
}

void PlayerWindow::onStateChanged(Playback::State state) {
  runTickWhilePlaying();
  if (state == Playback::Playing) return;
  // A stopped or paused track keeps its picture until the next one.
  stopSlideshowRotation();
  settleCredits();
  showPosition(playback_->position());
  updateTimeReadout();
}

void PlayerWindow::onPlaybackPosition(std::int64_t ms) {
  showPosition(ms);
  updateTimeReadout();
}

void PlayerWindow::onLengthChanged(std::int64_t ms) {
  {
    const QSignalBlocker block(positionBar_);
    positionBar_->setMax(barValue(ms));
  }
  updateTimeReadout();
}

void PlayerWindow::onOpenFailed(const QString& fileName, const QString& reason) {
  // The edit names the file at hand even though it did not open.
  if (trackListBox_->currentText() != fileName) trackListBox_->setEditText(fileName);
  // The device's reason follows, so that the user can do something about it.
  showMessage(this, tr("Can not play file!") + QLatin1Char('\n') + reason);
}

void PlayerWindow::showPosition(std::int64_t ms) {
  // A handle the user holds stays under the pointer.
  if (positionBar_->isSliderDown()) return;
  positionBar_->setPosition(barValue(ms));
}

void PlayerWindow::runTickWhilePlaying() {
  tickTimer_->setEnabled(playback_->state() == Playback::Playing && !isDown_);
}

void PlayerWindow::onTransportClicked(TransportButton button) {
  switch (button) {
    case btPlay:
      playback_->play();
      break;
    case btPause:
      // Pauses a playing track, and takes a paused one up again.
      if (playback_->state() == Playback::Paused)
        playback_->play();
      else
        playback_->pause();
      break;
    case btStop:
      playback_->stop();
      break;
    case btNext:
      playback_->next();
      break;
    case btPrev:
      playback_->previous();
      break;
    case btStep:
      seekBy(kSeekStepMs);
      break;
    case btBack:
      seekBy(-kSeekStepMs);
      break;
    case btRecord:
      break;
    case btEject:
      openFilesDialog();
      break;
  }
}

void PlayerWindow::onAutoContinueClicked() {
  setAutoContinueIndex(autoContinueIndex() == 0 ? 1 : 0);
}

void PlayerWindow::onPositionChanged() {
  if (!playback_->isOpen()) return;
  playback_->seek(positionBar_->position());
  playback_->play();
}

void PlayerWindow::onPositionBarPressed(Qt::MouseButton button, int x, int y) {
  // Taking hold of the handle starts a drag, which seeks when it ends.
  if (button == Qt::LeftButton && positionBar_->onHandle({x, y})) return;
  const int width = positionBar_->width();
  // A bar without width has no position under the pointer.
  const std::int64_t target =
      width > 0 ? static_cast<std::int64_t>(x) * positionBar_->max() / width : 0;
  {
    const QSignalBlocker block(positionBar_);
    positionBar_->setPosition(static_cast<int>(std::clamp<std::int64_t>(target, INT_MIN, INT_MAX)));
  }
  onPositionChanged();
}

void PlayerWindow::onVolumeChanged() { playback_->setVolume(volumeBar_->position()); }

void PlayerWindow::seekBy(int ms) {
  if (!playback_->isOpen()) return;
  playback_->seek(playback_->position() + ms);
  playback_->play();
}

void PlayerWindow::onTick() {
  if (firstRunTag_ == 1) return;
  if (isDownLoadingImages_ && endIndex_ > 0) {
    const QString folder = pictureCacheFolder();
    QStringList pictures;
    for (int i = 0; i < endIndex_; ++i)
      pictures << QDir(folder).filePath(QString::number(i) + QStringLiteral(".jpg"));
    addSlideshowPictures(pictures);
    endIndex_ = -1;
  }
  if (textColourBox_->selected() != credits_->color()) onTextColourChosen();
  if (isScroll_ && playback_->state() == Playback::Playing) scrollStep();
}

}  // namespace varlo::player::ui
