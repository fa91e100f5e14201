/*
 * Tests TID3FileInfo, which scans a stream from an offset for an MPEG audio frame sync and decodes
 * the first header it accepts. From that header it derives frame length, frame count, length in
 * seconds and bitrate. When a Xing or Info block sits at the position the header calls for, its
 * frame and byte counts are used instead. Inputs are built in memory with FrameHeader and VbrFrame
 * and read through a TMemoryStream; one test uses a stream sized beyond any memory, and another
 * uses files made by lame when it is installed. Each Read resets earlier results, and a 128-byte
 * block starting with "TAG" and ending the file is kept out of the audio size.
 */
#include "tags/file_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace varlo::tags {
namespace {

using varlo::test::Bytes;

// Raw header bit values.
constexpr int kV1 = 3, kV2 = 2, kV25 = 0;
// Layer and mode values as they sit in the header bits, not the TMPEGLayer or TMPEGChannelMode
// values.
constexpr int kL1 = 3, kL2 = 2, kL3 = 1;
constexpr int kStereo = 0, kJoint = 1, kMono = 3;

Bytes FrameHeader(int version, int layer, int bitrateIndex, int rateIndex, int mode = kStereo,
                  bool padding = false) {
  // The second byte holds the rest of the sync, version in bits 4-3, layer in bits 2-1 and bit 0
  // set, which reads as no mbProtection; the third holds bitrate index, rate index and padding;
  // the fourth holds the mode in its top two bits.
  return {0xFF, static_cast<std::uint8_t>(0xE1 | version << 3 | layer << 1),
          static_cast<std::uint8_t>(bitrateIndex << 4 | rateIndex << 2 | (padding ? 2 : 0)),
          static_cast<std::uint8_t>(mode << 6)};
}

const Bytes kMpeg1Layer3 = FrameHeader(kV1, kL3, 9, 0);  // 128 kbit/s, 44100 Hz

void Poke(Bytes& data, std::size_t at, const Bytes& part) {
  // Bytes that would fall past the end of data are dropped, so a block poked near the end comes
  // out cut short.
  for (std::size_t i = 0; i < part.size() && at + i < data.size(); ++i) data[at + i] = part[i];
}

Bytes BigEndian(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A frame header followed by a Xing/Info block at the given distance.
Bytes VbrFrame(const Bytes& header, int at, const char* id, std::uint32_t flags,
               std::uint32_t frames, std::uint32_t bytes) {
  // Flag bit 1 writes the frame count and flag bit 2 the byte count; when both are set, the byte
  // count follows the frame count, otherwise it sits right after the flags.
  Bytes out(52, 0);
  Poke(out, 0, header);
  Poke(out, at, Bytes(id, id + 4));
  Poke(out, at + 4, BigEndian(flags));
  std::size_t p = at + 8;
  if (flags & 1) Poke(out, p, BigEndian(frames)), p += 4;
  if (flags & 2) Poke(out, p, BigEndian(bytes));
  return out;
}

Bytes Id3v1Block() {
  Bytes tag(128, 0);
  Poke(tag, 0, {'T', 'A', 'G'});
  return tag;
}

TID3FileInfo ReadFrom(const Bytes& data, std::int64_t offset = 0) {
  TMemoryStream stream;
  // The stream holds a copy of data, and Read starts its search at offset.
  stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  TID3FileInfo info;
  info.Read(stream, offset);
  return info;
}

TEST(FileInfoTest, ResetStateBeforeAnyRead) {
  TID3FileInfo info;
  // Before any Read no header has been found, and the file's fields hold their empty values.
  EXPECT_EQ(info.HeaderFoundAt(), -1);
  EXPECT_EQ(info.Layer(), mlNotDefined);
  EXPECT_FALSE(info.IsValid());
  EXPECT_EQ(info.Bitrate(), 0);
}

TEST(FileInfoTest, DecodesHeaderFields) {
  struct Case {
    const char* name;
    Bytes header;
    TMPEGVersion version;
    TMPEGLayer layer;
    int bitrate, rate;
    TMPEGChannelMode mode;
    TMPEGModeExtension extension;
    TMPEGEmphasis emphasis;
    TMPEGBits bits;
    bool valid;
  };
  // For example 0xFF 0xFB 0x90 0x64 is version 1, Layer III, no CRC, bitrate index 9 (128) and
  // rate index 0 (44100); 0x64 gives joint stereo, extension 2, the original bit and no emphasis.
  const Case cases[] = {
      {"Mpeg1Layer3Joint",
       {0xFF, 0xFB, 0x90, 0x64},
       mvVersion1,
       mlLayerIII,
       128,
       44100,
       mcJointStereo,
       meModeExt2,
       meNone,
       {mbOriginal},
       true},
      {"CrcPrivateCopyright",
       {0xFF, 0xFA, 0x91, 0xCB},
       mvVersion1,
       mlLayerIII,
       128,
       44100,
       mcSingleChannel,
       meModeExt0,
       meCCITJ17,
       {mbProtection, mbPrivate, mbCopyrighted},
       true},
      {"Mpeg1Layer1",
       {0xFF, 0xFF, 0xE4, 0x11},
       mvVersion1,
       mlLayerI,
       448,
       48000,
       mcStereo,
       meModeExt1,
       me5015ms,
       {},
       true},
      {"Mpeg1Layer2",
       {0xFF, 0xFD, 0xE8, 0x82},
       mvVersion1,
       mlLayerII,
       384,
       32000,
       mcDualChannel,
       meModeExt0,
       meReserved,
       {},
       true},
      {"Mpeg2Layer3",
       {0xFF, 0xF3, 0xE4, 0x00},
       mvVersion2,
       mlLayerIII,
       160,
       24000,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"Mpeg2Layer2",
       {0xFF, 0xF5, 0x10, 0x00},
       mvVersion2,
       mlLayerII,
       8,
       22050,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"Mpeg2Layer1",
       {0xFF, 0xF7, 0xE8, 0x00},
       mvVersion2,
       mlLayerI,
       256,
       16000,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"Mpeg25At11025",
       {0xFF, 0xE3, 0x50, 0x00},
       mvVersion25,
       mlLayerIII,
       40,
       11025,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"Mpeg25At12000",
       {0xFF, 0xE3, 0x84, 0x00},
       mvVersion25,
       mlLayerIII,
       64,
       12000,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"Mpeg25At8000",
       {0xFF, 0xE3, 0x18, 0x00},
       mvVersion25,
       mlLayerIII,
       8,
       8000,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"FreeFormat",
       {0xFF, 0xFB, 0x00, 0xC0},
       mvVersion1,
       mlLayerIII,
       -2,
       44100,
       mcSingleChannel,
       meModeExt0,
       meNone,
       {},
       true},
      // The rest of the header is not decoded after an invalid bitrate.
      {"BitrateIndex15",
       {0xFF, 0xFB, 0xF1, 0xCF},
       mvVersion1,
       mlLayerIII,
       -1,
       44100,
       mcStereo,
       meModeExt0,
       meNone,
       {mbPrivate},
       true},
      {"ReservedRate",
       {0xFF, 0xFB, 0x9C, 0x00},
       mvVersion1,
       mlLayerIII,
       128,
       -1,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       true},
      {"LayerNotDefined",
       {0xFF, 0xF8, 0x91, 0xC0},
       mvVersion1,
       mlNotDefined,
       0,
       0,
       mcStereo,
       meModeExt0,
       meNone,
       {mbProtection},
       false},
      {"ReservedVersion",
       {0xFF, 0xEB, 0x91, 0xC0},
       mvReserved,
       mlLayerIII,
       0,
       0,
       mcStereo,
       meModeExt0,
       meNone,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(2000, 0);
    Poke(data, 0, c.header);
    TID3FileInfo info = ReadFrom(data);
    EXPECT_EQ(info.HeaderFoundAt(), 0);
    EXPECT_EQ(info.Version(), c.version);
    EXPECT_EQ(info.Layer(), c.layer);
    EXPECT_EQ(info.Bitrate(), c.bitrate);
    EXPECT_EQ(info.SamplingRateFrequency(), c.rate);
    EXPECT_EQ(info.ChannelMode(), c.mode);
    EXPECT_EQ(info.ModeExtension(), c.extension);
    EXPECT_EQ(info.Emphasis(), c.emphasis);
    EXPECT_TRUE(info.Bits() == c.bits);
    EXPECT_EQ(info.IsValid(), c.valid);
    EXPECT_FALSE(info.IsVBR());
    // With no Xing block and no "TAG" block, the file size is the whole 2000-byte buffer.
    EXPECT_EQ(info.FileSize(), 2000);
  }
}

TEST(FileInfoTest, LengthFromFrameHeader) {
  struct Case {
    const char* name;
    Bytes header;
    std::size_t headerAt, fileSize;
    int frameLength, frameCount, seconds, bitrate;
  };
  // Mpeg1Layer3 gives 144000 x 128 / 44100 = 417.96, shown as 418; the count uses the unrounded
  // length, 1000000 / 417.96 = 2392.6, giving 2393; 1000000 bytes at 128 kbit/s is 62.5 s,
  // reported as 62.
  const Case cases[] = {
      {"Mpeg1Layer3", kMpeg1Layer3, 0, 1000000, 418, 2393, 62, 128},
      {"AfterLeadingBytes", kMpeg1Layer3, 1000, 1001000, 418, 2393, 62, 128},
      {"Mpeg1Layer3Padded", FrameHeader(kV1, kL3, 9, 0, kStereo, true), 0, 1000000, 419, 2387, 62,
       128},
      // Layer I pads by a four-byte slot.
      {"Mpeg1Layer1Padded", FrameHeader(kV1, kL1, 14, 1, kStereo, true), 0, 452000, 452, 1000, 8,
       448},
      {"Mpeg1Layer2Padded", FrameHeader(kV1, kL2, 10, 2, kStereo, true), 0, 865000, 865, 1000, 36,
       192},
      // 576 samples a frame: 72000 x 64 / 22050 + 1.
      {"Mpeg2Layer3Padded", FrameHeader(kV2, kL3, 8, 0, kStereo, true), 0, 209000, 210, 995, 26,
       64},
      {"Mpeg2Layer2", FrameHeader(kV2, kL2, 8, 0), 0, 1000000, 418, 2393, 125, 64},
      {"Mpeg2Layer1", FrameHeader(kV2, kL1, 1, 2), 0, 96000, 96, 1000, 24, 32},
      {"Mpeg25Layer3", FrameHeader(kV25, kL3, 1, 2), 0, 72000, 72, 1000, 72, 8},
      // 448-byte frames: 2.5 and 3.5 frames round to the even neighbour.
      {"HalfRoundsDown", FrameHeader(kV1, kL1, 14, 1), 0, 1120, 448, 2, 0, 448},
      {"HalfRoundsUp", FrameHeader(kV1, kL1, 14, 1), 0, 1568, 448, 4, 0, 448},
      {"FreeFormat", FrameHeader(kV1, kL3, 0, 0), 0, 1000000, 0, 0, 0, -2},
      {"InvalidBitrate", FrameHeader(kV1, kL3, 15, 0), 0, 1000000, 0, 0, 0, -1},
      {"ReservedRate", FrameHeader(kV1, kL3, 9, 3), 0, 1000000, 0, 0, 62, 128},
      {"LayerNotDefined", FrameHeader(kV1, 0, 9, 0), 0, 1000000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.fileSize, 0);
    Poke(data, c.headerAt, c.header);
    TID3FileInfo info = ReadFrom(data);
    EXPECT_EQ(info.HeaderFoundAt(), static_cast<std::int64_t>(c.headerAt));
    // With no trailing tag the audio runs from the header to the end of the file.
    EXPECT_EQ(info.AudioSize(), static_cast<std::int64_t>(c.fileSize - c.headerAt));
    EXPECT_EQ(info.FrameLengthInBytes(), c.frameLength);
    EXPECT_EQ(info.FrameCount(), c.frameCount);
    EXPECT_EQ(info.LengthInSec(), c.seconds);
    EXPECT_EQ(info.Bitrate(), c.bitrate);
  }
}

TEST(FileInfoTest, SyncSearch) {
  // Each header starts a 52-byte Info block whose frame count proves the bytes were all taken.
  const Bytes frame = VbrFrame(kMpeg1Layer3, 36, "Info", 1, 1234, 0);
  struct Case {
    const char* name;
    std::size_t size;
    std::int64_t offset;
    std::vector<std::size_t> headers;
    std::vector<std::pair<std::size_t, std::uint8_t>> pokes;
    std::int64_t expected;
  };
  // 3839 and 3840 are the positions either side of a chunk boundary the search must handle; the
  // offset case moves them by 100, so chunks count from the offset.
  const Case cases[] = {
      {"AtOffset", 1000, 0, {0}, {}, 0},
      {"SyncSplitAcrossChunks", 8000, 0, {3839}, {}, 3839},
      {"ChunksCountFromOffset", 8000, 100, {3939}, {}, 3939},
      {"BlockCrossesChunkEnd", 8000, 0, {3800}, {}, 3800},
      {"StartOfSecondChunk", 8000, 0, {3840}, {}, 3840},
      {"LoneFFEndsChunk", 8000, 0, {5000}, {{3839, 0xFF}}, 5000},
      {"FFWithoutSyncBits", 1000, 0, {20}, {{10, 0xFF}, {11, 0xDF}}, 20},
      {"SyncBeforeOffsetIgnored", 3000, 1, {0, 2000}, {}, 2000},
      {"ExactlyFiftyTwoBytesLeft", 1000, 0, {948}, {}, 948},
      {"FewerThanFiftyTwoBytes", 1000, 0, {949}, {}, -1},
      {"SplitSyncTooCloseToEnd", 3880, 0, {3839}, {}, -1},
      {"NoSync", 10000, 0, {}, {{500, 0xFF}}, -1},
      {"EmptyStream", 0, 0, {}, {}, -1},
      {"OffsetPastEnd", 1000, 5000, {0}, {}, -1},
      {"NegativeOffset", 1000, -1, {0}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.size, 0);
    for (std::size_t at : c.headers) Poke(data, at, frame);
    for (const auto& [at, value] : c.pokes) data[at] = value;
    TID3FileInfo info = ReadFrom(data, c.offset);
    EXPECT_EQ(info.HeaderFoundAt(), c.expected);
    EXPECT_EQ(info.IsValid(), c.expected >= 0);
    if (c.expected >= 0) {
      EXPECT_EQ(info.SamplingRateFrequency(), 44100);
      EXPECT_TRUE(info.IsVBR());
      EXPECT_EQ(info.FrameCount(), 1234);
      EXPECT_EQ(info.FileSize(), static_cast<std::int64_t>(c.size));
    } else {
      // When nothing is found, even the file size stays 0.
      EXPECT_EQ(info.FileSize(), 0);
      EXPECT_EQ(info.Layer(), mlNotDefined);
    }
  }
}

TEST(FileInfoTest, VbrHeader) {
  const Bytes mpeg2 = FrameHeader(kV2, kL3, 8, 0, kJoint);  // 64 kbit/s, 22050 Hz
  struct Case {
    const char* name;
    Bytes frame;
    std::size_t fileSize;
    bool vbr;
    std::int64_t audioSize;
    int frameLength, frameCount, seconds, bitrate;
  };
  // In XingMpeg1Stereo, 418000 bytes over 1000 frames gives 418-byte frames; 1000 x 1152 / 44100 =
  // 26.1 s gives 26, and the average bitrate comes back as 128.
  const Case cases[] = {
      {"XingMpeg1Stereo", VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 1000, 418000), 500000, true, 418000,
       418, 1000, 26, 128},
      {"InfoMpeg1MonoFramesOnly",
       VbrFrame(FrameHeader(kV1, kL3, 9, 0, kMono), 21, "Info", 1, 100, 0), 41800, true, 41800, 418,
       100, 2, 128},
      // 576 samples a frame: 500 x 576 / 22050 s at 64 kbit/s.
      {"XingMpeg2Stereo", VbrFrame(mpeg2, 21, "Xing", 3, 500, 104500), 2000, true, 104500, 209, 500,
       13, 64},
      {"XingMpeg25MonoBytesOnly",
       VbrFrame(FrameHeader(kV25, kL3, 1, 2, kMono), 13, "Xing", 2, 0, 72000), 1000, true, 72000,
       72, 1000, 72, 8},
      {"XingMpeg1Layer1", VbrFrame(FrameHeader(kV1, kL1, 14, 1), 36, "Xing", 3, 1000, 452000), 1000,
       true, 452000, 452, 1000, 8, 452},
      {"ZeroFrameCount", VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 0, 1000000), 1000, true, 1000000,
       418, 2393, 62, 128},
      {"AverageHalfRoundsDown", VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 2, 1005), 1000, true, 1005,
       502, 2, 0, 154},
      {"AverageHalfRoundsUp", VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 2, 1007), 1000, true, 1007, 504,
       2, 0, 154},
      {"MaxFrameCount", VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 0xFFFFFFFF, 0xFFFFFFFF), 1000, true,
       0xFFFFFFFF, 1, INT_MAX, 112195064, 0},
      {"MaxBytesOneFrame", VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 1, 0xFFFFFFFF), 1000, true,
       0xFFFFFFFF, INT_MAX, 1, 0, 1315333734},
      // Without a sampling rate there is no bitrate to derive; the header's stays.
      {"ReservedRate", VbrFrame(FrameHeader(kV1, kL3, 9, 3), 36, "Xing", 3, 1000, 418000), 1000,
       true, 418000, 418, 1000, 0, 128},
      {"MisplacedTag", VbrFrame(kMpeg1Layer3, 21, "Xing", 3, 10, 4180), 1000000, false, 1000000,
       418, 2393, 62, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.fileSize, 0);
    Poke(data, 0, c.frame);
    TID3FileInfo info = ReadFrom(data);
    EXPECT_EQ(info.IsVBR(), c.vbr);
    EXPECT_EQ(info.AudioSize(), c.audioSize);
    EXPECT_EQ(info.FrameLengthInBytes(), c.frameLength);
    EXPECT_EQ(info.FrameCount(), c.frameCount);
    EXPECT_EQ(info.LengthInSec(), c.seconds);
    EXPECT_EQ(info.Bitrate(), c.bitrate);
  }
}

