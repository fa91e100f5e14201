/*
 * Decides, before Qt starts, whether the platform Qt will pick has a display server to talk to. It
 * reads QT_QPA_PLATFORM, lets any "-platform" argument override it, and reportNoDisplay supplies
 * the message and exit status for when none is found.
 */
#include "display_check.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace varlo::shell {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool displayAvailable(int argc, char** argv) {
  std::string platform = isSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // The bound keeps argv[i + 1] in range, so a trailing "-platform" with no value is ignored; with
  // several pairs, the last one wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
  // "xcb:wayland" lists fallbacks; "wayland-egl" is Wayland; options follow ":".
  const bool x11 = platform.empty() || platform.find("xcb") != std::string::npos;
  const bool wayland = platform.empty() || platform.find("wayland") != std::string::npos;
  // An empty platform counts as both xcb and Wayland, so either server's variable is enough.
  if (!x11 && !wayland) return true;
  return (x11 && isSet("DISPLAY")) ||
         (wayland && (isSet("WAYLAND_DISPLAY") || isSet("WAYLAND_SOCKET")));
}

int reportNoDisplay() {
  std::cerr << "varlo-player: no display (set DISPLAY or WAYLAND_DISPLAY)" << std::endl;
  return 1;
}

}  // namespace varlo::shell
