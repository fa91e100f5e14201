// A long list's work frees much of what it used at once: the tags read for
// it, the copies a hand-over or the desktop's view of the list made. The
// allocator keeps freed memory for the program unless asked to give it back;
// asked once such work has settled, the system gets it back.
#pragma once

namespace varlo::player {

// Gives freed memory back to the system a moment after the last call, once
// for a run of calls; at once when no event loop runs.
void ReturnFreedMemorySoon();

}  // namespace varlo::player
