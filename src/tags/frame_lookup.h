// Small helpers shared by the frame classes' class-level look-ups.
#pragma once

#include <string>

#include "controller.h"
#include "frame.h"
#include "id3_error.h"

namespace varlo::tags {

// The first frame of the member that is an instance of the class and passes
// the test; none without an active controller.
template <class T, class Pred>
T* FindFrameOf(TID3Controller* controller, TID3FrameID member, TID3FrameClass cls, Pred pred) {
  if (!controller || !controller->Active()) return nullptr;
  TID3Frames& list = controller->Frames();
  if (!list.MayHold(member)) return nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    if (!list.MayBe(i, member)) continue;  // left undecoded
    TID3Frame* f = list[i];
    if (f->FrameID() != member || !f->InheritsFrom(cls)) continue;
    if (pred(*static_cast<T*>(f))) return static_cast<T*>(f);
  }
  return nullptr;
}

template <class T>
T* FindFrameOf(TID3Controller* controller, TID3FrameID member, TID3FrameClass cls) {
  if (!controller || !controller->Active()) return nullptr;
  TID3Frame* f = controller->Frames().FindFrame(member);
  return f && f->InheritsFrom(cls) ? static_cast<T*>(f) : nullptr;
}

// A new frame of the member appended to the tag, after the class check.
template <class T>
T* AddFrameOf(TID3Controller* controller, TID3FrameID member, TID3FrameClass cls) {
  RequireController(controller);
  controller->CheckFrameClass(cls, member);
  return static_cast<T*>(controller->AddFrame(member));
}

}  // namespace varlo::tags
