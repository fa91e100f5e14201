// Both sides of the single-instance hand-off: the running window's socket and
// a later start that hands its files over.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

#include "shell/channel_listener.h"

namespace varlo::player {
class Playback;
}

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

// Serves the player's hand-off socket: text messages (files to add to the
// playback's list, or one to play) and requests for the window to come to
// the front.
class HandOffReceiver {
 public:
  HandOffReceiver(player::Playback* playback, player::ui::PlayerWindow* window);
  // False when the socket cannot be had (another instance came first).
  bool listen();
  // Serves another kind of request on the same socket; the kinds of the
  // hand-off itself cannot be replaced.
  void addRequest(std::uint32_t kind, ChannelListener::THandler handler);

  // How many text messages and front requests were handled.
  int textMessages() const { return textMessages_; }
  int frontRequests() const { return frontRequests_; }

 private:
  bool handle(const platform::TChannelFrame& request, platform::TChannelFrame& reply);
  // A text from a later start: a file to add, or "play*" and a file to play.
  void onText(const QString& text);

  player::Playback* playback_;
  player::ui::PlayerWindow* window_;
  ChannelListener listener_;
  std::map<std::uint32_t, ChannelListener::THandler> added_;
  // The text of the message before, when it listed files, and the first of them.
  QString justListed_, justListedFirst_;
  int textMessages_ = 0;
  int frontRequests_ = 0;
};

// The sender: each argument, then "play*" and the first, each waiting for the
// running window's handler; then the window is brought forward. False when no
// instance runs.
bool handOffToRunningInstance(const QStringList& arguments);

}  // namespace varlo::shell
