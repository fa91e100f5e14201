// The running player's side of the single-instance hand-off.
#include "player/ui/player_window.h"

namespace varlo::player::ui {

void PlayerWindow::ProcessArgument(const QString& Arg) {
  for (const QString& file : ExpandPlaylists({Arg})) AddToList(file);
}

void PlayerWindow::onHandOffMessage(const QString& s) {
  // Only a leading marker plays: here a file name may hold "play*" itself.
  if (s.startsWith(QStringLiteral("play*"))) {
    const QStringList files = ExpandPlaylists({s.mid(5)});
    for (const QString& file : files) AddToList(file);
    if (!files.isEmpty()) LoadFile(files.front());
    return;
  }
  ProcessArgument(s);
  BringToFront();
}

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
  frontAgain_ = false;
  frontTimer_.start();
}

}  // namespace varlo::player::ui
