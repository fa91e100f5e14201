// The track list a first start ends with: the files handed over while it
// started, then the files named on its command line; the first of them plays
// when the command line named any.
#pragma once

#include <QStringList>

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

// arguments: the command line's file paths, in order.
void ListStartupTracks(player::ui::PlayerWindow& window, const QStringList& arguments);

}  // namespace varlo::shell