TEST(FileInfoTest, Id3v1TagAtEnd) {
  const Bytes xingBytes = VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 10, 5000);
  const Bytes xingFrames = VbrFrame(kMpeg1Layer3, 36, "Xing", 1, 10, 0);
  struct Case {
    const char* name;
    Bytes frame;
    std::size_t size, headerAt, tagAt;
    bool hasTag;
    std::int64_t audioSize;
  };
  // The tag must end exactly at the end of the file: 9872 + 128 = 10000, giving 10000 - 100 - 128
  // = 9772 bytes of audio, while 9873 is cut short and not found.
  const Case cases[] = {
      {"Tag", kMpeg1Layer3, 10000, 100, 9872, true, 9772},
      {"NoTag", kMpeg1Layer3, 10000, 100, 10000, false, 9900},
      {"TagOneByteLate", kMpeg1Layer3, 10000, 100, 9873, false, 9900},
      {"XingByteCountWins", xingBytes, 10000, 0, 9872, false, 5000},
      {"XingFramesOnly", xingFrames, 10000, 0, 9872, true, 9872},
      // A sync inside the tag itself leaves no audio.
      {"HeaderInsideTag", kMpeg1Layer3, 200, 148, 72, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.size, 0);
    Poke(data, c.tagAt, Id3v1Block());
    Poke(data, c.headerAt, c.frame);
    TID3FileInfo info = ReadFrom(data);
    EXPECT_EQ(info.HeaderFoundAt(), static_cast<std::int64_t>(c.headerAt));
    EXPECT_EQ(info.HasID3v1Tag(), c.hasTag);
    EXPECT_EQ(info.AudioSize(), c.audioSize);
    EXPECT_GE(info.FrameCount(), 0);
    EXPECT_GE(info.LengthInSec(), 0);
  }
}

