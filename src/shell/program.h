// The program's body, shared by the installed executable and builds that add
// requests of their own to the running player (the test tree's player does).
#pragma once

#include <functional>

namespace varlo::player::ui {
class PlayerWindow;
}

namespace varlo::shell {

class HandOffReceiver;

struct ProgramAdditions {
  // Runs once the window and its hand-off socket exist, before the first run.
  std::function<void(player::ui::PlayerWindow& window, HandOffReceiver& receiver)> windowReady;
};

// Runs the program with its command line; answers the exit status.
int runProgram(int argc, char** argv, const ProgramAdditions& additions = {});

}  // namespace varlo::shell
