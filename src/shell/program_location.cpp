#include "shell/program_location.h"

#include <unistd.h>

#include <cstdlib>

#include "varlo_paths.h"

namespace varlo::shell {

const std::string& LauncherPath() {
  static const std::string path = [] {
    const char* value = std::getenv(kLauncherVariable);
    std::string out = value && value[0] == '/' ? value : "";
    ::unsetenv(kLauncherVariable);
    return out;
  }();
  return path;
}

std::string OwnExecutablePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string PlayerProgramPath(const std::string& launcherPath) {
  const std::size_t slash = launcherPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : launcherPath.substr(0, slash);
  return folder + "/" + VARLO_PLAYER_PROGRAM_FROM_LAUNCHER;
}

}  // namespace varlo::shell
