// The running player's side of the single-instance hand-off.
#include "player/ui/player_window.h"

namespace varlo::player::ui {

void TfrmMP3Player::ProcessArgument(const QString& Arg) { AddToList(Arg); }

void TfrmMP3Player::WMCopyData(const platform::TCopyDataStruct& Message) {
  std::u16string text;
  if (!platform::TextOfCopyData(Message, text)) return;
  const QString s = QString::fromStdU16String(text);
  // Only a leading marker plays: here a file name may hold "play*" itself.
  if (s.startsWith(QStringLiteral("play*"))) {
    LoadFile(s.mid(5));
    return;
  }
  ProcessArgument(s);
  BringToFront();
}

void TfrmMP3Player::BringToFront() {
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
