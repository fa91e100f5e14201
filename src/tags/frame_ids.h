// The frame identifier table: which identifier each member has in each tag
// version, which frame class serves it and in which versions it is written.
#pragma once

#include <cstdint>
#include <string>

#include "id3_types.h"

namespace varlo::tags {

// The frame classes a member can be served by.
enum class TID3FrameClass : std::uint8_t {
  fcNone,
  fcSkip,
  fcBinary,
  fcPicture,
  fcGeneralObj,
  fcAudioEncryption,
  fcContent,
  fcText,
  fcNumber,
  fcTimestamp,
  fcSimpleList,
  fcDoubleList,
  fcUser,
  fcURL,
  fcURLUser,
  fcPlayCounter,
  fcPopularimeter,
  fcOwnership,
  fcTermsOfUse,
  fcSyncedLyrics,
};

struct TID3FrameIDInfo {
  TID3FrameID id;
  const char* memberName;
  const char* id22;  // 3 letters, or empty
  const char* id34;  // 4 letters, or empty
  TID3FrameClass frameClass;
  bool written22, written23, written24;
};

const TID3FrameIDInfo& FrameIDInfo(TID3FrameID id);

// The class name as the frame classes report it ("TID3TextFrame"); empty for fcNone.
const char* FrameClassName(TID3FrameClass cls);

// Empty or all-zero text gives fiPaddingFrame; length 3 or 4 is looked up in
// the 2.2 or 2.3/2.4 column; any other length gives fiErrorFrame.
TID3FrameID FrameIDFromText(const std::string& text);

// The member's identifier of length 3 or 4 (empty where it has none). Any other
// length raises EComponentError "Frame ID size can only be 3 or 4".
std::string FrameIDToText(TID3FrameID id, int length);

}  // namespace varlo::tags
