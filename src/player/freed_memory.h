// A long list's work frees much of what it used at once: the tags read for
// it, the copies a hand-over or the desktop's view of the list made. The
// allocator keeps freed memory for the program unless asked to give it back;
// asked once such work has settled, the system gets it back.
#pragma once

namespace varlo::player {

// Gives freed memory back to the system a moment after the last call, once
// for a run of calls; at once when no event loop runs.
void ReturnFreedMemorySoon();

// Has each block of 128 KiB or more kept apart and given back when freed,
// whichever thread frees it. Left to itself, the allocator raises that bound
// after the first such block is freed, and a thread's heap then keeps the
// room a long list's message or tags took (4-5 MB for a 50,000-entry list
// told over D-Bus). Called before any thread starts.
void ReturnLargeBlocksWhenFreed();

}  // namespace varlo::player
