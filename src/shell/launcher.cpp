// The program's entry as users and the desktop start it. A later start hands
// its files to the running player and ends, having loaded no GUI library; a
// start that finds no player becomes the player (program_location.h).
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/hand_off_sender.h"
#include "platform/own_executable.h"
#include "shell/command_line.h"
#include "shell/program_location.h"

int main(int argc, char** argv) {
  using namespace varlo;
  const shell::TCommandLine command =
      shell::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (shell::printAskedInformation(command)) return 0;
  // --make-default needs the player's own code; so does everything below.
  if (!command.MakeDefault && platform::HandOffFiles(command.Files)) {
    std::cout << shell::handedOverLine(command.Files.size()) << std::endl;
    return 0;
  }
  const std::string self = platform::OwnExecutablePath();
  const std::string player = shell::playerProgramPath(self);
  if (self.empty() || ::setenv(shell::kLauncherVariable, self.c_str(), 1) != 0) {
    std::cerr << "varlo-player: cannot tell where the program lies\n";
    return 1;
  }
  ::execv(player.c_str(), argv);
  std::cerr << "varlo-player: cannot start " << player << ": " << std::strerror(errno) << "\n";
  return 1;
}
