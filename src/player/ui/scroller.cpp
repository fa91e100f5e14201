// The scrolling text: speed, letter size, colour, the mouse on the scroller
// surface, and the one-pixel step of the tick.
#include <QLayout>
#include <QTableView>
#include <algorithm>
#include <cstdint>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

void stepUp(ScrollLabel& label, int windowHeight) {
  label.setTop(label.top() - 1);
  if (label.top() + label.height() < 0) label.setTop(windowHeight);
}

}  // namespace

void PlayerWindow::scrollStep() {
  // Timed lyrics follow the song, not the tick.
  if (isLyricsTimed()) return;
  const int windowHeight = frameGeometry().height();
  stepUp(*credits_, windowHeight);
  stepUp(*slideshowCredits_, windowHeight);
}

void PlayerWindow::onSpeedChanged() {
  // At speed 100 the interval is 0, which TickTimer treats as not firing:
  // the text stands still, and the track plays on.
  tickTimer_->setInterval(std::max(0, 200 - 2 * speedBar_->position()));
  // A right-button drag sets the speed with the button held: the text shows it.
  tickTimer_->setEnabled(playback_->state() == Playback::Playing);
}

void PlayerWindow::onLetterSizeChanged() {
  const int size = letterSizeBar_->position();
  credits_->setFontSize(size);
  slideshowCredits_->setFontSize(size);
  // One row per line, and the rows that wrapping adds at this size.
  fitCreditsHeight();
  settleCredits();
}

void PlayerWindow::onTextColourChosen() {
  const QColor colour = textColourBox_->selected();
  credits_->setFontColor(colour);
  credits_->setColor(windowColor());
  setLabelColor(slideshowCredits_, colour);
  setLabelColor(detailsNames_, colour);
  setLabelColor(detailsValues_, colour);
}

void PlayerWindow::setLabelColor(ScrollLabel* label, const QColor& colour) {
  // The label draws with its own font colour, so one setting serves both.
  label->setFontColor(colour);
}

void PlayerWindow::onSurfaceMouseDown(Qt::MouseButton button, Qt::MouseButtons,
                                      Qt::KeyboardModifiers, const QPoint& windowPos) {
  isDown_ = true;
  tickTimer_->setEnabled(false);
  saveY_ = windowPos.y();
  saveTop_ = credits_->top();
  saveSpeed_ = speedBar_->position();
  timedMouseDown(button, windowPos);
}

void PlayerWindow::onSurfaceMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                      const QPoint& windowPos) {
  pointerMoved(buttons);
  if (!isDown_) return;
  if (isLyricsTimed()) {
    timedMouseMove(windowPos);
    return;
  }
  const Qt::KeyboardModifiers keys =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (buttons == Qt::RightButton && keys == Qt::NoModifier) {
    speedBar_->setPosition(saveSpeed_ + saveY_ - windowPos.y());
    return;
  }
  // Window coordinates do not move with the labels, so the text follows the pointer.
  const int top = saveTop_ + windowPos.y() - saveY_;
  credits_->setTop(top);
  slideshowCredits_->setTop(top);
}

void PlayerWindow::onSurfaceMouseUp() {
  timedMouseUp();
  resumeScroll();
}

void PlayerWindow::onSurfaceMouseLeave() {
  resumeScroll();
  if (isChanged_ || catalogue().IsChanged()) {
    isChanged_ = false;
    catalogue().SetIsChanged(false);
    refreshTrackDetails(false);
    updatePanelsVisibility();
  }
}

void PlayerWindow::onSurfaceDoubleClick() {
  if (timedDoubleClick()) return;
  credits_->setTop(0);
  slideshowCredits_->setTop(0);
}

void PlayerWindow::onSurfaceWheel(int delta, const QPoint& globalPos) {
  if (catalogueGrid_->isHidden()) return;
  const int step = delta > 0 ? 1 : -1;
  if (detailsPanel_->rect().contains(detailsPanel_->mapFromGlobal(globalPos))) {
    // A font needs at least one point.
    detailsNames_->setFontSize(std::max(1, detailsNames_->fontSize() + step));
    sizeDetailsPanel();
  } else {
    letterSizeBar_->setPosition(letterSizeBar_->position() + step);
  }
}

void PlayerWindow::onResize() {
  // The labels take the scroll area's width, not the window's: text the
  // window's frame or the grid covers could not be read.
  fitCreditsWidth();
  const int width = frameGeometry().width();
  const int rest = (width - smallLettersIcon_->width() - openButton_->width() -
                    largeLettersIcon_->width() - textColourBox_->width()) /
                   2;
  speedBar_->resize(std::max(0, rest), speedBar_->height());
  // The row's layout has the last word: the bar fills what its neighbours leave.
  topBar_->layout()->invalidate();
  topBar_->layout()->activate();
  sizeDetailsPanel();
}

void PlayerWindow::resumeScroll() {
  isDown_ = false;
  runTickWhilePlaying();
}

}  // namespace varlo::player::ui
