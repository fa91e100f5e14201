// Threads that work for the window in the background (reading a long list's
// tags) give way to it: on a busy machine the window's thread is scheduled
// first, and on an idle one they still have every core.
#pragma once

namespace varlo::platform {

// Lowers the calling thread's scheduling priority (nice 10); other threads keep theirs.
void GiveWayToTheWindow();

}  // namespace varlo::platform
