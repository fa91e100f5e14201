// Both sides of the single-instance hand-off: the running window's socket and
// a later start that hands its files over.
#pragma once

#include <QStringList>
#include <memory>

#include "shell/channel_listener.h"

namespace varlo::player::ui {
class TfrmMP3Player;
}

namespace varlo::shell {

// Serves the window class's socket for the player window. With
// VARLO_TEST_HOOKS set in the environment it also answers the test requests
// (state, minimise, close).
class THandOffReceiver {
 public:
  explicit THandOffReceiver(player::ui::TfrmMP3Player* window);
  // False when the socket cannot be had (another instance came first).
  bool Listen();

 private:
  bool handle(const platform::TChannelFrame& request, platform::TChannelFrame& reply);
  QByteArray stateText() const;

  player::ui::TfrmMP3Player* window_;
  TChannelListener listener_;
  bool testHooks_;
  int copyDataCount_ = 0;
  int foregroundCount_ = 0;
};

// The sender: each argument, then "play*" and the first, each waiting for the
// running window's handler; then the window is brought forward. False when no
// instance runs.
bool HandOffToRunningInstance(const QStringList& arguments);

}  // namespace varlo::shell
