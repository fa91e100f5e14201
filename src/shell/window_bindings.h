// What ties the playback, the window and the desktop's services together:
// MPRIS's requests that are the window's (come forward, close, open files),
// the lyrics the window shows, and a notification when a track starts while
// the window is not the active one.
#pragma once

namespace varlo::player {
class Playback;
}

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

class DesktopNotifier;
class MprisService;

// All must outlive the binding's use.
void bindMprisToWindow(MprisService& mpris, player::ui::PlayerWindow& window);

// A new track while the window is not active and its switch is on: the
// track's title, artist and album and its front cover, as MPRIS describes
// the track.
void notifyTrackChanges(player::Playback& playback, player::ui::PlayerWindow& window,
                        MprisService& mpris, DesktopNotifier& notifier);

}  // namespace varlo::shell
