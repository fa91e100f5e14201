/*
 * Finds the first MPEG audio frame header in a stream and derives the stream's audio properties
 * from it. Read resets all fields, then FindHeader locates the sync and copies 52 bytes.
 * DecodeHeader must run before ReadVBRHeader, because the Xing or Info offset depends on the
 * version and channel mode it sets, and ComputeLength runs last on the bitrate, sampling rate and
 * audio size gathered so far. The audio size comes from the VBR header when its flag is set,
 * otherwise from the file size less the header offset and any ID3v1 tag.
 */
#include "file_info.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace varlo::tags {

namespace {

// Bytes read per scan step; a header spanning two chunks is read again from its own position.
constexpr std::int64_t kChunkSize = 3840;
constexpr std::int64_t kHeaderBytes = 52;
constexpr std::int64_t kID3v1Size = 128;

// kbit/s by [MPEG 2 or 2.5][layer][bitrate index]; indexes 0 and 15 are decided apart.
constexpr int kBitrates[2][4][15] = {
    {
        {},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // Layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // Layer II
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}  // Layer I
    },
    {
        {},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // Layer III
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // Layer II
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}  // Layer I
    }};

// Hz by version and sampling-rate index; index 3 is reserved.
constexpr int kSamplingRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

int clampToInt(double v) {
  // NaN becomes 0 and out-of-range values saturate, so the casts below never overflow int.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// Halves go to the even neighbour under the default rounding mode.
int roundToInt(double v) { return clampToInt(std::nearbyint(v)); }
int truncToInt(double v) { return clampToInt(std::trunc(v)); }

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool seekTo(TStream& stream, std::int64_t position) {
  // A seek counts as done only when it lands exactly where asked.
  return stream.Seek(position, TSeekOrigin::soBeginning) == position;
}

}  // namespace

void TID3FileInfo::Reset() {
  FBitrate = 0;
  FBits.Clear();
  FChannelMode = mcStereo;
  FEmphasis = meNone;
  FFileSize = 0;
  FFrameCount = 0;
  FFrameLengthInBytes = 0;
  FHeaderFoundAt = -1;
  FIsValid = false;
  FIsVBR = false;
  FLayer = mlNotDefined;
  FLengthInSec = 0;
  FModeExtension = meModeExt0;
  FSamplingRateFrequency = 0;
  FVersion = mvVersion25;
  FAudioSize = 0;
  FHasID3v1Tag = false;
  FPaddingLength = 0;
}

