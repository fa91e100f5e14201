/*
 * Creates frames by class and answers, per class, whether a frame of a member may be added, both
 * before any frame of it exists. CreateFrameOfClass hands the caller a new frame that it owns and
 * that still needs Init; the list's decoding calls Init right after creating one.
 * FrameClassCanAddFrame forwards to the static CanAddFrame of the class that serves the member, so
 * the rule lives with that class.
 */
#include "frame_factory.h"

#include "binary_frames.h"
#include "content_frames.h"
#include "controller.h"
#include "commerce_frames.h"
#include "counter_frames.h"
#include "list_frames.h"
#include "object_frames.h"
#include "picture_frame.h"
#include "synced_lyrics_frame.h"
#include "text_frames.h"
#include "user_url_frames.h"

namespace varlo::tags {

// Each class gets its own concrete frame type. The frame is tied to the owner but is not yet
// initialised, named or in any list, so the caller must run Init before using it.
std::unique_ptr<TID3Frame> CreateFrameOfClass(TID3FrameClass cls, TID3Controller* owner) {
  switch (cls) {
    case TID3FrameClass::fcBinary:
      return std::make_unique<TID3BinaryFrame>(owner);
    case TID3FrameClass::fcPicture:
      return std::make_unique<TID3PictureFrame>(owner);
    case TID3FrameClass::fcGeneralObj:
      return std::make_unique<TID3GeneralObjFrame>(owner);
    case TID3FrameClass::fcAudioEncryption:
      return std::make_unique<TID3AudioEncryptionFrame>(owner);
    case TID3FrameClass::fcContent:
      return std::make_unique<TID3ContentFrame>(owner);
    case TID3FrameClass::fcText:
      return std::make_unique<TID3TextFrame>(owner);
    case TID3FrameClass::fcNumber:
      return std::make_unique<TID3NumberFrame>(owner);
    case TID3FrameClass::fcTimestamp:
      return std::make_unique<TID3TimestampFrame>(owner);
    case TID3FrameClass::fcSimpleList:
      return std::make_unique<TID3SimpleListFrame>(owner);
    case TID3FrameClass::fcDoubleList:
      return std::make_unique<TID3DoubleListFrame>(owner);
    case TID3FrameClass::fcUser:
      return std::make_unique<TID3UserFrame>(owner);
    case TID3FrameClass::fcURL:
      return std::make_unique<TID3URLFrame>(owner);
    case TID3FrameClass::fcURLUser:
      return std::make_unique<TID3URLUserFrame>(owner);
    case TID3FrameClass::fcPlayCounter:
      return std::make_unique<TID3PlayCounterFrame>(owner);
    case TID3FrameClass::fcPopularimeter:
      return std::make_unique<TID3PopularimeterFrame>(owner);
    case TID3FrameClass::fcOwnership:
      return std::make_unique<TID3OwnershipFrame>(owner);
    case TID3FrameClass::fcTermsOfUse:
      return std::make_unique<TID3TermsOfUseFrame>(owner);
    case TID3FrameClass::fcSyncedLyrics:
      return std::make_unique<TID3SyncedLyricsFrame>(owner);
    // Skip and none both fall through to the skip frame, as does any value outside the
    // enumerators, so the result is never null. Read data of an unknown member, whose class is
    // fcSkip, therefore always gets a frame to keep its bytes in.
    case TID3FrameClass::fcSkip:
    case TID3FrameClass::fcNone:
      break;
  }
  return std::make_unique<TID3SkipFrame>(owner);
}

// Several classes share one test through a common base, so a change to that base's rule reaches
// every class that shares it.
bool FrameClassCanAddFrame(TID3FrameClass cls, TID3Controller& c, TID3FrameID member) {
  switch (cls) {
    // A skip frame is tested by the binary frame's rule.
    case TID3FrameClass::fcBinary:
    case TID3FrameClass::fcSkip:
      return TID3BinaryFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcPicture:
      return TID3PictureFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcGeneralObj:
      return TID3GeneralObjFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcAudioEncryption:
      return TID3AudioEncryptionFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcContent:
      return TID3ContentFrame::CanAddFrame(c, member);
    // The text, number, timestamp and simple-list classes are all tested by TID3CustomTextFrame's
    // rule.
    case TID3FrameClass::fcText:
    case TID3FrameClass::fcNumber:
    case TID3FrameClass::fcTimestamp:
    case TID3FrameClass::fcSimpleList:
      return TID3CustomTextFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcDoubleList:
      return TID3DoubleListFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcUser:
      return TID3UserFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcURL:
      return TID3URLFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcURLUser:
      return TID3URLUserFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcPlayCounter:
      return TID3PlayCounterFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcPopularimeter:
      return TID3PopularimeterFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcOwnership:
      return TID3OwnershipFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcTermsOfUse:
      return TID3TermsOfUseFrame::CanAddFrame(c, member);
    case TID3FrameClass::fcSyncedLyrics:
      return TID3SyncedLyricsFrame::CanAddFrame(c, member);
    // No frame can be added for fcNone, which serves only the error and padding members; any value
    // outside the enumerators also ends up at false.
    case TID3FrameClass::fcNone:
      break;
  }
  return false;
}

}  // namespace varlo::tags
