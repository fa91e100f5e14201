// Enumerations of the tag library. Their ordinals are stored and compared, so
// every value is fixed.
#pragma once

#include <cstdint>
#include <string>

#include "set.h"

namespace varlo::tags {

// Ordinals 0–3 are the encodings a frame stores and checks. TID3SimpleListFrame::CheckFrame treats
// any value above ienUTF_8 as unknown.
enum TID3Encoding : std::uint8_t {
  ienISO_8859_1 = 0,
  ienUTF_16 = 1,
  ienUTF_16BE = 2,
  ienUTF_8 = 3,
};
using TID3Encodings = TSet<TID3Encoding, 4>;

// These values sit one above the matching TID3Encoding because ifeDontCare takes 0. ifeUTF_8 is 4
// while ienUTF_8 is 3, so one enum's ordinal cannot be used as the other's.
enum TID3ForceEncoding : std::uint8_t {
  ifeDontCare = 0,
  ifeISO_8859_1 = 1,
  ifeUTF_16 = 2,
  ifeUTF_16BE = 3,
  ifeUTF_8 = 4,
  ifeAuto = 5,
};

// Ordinals rise with the version. The two outer members stand for any version below 2.2 or above
// 2.4.
enum TID3Version : std::uint8_t {
  iveLowerThan2_2 = 0,
  ive2_2 = 1,
  ive2_3 = 2,
  ive2_4 = 3,
  iveHigherThan2_4 = 4,
};

// ifv2_2 to ifv2_4 carry the same ordinals (1–3) as ive2_2 to ive2_4.
enum TID3ForceVersion : std::uint8_t {
  ifvDontCare = 0,
  ifv2_2 = 1,
  ifv2_3 = 2,
  ifv2_4 = 3,
};

// The frame checks act on this mode. heAutoCorrect repairs the value in place, heRaise reports
// through FrameError, and heBoolean answers false.
enum TID3HandleError : std::uint8_t {
  heAutoCorrect = 0,
  heRaise = 1,
  heBoolean = 2,
};

enum TID3Event : std::uint8_t {
  ideFrameChange = 0,
  ideID3Change = 1,
  ideFrameListChange = 2,
};

// While icsReading is in the controller's state, a simple list frame does not recompute its size
// on each list change.
enum TID3ControllerState : std::uint8_t {
  icsReading = 0,
  icsWriting = 1,
  icsUsingTempStream = 2,
};
using TID3ControllerStates = TSet<TID3ControllerState, 3>;

enum TID3ControllerOption : std::uint8_t {
  coAutoCorrect = 0,
  coRemoveEmptyFrames = 1,
};
using TID3ControllerOptions = TSet<TID3ControllerOption, 2>;

enum TID3HeaderFlag : std::uint8_t {
  hfUnsynchronisation = 0,
  hfExtendedHeader = 1,
  hfExperimentalIndicator = 2,
  hfFooterPresent = 3,
};
using TID3HeaderFlags = TSet<TID3HeaderFlag, 4>;

enum TID3HeaderExtendedFlag : std::uint8_t {
  hefTagIsAnUpdate = 0,
  hefCRCDataPresent = 1,
  hefTagRestrictions = 2,
};
using TID3HeaderExtendedFlags = TSet<TID3HeaderExtendedFlag, 3>;

enum TID3TagSizeRestriction : std::uint8_t {
  tsrMax128Frames_1MB = 0,
  tsrMax64Frames_128KB = 1,
  tsrMax32Frames_40KB = 2,
  tsrMax32Frames_4KB = 3,
};
enum TID3TextEncodingRestriction : std::uint8_t {
  terNoRestrictions = 0,
  terOnlyISO_8859_1orUTF8 = 1,
};
enum TID3TextFieldsSizeRestriction : std::uint8_t {
  tfszNoRestrictions = 0,
  tfszMax1024Char = 1,
  tfszMax128Char = 2,
  tfszMax30Char = 3,
};
enum TID3ImageEncodingRestriction : std::uint8_t {
  ierNoRestrictions = 0,
  ierOnlyPNGorJPEG = 1,
};
enum TID3ImageSizeRestriction : std::uint8_t {
  isrNoRestrictions = 0,
  isrMax256x256 = 1,
  isrMax64x64 = 2,
  isr64x64UnlessRequired = 3,
};

// Every field defaults to its ordinal-zero member.
struct TID3Restrictions {
  TID3TagSizeRestriction RTagSize = tsrMax128Frames_1MB;
  TID3TextEncodingRestriction RTextEncoding = terNoRestrictions;
  TID3TextFieldsSizeRestriction RTextFieldsSize = tfszNoRestrictions;
  TID3ImageEncodingRestriction RImageEncoding = ierNoRestrictions;
  TID3ImageSizeRestriction RImageSize = isrNoRestrictions;
};

enum TID3FrameHeaderFlag : std::uint8_t {
  fhfOnTagAlterDiscardFrame = 0,
  fhfOnFileAlterDiscardFrame = 1,
  fhfReadOnly = 2,
  fhfIsCompressed = 3,
  fhfIsEncrypted = 4,
  fhfContainsGroupInformation = 5,
  fhfUnsynchronisationApplied = 6,
  fhfDataLengthIndicator = 7,
};
using TID3FrameHeaderFlags = TSet<TID3FrameHeaderFlag, 8>;

// The frame members. The ordinals are stored in the player's catalogue file.
enum TID3FrameID : std::uint8_t {
  // Only this member has an explicit value; the rest count up from it, and the numbered comments
  // mark every tenth. A member inserted anywhere but the end shifts each later ordinal and
  // misreads stored catalogue entries.
  fiErrorFrame = 0,
  fiPaddingFrame,
  fiUnknownFrame,
  fiAudioCrypto,
  fiPicture,
  fiAudioSeekPoint,
  fiComment,
  fiCommercial,
  fiCryptoReg,
  fiEqualization2,
  fiEqualization,  // 10
  fiEventTiming,
  fiGeneralObject,
  fiGroupingReg,
  fiInvolvedPeople,
  fiLinkedInfo,
  fiCDID,
  fiMPEGLookup,
  fiOwnership,
  fiPrivate,
  fiPlayCounter,  // 20
  fiPopularimeter,
  fiPositionsync,
  fiBufferSize,
  fiVolumeAdj2,
  fiVolumeAdj,
  fiReverb,
  fiSeekFrame,
  fiSignature,
  fiSyncedLyrics,
  fiSyncedTempo,  // 30
  fiAlbum,
  fiBPM,
  fiComposer,
  fiContentType,
  fiCopyright,
  fiDate,
  fiEncodingTime,
  fiPlaylistDelay,
  fiOrigReleaseTime,
  fiRecordingTime,  // 40
  fiReleaseTime,
  fiTaggingTime,
  fiInvolvedPeople2,
  fiEncodedBy,
  fiLyricist,
  fiFileType,
  fiTime,
  fiContentGroup,
  fiTitle,
  fiSubTitle,  // 50
  fiInitialKey,
  fiLanguage,
  fiSongLen,
  fiMusicianCreditList,
  fiMediaType,
  fiMood,
  fiOrigAlbum,
  fiOrigFileName,
  fiOrigLyricist,
  fiOrigArtist,  // 60
  fiOrigYear,
  fiFileOwner,
  fiLeadArtist,
  fiBand,
  fiConductor,
  fiMixArtist,
  fiPartInSet,
  fiProducedNotice,
  fiPublisher,
  fiTrackNum,  // 70
  fiRecordingDates,
  fiNetRadioStation,
  fiNetRadioOwner,
  fiSize,
  fiAlbumSortOrder,
  fiPerformerSortOrder,
  fiTitleSortOrder,
  fiISRC,
  fiEncoderSettings,
  fiSetSubTitle,  // 80
  fiUserText,
  fiYear,
  fiUniqueFileID,
  fiTermsOfUse,
  fiUnsyncedLyrics,
  fiWWWCommercialInfo,
  fiWWWCopyright,
  fiWWWAudioFile,
  fiWWWArtist,
  fiWWWAudioSource,  // 90
  fiWWWRadioPage,
  fiWWWPayment,
  fiWWWPublisher,
  fiWWWUser,
  fiMetaCrypto,
  // This is the last member of the first block.
  fiMetaCompression,  // 96
  // Frames iTunes introduced, which other taggers read and write too; after
  // the 97 of the design so that no stored ordinal moves.
  fiCompilation,         // 97
  fiBandSortOrder,       // 98
  fiComposerSortOrder,   // 99
  fiGrouping,            // 100
  fiMovementName,        // 101
  fiMovementNumber,      // 102
  fiPodcastDescription,  // 103
  fiPodcastID,           // 104
  fiPodcastFeed,         // 105
  fiPodcast,             // 106
};
// This must stay one past the last member: fiPodcast is 106, so the count is 107. Raise it with
// every member added, or TID3FrameIDs cannot hold the new one.
constexpr int kFrameIDCount = 107;
using TID3FrameIDs = TSet<TID3FrameID, kFrameIDCount>;

}  // namespace varlo::tags