void TID3FileInfo::Read(TStream& stream, std::int64_t offset) {
  Reset();
  std::uint8_t header[kHeaderBytes];
  std::int64_t at = FindHeader(stream, offset, header);
  if (at < 0) return;
  FHeaderFoundAt = at;
  DecodeHeader(header);
  std::uint32_t frames = 0;
  bool audioSizeFound = ReadVBRHeader(header, frames);

  FFileSize = stream.Size();
  if (!audioSizeFound) {
    if (FFileSize >= kID3v1Size && seekTo(stream, FFileSize - kID3v1Size)) {
      char tag[3];
      // The last 128 bytes form an ID3v1 tag when they begin with TAG; a failed seek or short read
      // leaves the flag false.
      FHasID3v1Tag = stream.Read(tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0;
    }
    // E.g. a 5000000-byte file with the header at 1000 and an ID3v1 tag gives 5000000 - 1000 - 128
    // = 4998872 audio bytes.
    FAudioSize = FFileSize - FHeaderFoundAt - (FHasID3v1Tag ? kID3v1Size : 0);
    // A sync inside the ID3v1 block would otherwise give a negative size.
    if (FAudioSize < 0) FAudioSize = 0;
  }
  ComputeLength(frames);
  FIsValid = FLayer != mlNotDefined && FVersion != mvReserved;
}

std::int64_t TID3FileInfo::FindHeader(TStream& stream, std::int64_t offset, std::uint8_t* header) {
  if (offset < 0 || !seekTo(stream, offset)) return -1;
  std::vector<std::uint8_t> chunk(kChunkSize);
  std::int64_t chunkStart = offset;
  bool previousFF = false;
  for (;;) {
    std::int64_t n = stream.Read(chunk.data(), kChunkSize);
    if (n <= 0) return -1;
    for (std::int64_t i = 0; i < n; ++i) {
      std::uint8_t b = chunk[i];
      // A frame sync is 0xFF followed by a byte with its top three bits set; previousFF carries
      // across chunks, so a sync split over a boundary is still seen.
      if (previousFF && (b & 0xE0) == 0xE0) {
        std::int64_t at = chunkStart + i - 1;
        // The bytes are copied from the chunk when all 52 lie in it. Otherwise, with the sync at a
        // chunk's edge, the code seeks back and reads them directly, giving -1 on a short read.
        if (i >= 1 && i - 1 + kHeaderBytes <= n) {
          std::memcpy(header, &chunk[i - 1], kHeaderBytes);
          return at;
        }
        return seekTo(stream, at) && stream.Read(header, kHeaderBytes) == kHeaderBytes ? at : -1;
      }
      previousFF = b == 0xFF;
    }
    chunkStart += n;
  }
}

void TID3FileInfo::DecodeHeader(const std::uint8_t* header) {
  // A clear protection bit means a CRC is present, so mbProtection is included when the bit is 0.
  if ((header[1] & 0x01) == 0) FBits.Include(mbProtection);
  FLayer = static_cast<TMPEGLayer>((header[1] >> 1) & 3);
  FVersion = static_cast<TMPEGVersion>((header[1] >> 3) & 3);
  // The early return leaves bitrate, sampling rate and the rest at their reset values.
  if (FLayer == mlNotDefined || FVersion == mvReserved) return;

  if (header[2] & 0x01) FBits.Include(mbPrivate);
  int rateIndex = (header[2] >> 2) & 3;
  // The rows of kSamplingRates follow TMPEGVersion order, and index 3 is marked -1.
  FSamplingRateFrequency = rateIndex == 3 ? -1 : kSamplingRates[FVersion][rateIndex];
  int bitrateIndex = header[2] >> 4;
  // Index 15 gives -1 and stops decoding, so mode, emphasis and padding keep their reset values.
  if (bitrateIndex == 15) {
    FBitrate = -1;
    return;
  }
  if (bitrateIndex == 0) {
    // -2 marks index 0, which has no table bitrate, and ComputeLength then skips its frame-length
    // estimate.
    FBitrate = -2;
  } else {
    // Row 0 is MPEG 1 and row 1 covers MPEG 2 and 2.5; the layer enum values 1 to 3 index the
    // layer rows.
    FBitrate = kBitrates[FVersion == mvVersion1 ? 0 : 1][FLayer][bitrateIndex];
  }

  FEmphasis = static_cast<TMPEGEmphasis>(header[3] & 3);
  if (header[3] & 0x04) FBits.Include(mbOriginal);
  if (header[3] & 0x08) FBits.Include(mbCopyrighted);
  FModeExtension = static_cast<TMPEGModeExtension>((header[3] >> 4) & 3);
  FChannelMode = static_cast<TMPEGChannelMode>((header[3] >> 6) & 3);
  // Padding adds one slot: 4 bytes in Layer I, 1 byte otherwise.
  if (header[2] & 0x02) FPaddingLength = FLayer == mlLayerI ? 4 : 1;
}

bool TID3FileInfo::ReadVBRHeader(const std::uint8_t* header, std::uint32_t& frames) {
  bool mono = FChannelMode == mcSingleChannel;
  // Behind the side information, whose size depends on version and channels.
  int at = FVersion == mvVersion1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  const std::uint8_t* p = header + at;
  // Without a Xing or Info tag the stream is not marked VBR and frames stays 0.
  if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) return false;
  FIsVBR = true;
  std::uint32_t flags = bigEndian32(p + 4);
  p += 8;
  // Flag bit 0 announces a frame count and bit 1 the byte count after it; the count field is
  // stepped over only when present.
  if (flags & 1) {
    frames = bigEndian32(p);
    FFrameCount = frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
    p += 4;
  }
  if (flags & 2) {
    // This byte count replaces the file-size estimate in Read.
    FAudioSize = bigEndian32(p);
    return true;
  }
  return false;
}

void TID3FileInfo::ComputeLength(std::uint32_t frames) {
  // Bytes per frame at 1 kbit/s and 1 Hz: samples per frame / 8 x 1000. A Layer III frame of
  // MPEG 2 and 2.5 holds half the samples; Layers I and II keep theirs.
  bool lsf = FVersion == mvVersion2 || FVersion == mvVersion25;
  double c = FLayer == mlLayerI ? 48000.0 : (FLayer == mlLayerIII && lsf ? 72000.0 : 144000.0);
  double audioSize = static_cast<double>(FAudioSize);

  // E.g. 1000000 bytes in 2000 frames of MPEG 1 Layer III at 44100 Hz: average 500, b = 500 x
  // 44100 / 144000 = 153.125, so bitrate 153 and length 8000000 / 153125 = 52 s.
  if (FAudioSize > 0 && frames > 0) {
    double average = audioSize / frames;
    FFrameLengthInBytes = roundToInt(average);
    double b = average * FSamplingRateFrequency / c;
    // No usable sampling rate gives no bitrate to divide by.
    if (b > 0) {
      FBitrate = roundToInt(b);
      FLengthInSec = truncToInt(audioSize * 8 / (b * 1000));
    }
  } else if (FBitrate > 0) {
    // Constant bitrate: e.g. 4180000 bytes at 128 kbit/s give 33440000 / 128000 = 261.25,
    // truncated to 261 s.
    FLengthInSec = truncToInt(audioSize * 8 / (FBitrate * 1000.0));
  }

  // The frame length comes from the header alone when no average was derived. E.g. MPEG 1 Layer
  // III at 128 kbit/s, 44100 Hz and no padding gives 144000 x 128 / 44100 = 417.96, so 418 bytes
  // and 4180000 / 417.96 = 10001 frames.
  if (FFrameLengthInBytes == 0 && FBitrate != -2 && FSamplingRateFrequency > 0) {
    double l = c * FBitrate / FSamplingRateFrequency + FPaddingLength;
    if (l > 0) {
      FFrameCount = roundToInt(audioSize / l);
      FFrameLengthInBytes = roundToInt(l);
    }
  }
}

}  // namespace varlo::tags
