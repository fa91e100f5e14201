/*
 * Works out the home folder and the XDG base folders from the environment. Home falls back to the
 * password database, and each other folder falls back to a fixed default. xdgFolder serves the
 * single folders and xdgList the colon-separated search lists.
 */
#include "xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace varlo::platform {

namespace {

std::string xdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // An empty or relative value is ignored, as if the variable were unset.
  if (value && value[0] == '/') return value;
  std::string home = HomeFolder();
  if (home.empty()) return {};
  if (home.back() != '/') home += '/';
  return home + fallback;
}

std::string xdgList(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::string out;
  if (value) {
    const std::string list = value;
    // Example: "/a::rel:/b" gives "/a:/b", dropping the empty and the relative entries. A list
    // left with no absolute entry gives the default.
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start && list[start] == '/') {
        if (!out.empty()) out += ':';
        out += list.substr(start, end - start);
      }
      start = end + 1;
    }
  }
  return out.empty() ? fallback : out;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // A home entry longer than this buffer makes the lookup fail, which gives an empty result.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

std::string XdgDataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string XdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string XdgCacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string XdgStateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }

std::string XdgDataDirs() { return xdgList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }
std::string XdgConfigDirs() { return xdgList("XDG_CONFIG_DIRS", "/etc/xdg"); }

}  // namespace varlo::platform
