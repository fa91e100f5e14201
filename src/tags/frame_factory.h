// Class-level operations of the frame classes, decided before a frame exists.
#pragma once

#include <memory>

#include "frame_ids.h"

namespace varlo::tags {

class TID3Controller;
class TID3Frame;

// Whether the library has a class for it; members of other classes are kept
// as skipped frames.
bool FrameClassAvailable(TID3FrameClass cls);
std::unique_ptr<TID3Frame> CreateFrameOfClass(TID3FrameClass cls, TID3Controller* owner);
bool FrameClassCanAddFrame(TID3FrameClass cls, TID3Controller& controller, TID3FrameID member);

}  // namespace varlo::tags
