// The window's side of a later start: it comes to the front.
#include <QMessageBox>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

void PlayerWindow::BringToFront() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  // A start with thousands of files asks this once per file: the window is
  // raised at once, and once more when the burst is over, not thousands of times.
  if (frontTimer_.isActive()) {
    frontAgain_ = true;
    return;
  }
  raise();
  activateWindow();
  // The question before the first strip stays above the window it belongs to.
  if (stripQuestion_) {
    stripQuestion_->raise();
    stripQuestion_->activateWindow();
  }
  frontAgain_ = false;
  frontTimer_.start();
}

}  // namespace varlo::player::ui
