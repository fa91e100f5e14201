#include "frame_factory.h"

#include "binary_frames.h"
#include "controller.h"

namespace varlo::tags {

bool FrameClassAvailable(TID3FrameClass cls) {
  switch (cls) {
    case TID3FrameClass::fcSkip:
    case TID3FrameClass::fcBinary: return true;
    default: return false;
  }
}

std::unique_ptr<TID3Frame> CreateFrameOfClass(TID3FrameClass cls, TID3Controller* owner) {
  switch (cls) {
    case TID3FrameClass::fcBinary: return std::make_unique<TID3BinaryFrame>(owner);
    default: return std::make_unique<TID3SkipFrame>(owner);
  }
}

bool FrameClassCanAddFrame(TID3FrameClass cls, TID3Controller& controller, TID3FrameID member) {
  switch (cls) {
    case TID3FrameClass::fcBinary:
    case TID3FrameClass::fcSkip: return TID3BinaryFrame::CanAddFrame(controller, member);
    default: return false;
  }
}

}  // namespace varlo::tags
