/*
 * Takes the launcher's path once from the environment, keeping only an absolute one, and builds
 * the player program's path in the launcher's folder.
 */
#include "shell/program_location.h"

#include <cstdlib>

#include "varlo_paths.h"

namespace varlo::shell {

const std::string& launcherPath() {
  static const std::string path = [] {
    const char* value = std::getenv(kLauncherVariable);
    std::string out = value && value[0] == '/' ? value : "";
    ::unsetenv(kLauncherVariable);
    return out;
  }();
  return path;
}

std::string playerProgramPath(const std::string& launcherPath) {
  const std::size_t slash = launcherPath.rfind('/');
  // "/opt/v/launch" gives the folder "/opt/v"; a path with no slash gives ".", the working folder.
  const std::string folder = slash == std::string::npos ? "." : launcherPath.substr(0, slash);
  return folder + "/" + VARLO_PLAYER_PROGRAM_FROM_LAUNCHER;
}

}  // namespace varlo::shell
