// Both sides of the single-instance hand-off: the running window's socket and
// a later start that hands its files over.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

#include "shell/channel_listener.h"

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

// Serves the player's hand-off socket for the window: text messages (files to
// add, or one to play) and requests to come to the front.
class HandOffReceiver {
 public:
  explicit HandOffReceiver(player::ui::PlayerWindow* window);
  // False when the socket cannot be had (another instance came first).
  bool Listen();
  // Serves another kind of request on the same socket; the kinds of the
  // hand-off itself cannot be replaced.
  void AddRequest(std::uint32_t kind, ChannelListener::THandler handler);

  // How many text messages and front requests were handled.
  int TextMessages() const { return textMessages_; }
  int FrontRequests() const { return frontRequests_; }

 private:
  bool handle(const platform::TChannelFrame& request, platform::TChannelFrame& reply);

  player::ui::PlayerWindow* window_;
  ChannelListener listener_;
  std::map<std::uint32_t, ChannelListener::THandler> added_;
  int textMessages_ = 0;
  int frontRequests_ = 0;
};

// The sender: each argument, then "play*" and the first, each waiting for the
// running window's handler; then the window is brought forward. False when no
// instance runs.
bool HandOffToRunningInstance(const QStringList& arguments);

}  // namespace varlo::shell
