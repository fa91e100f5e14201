// Whether the window can reach a display at all, asked before Qt is, since
// Qt aborts the program when it finds none.
#pragma once

namespace varlo::shell {

// False when the platform Qt would use needs a display server and none is
// named: xcb without DISPLAY, Wayland without WAYLAND_DISPLAY, or neither
// variable set when no platform is chosen (QT_QPA_PLATFORM or -platform).
// Platforms that need no server (offscreen, vnc, eglfs...) always pass.
bool displayAvailable(int argc, char** argv);

// Says "varlo-player: no display (set DISPLAY or WAYLAND_DISPLAY)" on the
// error output; answers the exit status, 1.
int reportNoDisplay();

}  // namespace varlo::shell