// Starts with the given bytes and reads as zeros up to a size no memory could hold.
class THugeStream : public TStream {
 public:
  THugeStream(Bytes head, std::int64_t size) : head_(std::move(head)), size_(size) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    // Past the end the count is 0, not negative; bytes beyond head read as zeros without any
    // buffer of that size.
    std::int64_t n = std::max<std::int64_t>(0, std::min(count, size_ - pos_));
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::int64_t i = 0; i < n; ++i, ++pos_)
      out[i] = pos_ < static_cast<std::int64_t>(head_.size()) ? head_[pos_] : 0;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    // Seek does not clamp, so Read handles a position past size_ itself.
    pos_ = origin == TSeekOrigin::soBeginning ? offset
           : origin == TSeekOrigin::soCurrent ? pos_ + offset
                                              : size_ + offset;
    return pos_;
  }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t) override {}

 private:
  Bytes head_;
  std::int64_t size_;
  std::int64_t pos_ = 0;
};

TEST(FileInfoTest, HugeAudioSizesClampIntoInt) {
  struct Case {
    std::int64_t size;
    int frameCount, seconds;
  };
  // 2^40 bytes over 417.96-byte frames is far more than INT_MAX frames, yet 2^40 x 8 / 128000 =
  // 68719476.7 s still fits and gives 68719476.
  const Case cases[] = {{std::int64_t{1} << 40, INT_MAX, 68719476}, {INT64_MAX, INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    THugeStream stream(kMpeg1Layer3, c.size);
    TID3FileInfo info;
    info.Read(stream, 0);
    EXPECT_EQ(info.FileSize(), c.size);
    EXPECT_EQ(info.AudioSize(), c.size);
    EXPECT_EQ(info.FrameLengthInBytes(), 418);
    EXPECT_EQ(info.FrameCount(), c.frameCount);
    EXPECT_EQ(info.LengthInSec(), c.seconds);
  }
}

TEST(FileInfoTest, ReadResetsEarlierResult) {
  TID3FileInfo info;
  TMemoryStream stream;
  Bytes data(1000, 0);
  Poke(data, 0, VbrFrame(kMpeg1Layer3, 36, "Xing", 3, 10, 4180));
  stream.WriteBuffer(data.data(), 1000);
  info.Read(stream, 0);
  ASSERT_TRUE(info.IsVBR());
  // From offset 1 only zeros remain, so a result from the first read must not carry over.
  info.Read(stream, 1);
  EXPECT_EQ(info.HeaderFoundAt(), -1);
  EXPECT_FALSE(info.IsVBR());
  EXPECT_EQ(info.FrameCount(), 0);
  EXPECT_EQ(info.Bitrate(), 0);
}

// Frames of a Layer III stream, counted by walking their headers; -1 unless they fill it.
int CountLayer3Frames(const Bytes& data) {
  // Bitrates in kbit/s by bitrate index: the first row for MPEG-1, the second for MPEG-2 and 2.5.
  // Rates are indexed by the raw version bits, with the reserved version 1 left empty.
  static const int kKbps[2][15] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static const int kHz[4][3] = {
      {11025, 12000, 8000}, {}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  int count = 0;
  std::size_t p = 0;
  while (p + 4 <= data.size() && data[p] == 0xFF && (data[p + 1] & 0xE0) == 0xE0) {
    int version = (data[p + 1] >> 3) & 3;
    int bitrateIndex = data[p + 2] >> 4, rateIndex = (data[p + 2] >> 2) & 3;
    // The walk stops on a reserved version, a free-format or invalid bitrate, or a reserved rate.
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) break;
    int kbps = kKbps[version == kV1 ? 0 : 1][bitrateIndex];
    int hz = kHz[version][rateIndex];
    // The walk truncates: 144000 x 128 / 44100 gives 417, plus 1 when the padding bit is set.
    p += (version == kV1 ? 144000 : 72000) * kbps / hz + ((data[p + 2] >> 1) & 1);
    ++count;
  }
  // Every byte must be covered by whole frames; anything left over or cut short gives -1.
  return p == data.size() ? count : -1;
}

TEST(FileInfoTest, FilesMadeByLame) {
  if (varlo::test::RunCommand("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lame";
  struct Case {
    const char* name;
    int hz;
    bool mono;
    int kbps, seconds;
    TMPEGVersion version;
    std::size_t tagAreaSize;  // an ID3v2 tag area before the audio
    bool id3v1;
  };
  const Case cases[] = {
      // From the shared fixture: joint stereo, 128 kbit/s.
      {"Mpeg1", 44100, false, 128, 1, mvVersion1, 1024, false},
      {"Mpeg2", 22050, false, 64, 2, mvVersion2, 0, false},
      // Frames this small carry no Info block.
      {"Mpeg25", 8000, true, 16, 3, mvVersion25, 0, true},
  };
  varlo::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mp3 = dir.File(std::string(c.name) + ".mp3");
    if (c.version == mvVersion1) {
      ASSERT_TRUE(varlo::test::MakeMp3(mp3, c.seconds));
    } else {
      Bytes pcm;
      for (int i = 0; i < c.hz * c.seconds; ++i) {
        // Builds 16-bit little-endian samples, low byte 0x40, whose high byte flips every 50
        // samples to make a square wave.
        std::uint8_t hi = (i / 50) % 2 ? 0x1F : 0xE0;
        for (int ch = 0; ch < (c.mono ? 1 : 2); ++ch) pcm.insert(pcm.end(), {0x40, hi});
      }
      std::string raw = dir.File(std::string(c.name) + ".raw");
      varlo::test::WriteFileBytes(raw, pcm);
      // Raw input, with -s in kHz, -m m for mono or -m j for joint stereo, and -b for the bitrate.
      std::string cmd = "lame --quiet -r --bitwidth 16 -s " + std::to_string(c.hz / 1000.0) +
                        (c.mono ? " -m m" : " -m j") + " -b " + std::to_string(c.kbps) + " " +
                        varlo::test::ShellQuote(raw) + " " + varlo::test::ShellQuote(mp3) +
                        " 2>/dev/null";
      ASSERT_EQ(varlo::test::RunCommand(cmd), 0);
    }
    const Bytes audio = varlo::test::ReadFileBytes(mp3);
    const int walked = CountLayer3Frames(audio);
    ASSERT_GT(walked, 10);
    // lame's Info block sits at 36 in stereo MPEG-1, 21 in stereo MPEG-2 and 13 in the mono
    // MPEG-2.5 case.
    const bool info =
        std::memcmp(&audio[c.mono ? 13 : (c.version == mvVersion1 ? 36 : 21)], "Info", 4) == 0;

    Bytes file(c.tagAreaSize, 0);
    // The 10-byte ID3v2 header plus its 1014-byte size fills the 1024-byte tag area, so Read
    // starts right where the audio begins.
    if (c.tagAreaSize > 0) Poke(file, 0, {'I', 'D', '3', 4, 0, 0, 0, 0, 7, 0x76});  // 1014
    file.insert(file.end(), audio.begin(), audio.end());
    if (c.id3v1) {
      const Bytes tag = Id3v1Block();
      file.insert(file.end(), tag.begin(), tag.end());
    }
    varlo::test::WriteFileBytes(mp3, file);

    TFileStream stream(mp3, TFileStream::fmOpenRead);
    TID3FileInfo fi;
    fi.Read(stream, static_cast<std::int64_t>(c.tagAreaSize));
    EXPECT_TRUE(fi.IsValid());
    EXPECT_EQ(fi.HeaderFoundAt(), static_cast<std::int64_t>(c.tagAreaSize));
    EXPECT_EQ(fi.FileSize(), static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(fi.Version(), c.version);
    EXPECT_EQ(fi.Layer(), mlLayerIII);
    EXPECT_EQ(fi.SamplingRateFrequency(), c.hz);
    EXPECT_EQ(fi.ChannelMode(), c.mono ? mcSingleChannel : mcJointStereo);
    EXPECT_EQ(fi.IsVBR(), info);
    EXPECT_EQ(fi.HasID3v1Tag(), c.id3v1);
    EXPECT_EQ(fi.LengthInSec(), c.seconds);
    if (info) {
      // lame counts the frames after its Info frame and the bytes of the whole stream.
      EXPECT_EQ(fi.FrameCount(), walked - 1);
      EXPECT_EQ(fi.AudioSize(), static_cast<std::int64_t>(audio.size()));
      EXPECT_EQ(fi.FrameLengthInBytes(), std::lround(double(audio.size()) / (walked - 1)));
      EXPECT_NEAR(fi.Bitrate(), c.kbps, c.kbps * 0.05);
    } else {
      EXPECT_EQ(fi.FrameCount(), walked);
      EXPECT_EQ(fi.AudioSize(), static_cast<std::int64_t>(audio.size()));
      // Without an Info block the frame length is the audio size over the walked frames, in
      // integer division.
      EXPECT_EQ(fi.FrameLengthInBytes(), static_cast<int>(audio.size()) / walked);
      EXPECT_EQ(fi.Bitrate(), c.kbps);
    }
  }
}

}  // namespace
}  // namespace varlo::tags
