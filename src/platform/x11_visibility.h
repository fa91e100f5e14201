// Whether an X window lies wholly in view: nothing over it, nothing of it
// cut off by its parents' edges. Only then does a copy from one part of the
// window to another carry what the window shows; under another window a
// part holds nothing to copy.
#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace varlo::platform {

// Has the X server tell the connection each change of window's visibility.
// Done before the window is first shown, the first change comes as it shows.
void WatchX11Visibility(xcb_connection_t* connection, std::uint32_t window);

// Whether event, one from the connection, tells a change of window's
// visibility; wholeInView then says whether it lies wholly in view.
bool ReadX11Visibility(const void* event, std::uint32_t window, bool& wholeInView);

}  // namespace varlo::platform
