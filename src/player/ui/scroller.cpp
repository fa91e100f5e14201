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
  label.SetTop(label.Top() - 1);
  if (label.Top() + label.height() < 0) label.SetTop(windowHeight);
}

}  // namespace

void PlayerWindow::ScrollStep() {
  // Timed lyrics follow the song, not the tick.
  if (IsLyricsTimed()) return;
  const int windowHeight = frameGeometry().height();
  stepUp(*credits_, windowHeight);
  stepUp(*slideshowCredits_, windowHeight);
}

void PlayerWindow::onSpeedChanged() {
  // At speed 100 the interval is 0, which TickTimer treats as not firing:
  // the text stands still, and the track plays on.
  tickTimer_->SetInterval(std::max(0, 200 - 2 * speedBar_->Position()));
  // A right-button drag sets the speed with the button held: the text shows it.
  tickTimer_->SetEnabled(playback_->state() == Playback::Playing);
}

void PlayerWindow::onLetterSizeChanged() {
  const int size = letterSizeBar_->Position();
  credits_->SetFontSize(size);
  slideshowCredits_->SetFontSize(size);
  // One row per line, and the rows that wrapping adds at this size.
  FitCreditsHeight();
  SettleCredits();
}

void PlayerWindow::onTextColourChosen() {
  const QColor colour = textColourBox_->Selected();
  credits_->SetFontColor(colour);
  credits_->SetColor(WindowColor());
  SetLabelColor(slideshowCredits_, colour);
  SetLabelColor(detailsNames_, colour);
  SetLabelColor(detailsValues_, colour);
}

void PlayerWindow::SetLabelColor(ScrollLabel* label, const QColor& colour) {
  // The label draws with its own font colour, so one setting serves both.
  label->SetFontColor(colour);
}

void PlayerWindow::onSurfaceMouseDown(Qt::MouseButton button, Qt::MouseButtons,
                                      Qt::KeyboardModifiers, const QPoint& windowPos) {
  isDown_ = true;
  tickTimer_->SetEnabled(false);
  saveY_ = windowPos.y();
  saveTop_ = credits_->Top();
  saveSpeed_ = speedBar_->Position();
  timedMouseDown(button, windowPos);
}

void PlayerWindow::onSurfaceMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                      const QPoint& windowPos) {
  pointerMoved(buttons);
  if (!isDown_) return;
  if (IsLyricsTimed()) {
    timedMouseMove(windowPos);
    return;
  }
  const Qt::KeyboardModifiers keys =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (buttons == Qt::RightButton && keys == Qt::NoModifier) {
    speedBar_->SetPosition(saveSpeed_ + saveY_ - windowPos.y());
    return;
  }
  // Window coordinates do not move with the labels, so the text follows the pointer.
  const int top = saveTop_ + windowPos.y() - saveY_;
  credits_->SetTop(top);
  slideshowCredits_->SetTop(top);
}

void PlayerWindow::onSurfaceMouseUp() {
  timedMouseUp();
  ResumeScroll();
}

void PlayerWindow::onSurfaceMouseLeave() {
  ResumeScroll();
  if (isChanged_ || Catalogue().IsChanged()) {
    isChanged_ = false;
    Catalogue().SetIsChanged(false);
    RefreshTrackDetails(false);
    UpdatePanelsVisibility();
  }
}

void PlayerWindow::onSurfaceDoubleClick() {
  if (timedDoubleClick()) return;
  credits_->SetTop(0);
  slideshowCredits_->SetTop(0);
}

void PlayerWindow::onSurfaceWheel(int delta, const QPoint& globalPos) {
  if (catalogueGrid_->isHidden()) return;
  const int step = delta > 0 ? 1 : -1;
  if (detailsPanel_->rect().contains(detailsPanel_->mapFromGlobal(globalPos))) {
    // A font needs at least one point.
    detailsNames_->SetFontSize(std::max(1, detailsNames_->FontSize() + step));
    SizeDetailsPanel();
  } else {
    letterSizeBar_->SetPosition(letterSizeBar_->Position() + step);
  }
}

void PlayerWindow::onResize() {
  // The labels take the scroll area's width, not the window's: text the
  // window's frame or the grid covers could not be read.
  FitCreditsWidth();
  const int width = frameGeometry().width();
  const int rest = (width - smallLettersIcon_->width() - openButton_->width() -
                    largeLettersIcon_->width() - textColourBox_->width()) /
                   2;
  speedBar_->resize(std::max(0, rest), speedBar_->height());
  // The row's layout has the last word: the bar fills what its neighbours leave.
  topBar_->layout()->invalidate();
  topBar_->layout()->activate();
  SizeDetailsPanel();
}

void PlayerWindow::ResumeScroll() {
  isDown_ = false;
  runTickWhilePlaying();
}

}  // namespace varlo::player::ui
