/*
 * Finds the running program from the /proc/self/exe link, and its folder by cutting at the last
 * slash.
 */
#include "platform/own_executable.h"

#include <unistd.h>

namespace varlo::platform {

std::string OwnExecutablePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // A link that fills the whole buffer may be cut off, so it counts as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string OwnExecutableFolder() {
  const std::string path = OwnExecutablePath();
  const std::size_t slash = path.rfind('/');
  // A program directly under "/" gives "/", not "".
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace varlo::platform
