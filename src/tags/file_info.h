// MPEG audio information found at the start of the audio data.
#pragma once

#include <cstdint>

#include "id3_types.h"
#include "streams.h"

namespace varlo::tags {

enum TMPEGBit : std::uint8_t { mbProtection, mbPrivate, mbCopyrighted, mbOriginal };
using TMPEGBits = TSet<TMPEGBit, 4>;
enum TMPEGChannelMode : std::uint8_t { mcStereo, mcJointStereo, mcDualChannel, mcSingleChannel };
enum TMPEGEmphasis : std::uint8_t { meNone, me5015ms, meReserved, meCCITJ17 };
enum TMPEGLayer : std::uint8_t { mlNotDefined, mlLayerIII, mlLayerII, mlLayerI };
enum TMPEGModeExtension : std::uint8_t { meModeExt0, meModeExt1, meModeExt2, meModeExt3 };
enum TMPEGVersion : std::uint8_t { mvVersion25, mvReserved, mvVersion2, mvVersion1 };

class TID3FileInfo {
 public:
  TID3FileInfo() { Reset(); }

  void Reset();
  // Scans the stream from offset for the first frame header and decodes it.
  void Read(TStream& stream, std::int64_t offset);

  int Bitrate() const { return FBitrate; }
  TMPEGBits Bits() const { return FBits; }
  TMPEGChannelMode ChannelMode() const { return FChannelMode; }
  TMPEGEmphasis Emphasis() const { return FEmphasis; }
  std::int64_t FileSize() const { return FFileSize; }
  int FrameCount() const { return FFrameCount; }
  int FrameLengthInBytes() const { return FFrameLengthInBytes; }
  std::int64_t HeaderFoundAt() const { return FHeaderFoundAt; }
  bool IsValid() const { return FIsValid; }
  bool IsVBR() const { return FIsVBR; }
  TMPEGLayer Layer() const { return FLayer; }
  int LengthInSec() const { return FLengthInSec; }
  TMPEGModeExtension ModeExtension() const { return FModeExtension; }
  int SamplingRateFrequency() const { return FSamplingRateFrequency; }
  TMPEGVersion Version() const { return FVersion; }
  std::int64_t AudioSize() const { return FAudioSize; }
  bool HasID3v1Tag() const { return FHasID3v1Tag; }

 private:
  // Fills header with the 52 bytes at the first frame sync from offset; -1 when there is none.
  static std::int64_t FindHeader(TStream& stream, std::int64_t offset, std::uint8_t* header);
  void DecodeHeader(const std::uint8_t* header);
  // Returns whether the audio byte count was found; frames gets the frame count (0 when absent).
  bool ReadVBRHeader(const std::uint8_t* header, std::uint32_t& frames);
  void ComputeLength(std::uint32_t frames);

  int FBitrate = 0;
  TMPEGBits FBits;
  TMPEGChannelMode FChannelMode = mcStereo;
  TMPEGEmphasis FEmphasis = meNone;
  std::int64_t FFileSize = 0;
  int FFrameCount = 0;
  int FFrameLengthInBytes = 0;
  std::int64_t FHeaderFoundAt = -1;
  bool FIsValid = false;
  bool FIsVBR = false;
  TMPEGLayer FLayer = mlNotDefined;
  int FLengthInSec = 0;
  TMPEGModeExtension FModeExtension = meModeExt0;
  int FSamplingRateFrequency = 0;
  TMPEGVersion FVersion = mvVersion25;
  std::int64_t FAudioSize = 0;
  bool FHasID3v1Tag = false;
  int FPaddingLength = 0;
};

}  // namespace varlo::tags
