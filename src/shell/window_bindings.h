// What ties the window to the desktop's services: repeat and shuffle to
// MPRIS, and a notification when a track starts while the window is not
// the active one.
#pragma once

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

class DesktopNotifier;
class MprisService;

// MPRIS reads and writes the window's repeat and shuffle, and announces
// every change, whoever made it. Both must outlive the binding's use.
void BindPlayModes(MprisService& mpris, player::ui::PlayerWindow& window);

// A new track (a new window title) while the window is not active and its
// switch is on: the track's title, artist and album and its front cover,
// as MPRIS describes the track.
void NotifyTrackChanges(player::ui::PlayerWindow& window, MprisService& mpris,
                        DesktopNotifier& notifier);

}  // namespace varlo::shell
