#include "frame_factory.h"

#include "binary_frames.h"
#include "controller.h"

// Frame classes are wired in as their files arrive.
#if __has_include("content_frames.h")
#include "content_frames.h"
#define VARLO_HAS_CONTENT 1
#else
#define VARLO_HAS_CONTENT 0
#endif
#if __has_include("counter_frames.h")
#include "counter_frames.h"
#define VARLO_HAS_COUNTER 1
#else
#define VARLO_HAS_COUNTER 0
#endif
#if __has_include("list_frames.h")
#include "list_frames.h"
#define VARLO_HAS_LIST 1
#else
#define VARLO_HAS_LIST 0
#endif
#if __has_include("object_frames.h")
#include "object_frames.h"
#define VARLO_HAS_OBJECT 1
#else
#define VARLO_HAS_OBJECT 0
#endif
#if __has_include("picture_frame.h")
#include "picture_frame.h"
#define VARLO_HAS_PICTURE 1
#else
#define VARLO_HAS_PICTURE 0
#endif
#if __has_include("text_frames.h")
#include "text_frames.h"
#define VARLO_HAS_TEXT 1
#else
#define VARLO_HAS_TEXT 0
#endif
#if __has_include("user_url_frames.h")
#include "user_url_frames.h"
#define VARLO_HAS_USERURL 1
#else
#define VARLO_HAS_USERURL 0
#endif

namespace varlo::tags {

bool FrameClassAvailable(TID3FrameClass cls) {
  switch (cls) {
    case TID3FrameClass::fcNone: return false;
    case TID3FrameClass::fcSkip:
    case TID3FrameClass::fcBinary: return true;
    case TID3FrameClass::fcPicture: return VARLO_HAS_PICTURE;
    case TID3FrameClass::fcGeneralObj:
    case TID3FrameClass::fcAudioEncryption: return VARLO_HAS_OBJECT;
    case TID3FrameClass::fcContent:
    case TID3FrameClass::fcTermsOfUse: return VARLO_HAS_CONTENT;
    case TID3FrameClass::fcText:
    case TID3FrameClass::fcNumber:
    case TID3FrameClass::fcTimestamp: return VARLO_HAS_TEXT;
    case TID3FrameClass::fcSimpleList:
    case TID3FrameClass::fcDoubleList: return VARLO_HAS_LIST;
    case TID3FrameClass::fcUser:
    case TID3FrameClass::fcURL:
    case TID3FrameClass::fcURLUser: return VARLO_HAS_USERURL;
    case TID3FrameClass::fcPlayCounter:
    case TID3FrameClass::fcPopularimeter:
    case TID3FrameClass::fcOwnership: return VARLO_HAS_COUNTER;
  }
  return false;
}

std::unique_ptr<TID3Frame> CreateFrameOfClass(TID3FrameClass cls, TID3Controller* owner) {
  switch (cls) {
    case TID3FrameClass::fcBinary: return std::make_unique<TID3BinaryFrame>(owner);
#if VARLO_HAS_PICTURE
    case TID3FrameClass::fcPicture: return std::make_unique<TID3PictureFrame>(owner);
#endif
#if VARLO_HAS_OBJECT
    case TID3FrameClass::fcGeneralObj: return std::make_unique<TID3GeneralObjFrame>(owner);
#endif
#if VARLO_HAS_OBJECT
    case TID3FrameClass::fcAudioEncryption: return std::make_unique<TID3AudioEncryptionFrame>(owner);
#endif
#if VARLO_HAS_CONTENT
    case TID3FrameClass::fcContent: return std::make_unique<TID3ContentFrame>(owner);
#endif
#if VARLO_HAS_TEXT
    case TID3FrameClass::fcText: return std::make_unique<TID3TextFrame>(owner);
#endif
#if VARLO_HAS_TEXT
    case TID3FrameClass::fcNumber: return std::make_unique<TID3NumberFrame>(owner);
#endif
#if VARLO_HAS_TEXT
    case TID3FrameClass::fcTimestamp: return std::make_unique<TID3TimestampFrame>(owner);
#endif
#if VARLO_HAS_LIST
    case TID3FrameClass::fcSimpleList: return std::make_unique<TID3SimpleListFrame>(owner);
#endif
#if VARLO_HAS_LIST
    case TID3FrameClass::fcDoubleList: return std::make_unique<TID3DoubleListFrame>(owner);
#endif
#if VARLO_HAS_USERURL
    case TID3FrameClass::fcUser: return std::make_unique<TID3UserFrame>(owner);
#endif
#if VARLO_HAS_USERURL
    case TID3FrameClass::fcURL: return std::make_unique<TID3URLFrame>(owner);
#endif
#if VARLO_HAS_USERURL
    case TID3FrameClass::fcURLUser: return std::make_unique<TID3URLUserFrame>(owner);
#endif
#if VARLO_HAS_COUNTER
    case TID3FrameClass::fcPlayCounter: return std::make_unique<TID3PlayCounterFrame>(owner);
#endif
#if VARLO_HAS_COUNTER
    case TID3FrameClass::fcPopularimeter: return std::make_unique<TID3PopularimeterFrame>(owner);
#endif
#if VARLO_HAS_COUNTER
    case TID3FrameClass::fcOwnership: return std::make_unique<TID3OwnershipFrame>(owner);
#endif
#if VARLO_HAS_CONTENT
    case TID3FrameClass::fcTermsOfUse: return std::make_unique<TID3TermsOfUseFrame>(owner);
#endif
    default: break;
  }
  return std::make_unique<TID3SkipFrame>(owner);
}

bool FrameClassCanAddFrame(TID3FrameClass cls, TID3Controller& c, TID3FrameID member) {
  switch (cls) {
    case TID3FrameClass::fcBinary:
    case TID3FrameClass::fcSkip: return TID3BinaryFrame::CanAddFrame(c, member);
#if VARLO_HAS_PICTURE
    case TID3FrameClass::fcPicture: return TID3PictureFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_OBJECT
    case TID3FrameClass::fcGeneralObj: return TID3GeneralObjFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_OBJECT
    case TID3FrameClass::fcAudioEncryption: return TID3AudioEncryptionFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_CONTENT
    case TID3FrameClass::fcContent: return TID3ContentFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_TEXT
    case TID3FrameClass::fcText:
    case TID3FrameClass::fcNumber:
    case TID3FrameClass::fcTimestamp:
    case TID3FrameClass::fcSimpleList: return TID3CustomTextFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_LIST
    case TID3FrameClass::fcDoubleList: return TID3DoubleListFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_USERURL
    case TID3FrameClass::fcUser: return TID3UserFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_USERURL
    case TID3FrameClass::fcURL: return TID3URLFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_USERURL
    case TID3FrameClass::fcURLUser: return TID3URLUserFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_COUNTER
    case TID3FrameClass::fcPlayCounter: return TID3PlayCounterFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_COUNTER
    case TID3FrameClass::fcPopularimeter: return TID3PopularimeterFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_COUNTER
    case TID3FrameClass::fcOwnership: return TID3OwnershipFrame::CanAddFrame(c, member);
#endif
#if VARLO_HAS_CONTENT
    case TID3FrameClass::fcTermsOfUse: return TID3TermsOfUseFrame::CanAddFrame(c, member);
#endif
    default: break;
  }
  return false;
}

}  // namespace varlo::tags
