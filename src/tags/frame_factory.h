// Class-level operations of the frame classes, decided before a frame exists.
#pragma once

#include <memory>

#include "frame_ids.h"

namespace varlo::tags {

class TID3Controller;
class TID3Frame;

std::unique_ptr<TID3Frame> CreateFrameOfClass(TID3FrameClass cls, TID3Controller* owner);
bool FrameClassCanAddFrame(TID3FrameClass cls, TID3Controller& controller, TID3FrameID member);

}  // namespace varlo::tags
