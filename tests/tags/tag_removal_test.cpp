/*
 * Tests the routines that strip ID3 data from audio files, along with the chunk searches they use.
 * They remove a trailing ID3v1 block, a leading ID3v2 tag, or the ID3 chunk inside RIFF/WAVE, RF64
 * and AIFF/AIFC containers. Crafted files check each result code and the exact bytes left behind.
 * Failure cases check that missing, special or unwritable files stay as they were with no stray
 * temporary file. Replacement cases check that mode bits and symbolic links survive, and files
 * tagged by external tools, when installed, check that only the tag bytes go.
 */
#include "tags/tag_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "support/test_files.h"

namespace varlo::tags {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Routine = std::int32_t (*)(const std::string&);

// Little-endian fields serve RIFF and RF64 sizes; big-endian ones serve the FORM chunks of AIFF.
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
Bytes Be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
// The low 32 bits come first, as in the ds64 fields.
Bytes Le64(std::uint64_t v) {
  return Concat({Le32(std::uint32_t(v)), Le32(std::uint32_t(v >> 32))});
}

// Bytes that never spell a tag or container identifier.
Bytes Fill(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  // Every byte has its top bit set, so none is an ASCII letter or space and no filler can be read
  // as an identifier such as TAG or id3.
  for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(0x80 | (seed * 31 + i * 7));
  return b;
}

// A chunk with its pad byte when the body is odd.
Bytes Chunk(const std::string& id, const Bytes& body, bool bigEndian = false) {
  // The size field holds the unpadded body length, and a zero pad byte follows an odd body, so a
  // 5-byte body takes 8 + 5 + 1 = 14 bytes.
  Bytes pad(body.size() % 2);
  auto size = std::uint32_t(body.size());
  return Concat({BytesOf(id), bigEndian ? Be32(size) : Le32(size), body, pad});
}
Bytes Wave(const Bytes& chunks) {
  // The RIFF size counts the WAVE type plus the chunks, but not the first eight bytes.
  return Concat({BytesOf("RIFF"), Le32(std::uint32_t(4 + chunks.size())), BytesOf("WAVE"), chunks});
}
Bytes Form(const std::string& type, const Bytes& chunks) {
  return Concat({BytesOf("FORM"), Be32(std::uint32_t(4 + chunks.size())), BytesOf(type), chunks});
}
// An RF64 file whose sizes live in its ds64 chunk.
Bytes Rf64(std::uint64_t riffSize, std::uint64_t dataSize, const Bytes& chunks) {
  // The ds64 body holds the RIFF size and the data size, then two zero fields, 28 bytes in all.
  Bytes ds64 = Concat({Le64(riffSize), Le64(dataSize), Le64(0), Le32(0)});
  // The RIFF size field is set to 0xFFFFFFFF, the marker that tells readers to take the real size
  // from ds64.
  return Concat({BytesOf("RF64"), Le32(0xFFFFFFFF), BytesOf("WAVE"), Chunk("ds64", ds64), chunks});
}
Bytes Id3v2Header(std::uint8_t s0, std::uint8_t s1, std::uint8_t s2, std::uint8_t s3) {
  // Version 3, revision 0 and no flags come first, then four size bytes that each count seven
  // bits, so (0, 0, 0, 20) means a 20-byte tag after the 10-byte header.
  return {'I', 'D', '3', 3, 0, 0, s0, s1, s2, s3};
}

const Bytes kFmt = Chunk("fmt ", Fill(16, 1));
const Bytes kData = Chunk("data", Fill(64, 2));
// With its header this chunk is 8 + 100 = 108 bytes, which is the amount every container size in
// these cases drops by.
const Bytes kId3 = Chunk("id3 ", Fill(100, 3));
const Bytes kId3Odd = Chunk("id3 ", Fill(5, 4));  // 14 bytes with its pad byte
const Bytes kComm = Chunk("COMM", Fill(18, 5), true);
const Bytes kSsnd = Chunk("SSND", Fill(40, 6), true);
const Bytes kAiffId3 = Chunk("ID3 ", Fill(30, 7), true);
// Together with the 128-byte kV1 block after it, the tagged file is 1000 bytes.
const Bytes kV1Body = Fill(872, 8);
const Bytes kV1 = Concat({BytesOf("TAG"), Fill(125, 9)});
const Bytes kAudio = Fill(2000, 10);

using test::FolderEntries;

// ---- Result codes over crafted files ----

struct Case {
  const char* name;
  Routine routine;
  Bytes input;
  std::int32_t code;
  Bytes expected;  // empty: the file must stay as it was
};

class StripCodeTest : public ::testing::TestWithParam<Case> {};

// Writes the input and runs the routine. Checks its code, then the file's bytes (unchanged when
// expected is empty), then that no other file is left in the folder.
TEST_P(StripCodeTest, GivesCodeAndFileContent) {
  const Case& c = GetParam();
  TempDir dir;
  std::string path = dir.File("track.bin");
  WriteFileBytes(path, c.input);
  EXPECT_EQ(c.routine(path), c.code);
  EXPECT_EQ(ReadFileBytes(path), c.expected.empty() ? c.input : c.expected);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"track.bin"});
}

// A file that is only the tag (an .id3 sidecar, a 128-byte ID3v1 file) is
// left empty, as other taggers leave it.
TEST(StripCodeTest, ATagThatFillsTheFileLeavesItEmpty) {
  const struct {
    const char* name;
    Routine routine;
    Bytes input;
  } cases[] = {
      {"ID3v2", StripID3v2Tag, Concat({Id3v2Header(0, 0, 0, 20), Fill(20, 1)})},
      {"ID3v1", StripTrailingID3v1Tag, kV1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("track.id3");
    WriteFileBytes(path, c.input);
    // The code is 0 and the file shrinks to nothing instead of being deleted.
    EXPECT_EQ(c.routine(path), 0) << c.name;
    EXPECT_EQ(ReadFileBytes(path), Bytes{}) << c.name;
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"track.id3"}) << c.name;
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Only a block starting with TAG in the last 128 bytes counts. A wrong letter, a file shorter than
// 128 bytes, an empty file or a block at the front each give 0xFFFF and leave the file untouched.
INSTANTIATE_TEST_SUITE_P(
    Id3v1, StripCodeTest,
    ::testing::Values(
        Case{"TagAtEnd", StripTrailingID3v1Tag, Concat({kV1Body, kV1}), 0, kV1Body},
        Case{"TaxIsNoTag",
             StripTrailingID3v1Tag,
             Concat({kV1Body, BytesOf("TAX"), Fill(125, 9)}),
             0xFFFF,
             {}},
        Case{"ShorterThanATag",
             StripTrailingID3v1Tag,
             Concat({BytesOf("TAG"), Fill(50, 1)}),
             0xFFFF,
             {}},
        Case{"EmptyFile", StripTrailingID3v1Tag, {}, 0xFFFF, {}},
        Case{"TagNotAtEnd", StripTrailingID3v1Tag, Concat({kV1, kV1Body}), 0xFFFF, {}}),
    CaseName);

// Size bytes 0x07, 0x76 give 7 × 128 + 118 = 1014, so with the 10-byte header 1024 bytes go. In
// 0x80, 0x80, 0x87, 0xF6 the top bit of each byte is dropped, giving the same 1014. A tag of 0x7F
// << 21 bytes runs past the file and gives 10, four header bytes alone give 0xFFFF, and no tag
// gives 2. RIFF, RF64 and AIFC files lose their ID3 chunk instead, with the container size
// reduced, while an 8SVX form gives 2.
INSTANTIATE_TEST_SUITE_P(
    Id3v2, StripCodeTest,
    ::testing::Values(
        Case{"Size1014LosesFirst1024Bytes", StripID3v2Tag,
             Concat({Id3v2Header(0, 0, 0x07, 0x76), Fill(1014, 1), kAudio}), 0, kAudio},
        Case{"SizeTopBitsIgnored", StripID3v2Tag,
             Concat({Id3v2Header(0x80, 0x80, 0x87, 0xF6), Fill(1014, 1), kAudio}), 0, kAudio},
        Case{
            "TagOverrunsFile", StripID3v2Tag, Concat({Id3v2Header(0x7F, 0, 0, 0), kAudio}), 10, {}},
        Case{"HeaderCutShort", StripID3v2Tag, BytesOf("ID3\x03"), 0xFFFF, {}},
        Case{"NoTag", StripID3v2Tag, kAudio, 2, {}}, Case{"EmptyFile", StripID3v2Tag, {}, 2, {}},
        Case{"WaveWithoutTag", StripID3v2Tag, Wave(Concat({kFmt, kData})), 2, {}},
        Case{"WaveWithTag", StripID3v2Tag, Wave(Concat({kFmt, kId3, kData})), 0,
             Wave(Concat({kFmt, kData}))},
        Case{"WaveWithUpperCaseTag", StripID3v2Tag,
             Wave(Concat({kFmt, Chunk("ID3 ", Fill(100, 3)), kData})), 0,
             Wave(Concat({kFmt, kData}))},
        // A 2.4 footer ("3DI" and the header's other bytes) goes with its tag.
        Case{"Version24Footer", StripID3v2Tag,
             Concat({BytesOf("ID3\x04"), Bytes{0, 0x10, 0, 0, 0, 20}, Fill(20, 1),
                     BytesOf("3DI\x04"), Bytes{0, 0x10, 0, 0, 0, 20}, kAudio}),
             0, kAudio},
        Case{"Rf64WithTag", StripID3v2Tag, Rf64(5000, 64, Concat({kFmt, kData, kId3})), 0,
             Rf64(5000 - 108, 64, Concat({kFmt, kData}))},
        Case{"AifcWithTag", StripID3v2Tag, Form("AIFC", Concat({kComm, kAiffId3, kSsnd})), 0,
             Form("AIFC", Concat({kComm, kSsnd}))},
        Case{"FormOfOtherType", StripID3v2Tag, Form("8SVX", Concat({kComm, kAiffId3})), 2, {}}),
    CaseName);

// The chunk named id3 or ID3 is removed with its pad byte, and the RIFF size falls by its length.
// A tag chunk claiming 1000 bytes when only 50 remain is cut to the end of the file, leaving a
// RIFF size of 4 + 24. A RIFF size of 0, already too small to reduce, is written back unchanged.
// Only the first tag chunk goes. A chunk whose size runs past the end hides any later tag and
// gives 1, as does a missing tag, a non-WAVE RIFF or the four bytes RIFF alone. An AIFF file or
// two bytes give 9.
INSTANTIATE_TEST_SUITE_P(
    Wave, StripCodeTest,
    ::testing::Values(
        // The RIFF size drops by 108 and "data" follows "fmt " at once.
        Case{"TagBetweenFmtAndData", StripWaveID3Chunk, Wave(Concat({kFmt, kId3, kData})), 0,
             Wave(Concat({kFmt, kData}))},
        Case{"TagIsLastChunk", StripWaveID3Chunk, Wave(Concat({kFmt, kData, kId3})), 0,
             Wave(Concat({kFmt, kData}))},
        Case{"OddTagGoesWithItsPadByte", StripWaveID3Chunk, Wave(Concat({kFmt, kId3Odd, kData})), 0,
             Wave(Concat({kFmt, kData}))},
        Case{"OddChunkBeforeTag", StripWaveID3Chunk,
             Wave(Concat({kFmt, Chunk("LIST", Fill(3, 1)), kId3, kData})), 0,
             Wave(Concat({kFmt, Chunk("LIST", Fill(3, 1)), kData}))},
        Case{"EmptyChunkBeforeTag", StripWaveID3Chunk,
             Wave(Concat({Chunk("junk", {}), kId3, kData})), 0,
             Wave(Concat({Chunk("junk", {}), kData}))},
        Case{"OnlyFirstTagChunk", StripWaveID3Chunk, Wave(Concat({kId3, kFmt, kId3Odd})), 0,
             Wave(Concat({kFmt, kId3Odd}))},
        Case{"TagRunsPastEnd", StripWaveID3Chunk,
             Concat({BytesOf("RIFF"), Le32(4 + 24 + 1008), BytesOf("WAVE"), kFmt, BytesOf("id3 "),
                     Le32(1000), Fill(50, 3)}),
             0, Wave(kFmt)},
        Case{"ContainerSizeTooSmallIsKept", StripWaveID3Chunk,
             Concat({BytesOf("RIFF"), Le32(0), BytesOf("WAVE"), kFmt, kId3, kData}), 0,
             Concat({BytesOf("RIFF"), Le32(0), BytesOf("WAVE"), kFmt, kData})},
        Case{"NoTagChunk", StripWaveID3Chunk, Wave(Concat({kFmt, kData})), 1, {}},
        Case{"ChunkPastEndHidesTag",
             StripWaveID3Chunk,
             Wave(Concat({kFmt, BytesOf("data"), Le32(5000), Fill(10, 2), kId3})),
             1,
             {}},
        Case{"UpperCaseTagName", StripWaveID3Chunk,
             Wave(Concat({kFmt, Chunk("ID3 ", Fill(100, 3)), kData})), 0,
             Wave(Concat({kFmt, kData}))},
        Case{"NotWave",
             StripWaveID3Chunk,
             Concat({BytesOf("RIFF"), Le32(112), BytesOf("AVI "), kId3}),
             1,
             {}},
        Case{"HeaderOnly", StripWaveID3Chunk, BytesOf("RIFF"), 1, {}},
        Case{"AiffFile", StripWaveID3Chunk, Form("AIFF", kAiffId3), 9, {}},
        Case{"TwoBytes", StripWaveID3Chunk, BytesOf("RI"), 9, {}}),
    CaseName);

// The chunk is found under either ID3 or id3, in AIFF and AIFC forms and also as the last chunk,
// and the FORM size shrinks with it; a RIFF file gives 9.
INSTANTIATE_TEST_SUITE_P(
    Aiff, StripCodeTest,
    ::testing::Values(
        Case{"TagBetweenChunks", StripAiffID3Chunk, Form("AIFF", Concat({kComm, kAiffId3, kSsnd})),
             0, Form("AIFF", Concat({kComm, kSsnd}))},
        Case{"AifcTagIsLast", StripAiffID3Chunk,
             Form("AIFC", Concat({Chunk("FVER", Fill(4, 1), true), kComm, kSsnd, kAiffId3})), 0,
             Form("AIFC", Concat({Chunk("FVER", Fill(4, 1), true), kComm, kSsnd}))},
        Case{"OddTagGoesWithItsPadByte", StripAiffID3Chunk,
             Form("AIFF", Concat({kComm, Chunk("ID3 ", Fill(9, 2), true), kSsnd})), 0,
             Form("AIFF", Concat({kComm, kSsnd}))},
        Case{"LowerCaseTagName", StripAiffID3Chunk,
             Form("AIFF", Concat({kComm, Chunk("id3 ", Fill(30, 7), true), kSsnd})), 0,
             Form("AIFF", Concat({kComm, kSsnd}))},
        Case{"WaveFile", StripAiffID3Chunk, Wave(kId3), 9, {}}),
    CaseName);

// With the 0xFFFFFFFF marker, the RIFF size lives in ds64 and drops there, though a ds64 size too
// small to reduce (40) stays as it is. A data chunk carrying the marker size is skipped using the
// ds64 data size, and a ds64 data size with all bits set gives 1. A size field other than the
// marker is treated as a plain RIFF size and reduced in place. The marker without a ds64, or a
// ds64 too short for its fields, gives 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Rf64, StripCodeTest,
    ::testing::Values(
        // 1,000,001 - 108 = 999,893, rounded up to even.
        Case{"Ds64RiffSizeShrinks", StripRF64ID3Chunk,
             Rf64(1000001, 64, Concat({kFmt, kId3, kData})), 0,
             Rf64(999894, 64, Concat({kFmt, kData}))},
        Case{"Ds64RiffSizeTooSmallIsKept", StripRF64ID3Chunk, Rf64(40, 64, Concat({kFmt, kId3})), 0,
             Rf64(40, 64, kFmt)},
        Case{"WideDataSkippedByDs64Size", StripRF64ID3Chunk,
             Rf64(5000, 64, Concat({kFmt, BytesOf("data"), Le32(0xFFFFFFFF), Fill(64, 2), kId3})),
             0,
             Rf64(5000 - 108, 64, Concat({kFmt, BytesOf("data"), Le32(0xFFFFFFFF), Fill(64, 2)}))},
        Case{"HugeDs64DataSize",
             StripRF64ID3Chunk,
             Rf64(5000, ~std::uint64_t{0},
                  Concat({kFmt, BytesOf("data"), Le32(0xFFFFFFFF), Fill(64, 2), kId3})),
             1,
             {}},
        Case{"NarrowSizeAsRiff", StripRF64ID3Chunk,
             Concat({BytesOf("RF64"), Le32(4 + 24 + 108), BytesOf("WAVE"), kFmt, kId3}), 0,
             Concat({BytesOf("RF64"), Le32(4 + 24), BytesOf("WAVE"), kFmt})},
        Case{"WideSizeWithoutDs64",
             StripRF64ID3Chunk,
             Concat({BytesOf("RF64"), Le32(0xFFFFFFFF), BytesOf("WAVE"), kFmt, kId3}),
             0xFFFF,
             {}},
        Case{"Ds64TooShort",
             StripRF64ID3Chunk,
             Concat({BytesOf("RF64"), Le32(0xFFFFFFFF), BytesOf("WAVE"), Chunk("ds64", Fill(4, 1)),
                     kId3}),
             0xFFFF,
             {}},
        Case{"NotWave",
             StripRF64ID3Chunk,
             Concat({BytesOf("RF64"), Le32(0xFFFFFFFF), BytesOf("AVI "), kId3}),
             1,
             {}},
        Case{"RiffFile", StripRF64ID3Chunk, Wave(kId3), 9, {}}),
    CaseName);

// ---- The chunk search on its own ----

struct FindCase {
  const char* name;
  std::uint32_t (*find)(TStream&);
  Bytes input;
  std::uint32_t size;
};

class FindChunkTest : public ::testing::TestWithParam<FindCase> {};

// The stream is placed just past the container's four-letter id, at its size field, where the
// search starts. The result is the tag chunk's body size without padding, so kId3Odd gives 5, and
// 0 means no tag chunk.
TEST_P(FindChunkTest, GivesTagChunkSize) {
  const FindCase& c = GetParam();
  TMemoryStream s;
  s.WriteBuffer(c.input.data(), std::int64_t(c.input.size()));
  s.SetPosition(4);
  EXPECT_EQ(c.find(s), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    All, FindChunkTest,
    ::testing::Values(
        FindCase{"Wave", FindWaveID3Chunk, Wave(Concat({kFmt, kId3Odd, kData})), 5},
        FindCase{"WaveNone", FindWaveID3Chunk, Wave(Concat({kFmt, kData})), 0},
        FindCase{"WaveCut", FindWaveID3Chunk, BytesOf("RIFF\x10"), 0},
        FindCase{"Aifc", FindAiffID3Chunk, Form("AIFC", Concat({kComm, kAiffId3})), 30},
        FindCase{"AiffNone", FindAiffID3Chunk, Form("AIFF", kComm), 0},
        FindCase{"Rf64", FindRF64ID3Chunk, Rf64(0, 64, Concat({kFmt, kId3})), 100},
        // A ds64 shorter than its fields must not send the walk backwards.
        FindCase{"Rf64ZeroSizeDs64", FindRF64ID3Chunk,
                 Concat({BytesOf("RF64"), Le32(0xFFFFFFFF), BytesOf("WAVE"), BytesOf("ds64"),
                         Le32(0), BytesOf("data"), Le32(0xFFFFFFFF), Fill(40, 1)}),
                 0}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// ---- Failures: every routine, files that are not there or cannot be replaced ----

struct FailureCase {
  const char* name;
  Routine routine;
  Bytes tagged;  // a file the routine would change
  std::int32_t notAFile;
  std::int32_t tempFails;
};

// notAFile is the code for a path that is missing, a folder or a FIFO, and tempFails is the code
// when the temporary copy cannot be created. Both differ by routine, and for StripID3v2Tag they
// also differ by whether the file is a container.
const FailureCase kFailureCases[] = {
    {"Id3v1", StripTrailingID3v1Tag, Concat({kV1Body, kV1}), 0xFFFF, 3},
    {"Id3v2", StripID3v2Tag, Concat({Id3v2Header(0, 0, 0, 10), Fill(10, 1), kAudio}), 0xFFFF, 4},
    {"Id3v2OfWave", StripID3v2Tag, Wave(Concat({kFmt, kId3})), 0xFFFF, 6},
    {"Wave", StripWaveID3Chunk, Wave(Concat({kFmt, kId3, kData})), 4, 6},
    {"Rf64", StripRF64ID3Chunk, Rf64(5000, 64, Concat({kFmt, kId3})), 4, 6},
    {"Aiff", StripAiffID3Chunk, Form("AIFF", Concat({kAiffId3, kComm})), 4, 6},
};

class StripFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StripFailureTest, MissingFile) {
  TempDir dir;
  EXPECT_EQ(GetParam().routine(dir.File("missing.mp3")), GetParam().notAFile);
  // Nothing is created next to the missing path.
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST_P(StripFailureTest, Folder) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("album.mp3").c_str(), 0755), 0);
  EXPECT_EQ(GetParam().routine(dir.File("album.mp3")), GetParam().notAFile);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"album.mp3"});
}

TEST_P(StripFailureTest, FifoIsNotOpened) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("pipe.mp3").c_str(), 0644), 0);
  // Holding both ends keeps a wrong open from blocking the test forever.
  int ends = open(dir.File("pipe.mp3").c_str(), O_RDWR);
  // A FIFO gets the same code as a missing file or a folder.
  EXPECT_EQ(GetParam().routine(dir.File("pipe.mp3")), GetParam().notAFile);
  close(ends);
}

// Holds the process to the file descriptors in use plus one, so the audio
// file still opens but its temporary copy cannot be created, even for root.
class OneMoreFile {
 public:
  OneMoreFile() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // open returns the lowest free descriptor, which equals the count in use when every descriptor
    // below it is taken, and closing it frees that slot again.
    int lowestFree = open("/dev/null", O_RDONLY);
    close(lowestFree);
    rlimit tight = saved_;
    // For example, if descriptors 0 to 5 are in use, open gives 6 and the soft limit becomes 7,
    // room for exactly one more file.
    tight.rlim_cur = rlim_t(lowestFree) + 1;
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  // The saved limits are restored, so the rest of the test run keeps its usual descriptor budget.
  ~OneMoreFile() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_P(StripFailureTest, TempFileCannotBeCreated) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need spare descriptors (a pipe to probe memory),
  // so a limit of one more file makes them report objects as broken.
  GTEST_SKIP() << "the descriptor limit trips the sanitizers' own checks";
#endif
  TempDir dir;
  std::string path = dir.File("song.mp3");
  WriteFileBytes(path, GetParam().tagged);
  std::int32_t code;
  {
    // The limit lives in an inner scope, so it is lifted before the file is read back and checked.
    OneMoreFile limit;
    code = GetParam().routine(path);
  }
  EXPECT_EQ(code, GetParam().tempFails);
  // The original bytes remain and no temporary file is left behind.
  EXPECT_EQ(ReadFileBytes(path), GetParam().tagged);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST_P(StripFailureTest, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  std::string path = dir.File("song.mp3");
  WriteFileBytes(path, GetParam().tagged);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  std::int32_t code = GetParam().routine(path);
  // Write access is restored before the checks so the temporary folder can still be removed
  // afterwards.
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(code, GetParam().tempFails);
  EXPECT_EQ(ReadFileBytes(path), GetParam().tagged);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

INSTANTIATE_TEST_SUITE_P(All, StripFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return info.param.name;
                         });

// ---- How the file is replaced ----

struct ReplaceCase {
  const char* name;
  Routine routine;
  Bytes input;
  Bytes expected;
};

// Each routine's input paired with the bytes expected after stripping, used to test how the file
// is replaced.
const ReplaceCase kReplaceCases[] = {
    {"Id3v1", StripTrailingID3v1Tag, Concat({kV1Body, kV1}), kV1Body},
    {"Id3v2", StripID3v2Tag, Concat({Id3v2Header(0, 0, 0, 10), Fill(10, 1), kAudio}), kAudio},
    {"Wave", StripWaveID3Chunk, Wave(Concat({kFmt, kId3, kData})), Wave(Concat({kFmt, kData}))},
    {"Rf64", StripRF64ID3Chunk, Rf64(5000, 64, Concat({kFmt, kId3})), Rf64(5000 - 108, 64, kFmt)},
    {"Aiff", StripAiffID3Chunk, Form("AIFF", Concat({kComm, kAiffId3})), Form("AIFF", kComm)},
};

class ReplacementTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacementTest, KeepsModeAndLeavesOtherFilesAlone) {
  const ReplaceCase& c = GetParam();
  TempDir dir;
  std::string path = dir.File("song.mp3");
  WriteFileBytes(path, c.input);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // A file of the user's that has the name a simpler scheme would take.
  WriteFileBytes(dir.File("song.tmp"), BytesOf("mine"));
  EXPECT_EQ(c.routine(path), 0);
  EXPECT_EQ(ReadFileBytes(path), c.expected);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The permission bits 0640 set before stripping survive the replacement.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(dir.File("song.tmp")), BytesOf("mine"));
  // The routine neither reused nor removed song.tmp, and it left no file of its own.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"song.mp3", "song.tmp"}));
}

TEST_P(ReplacementTest, SymbolicLinkKeptAndItsFileChanged) {
  const ReplaceCase& c = GetParam();
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("music").c_str(), 0755), 0);
  std::string real = dir.File("music/song.mp3");
  WriteFileBytes(real, c.input);
  std::string link = dir.File("link.mp3");
  ASSERT_EQ(symlink("music/song.mp3", link.c_str()), 0);
  // Given the link's path, the routine changes the file it points to.
  EXPECT_EQ(c.routine(link), 0);
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  // The link itself is still a symbolic link and has not been replaced by a regular file.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(real), c.expected);
  // No temporary file is left in the target's folder.
  EXPECT_EQ(FolderEntries(dir.File("music")), std::set<std::string>{"song.mp3"});
}

INSTANTIATE_TEST_SUITE_P(All, ReplacementTest, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                           return info.param.name;
                         });

// ---- Files tagged by real tools ----

bool HasTool(const std::string& tool) {
  // command -v exits with 0 only when the shell finds the tool.
  return test::RunCommand("command -v " + tool + " >/dev/null 2>&1") == 0;
}

// mid3v2 runs on the system's Python, which may not be the first on the path.
std::string PythonWithMutagen() {
  // Returns the first interpreter that can import mutagen, or an empty string when neither can.
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (test::RunCommand(std::string(python) + " -c 'import mutagen' >/dev/null 2>&1") == 0)
      return python;
  return "";
}

// The script builds an ID3 tag with a title, an artist and a 3005-byte picture and saves it as
// version 2.3; v1=2 also writes an ID3v1 block, which matches this case's v1Code of 0.
const char kMutagenMp3[] = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, APIC
t = ID3()
t.add(TIT2(encoding=1, text=['Song']))
t.add(TPE1(encoding=3, text=['Artist']))
t.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=b'\x89PNG' + bytes(3001)))
t.save(sys.argv[1], v1=2, v2_version=3)
)";

struct Mp3Case {
  const char* name;
  const char* tool;
  std::string command;  // "%" stands for the quoted file name
  // v1Code is the expected result of StripTrailingID3v1Tag: 0 when the tool adds an ID3v1 block,
  // 0xFFFF when it writes only ID3v2.
  std::int32_t v1Code;
};

class RealMp3Test : public ::testing::TestWithParam<Mp3Case> {};

TEST_P(RealMp3Test, AudioBytesStayTheSame) {
  const Mp3Case& c = GetParam();
  std::string python = PythonWithMutagen();
  // The Python case also needs an interpreter that has mutagen.
  if (!HasTool(c.tool) || (std::string(c.tool) == "python3" && python.empty()))
    GTEST_SKIP() << c.tool << " missing";
  TempDir dir;
  std::string clean = dir.File("clean.mp3");
  std::string path = dir.File("song.mp3");
  // The clean file stays untouched as the reference, and only its copy is tagged.
  if (!test::MakeMp3(clean)) GTEST_SKIP() << "lame missing";
  ASSERT_EQ(test::RunCommand("cp " + test::ShellQuote(clean) + " " + test::ShellQuote(path)), 0);
  std::string command = c.command;
  // A leading python3 (seven characters) is swapped for the interpreter that has mutagen.
  if (command.rfind("python3", 0) == 0) command.replace(0, 7, python);
  // Only the first percent sign is replaced by the quoted path.
  command.replace(command.find('%'), 1, test::ShellQuote(path));
  ASSERT_EQ(test::RunCommand(command), 0) << command;
  Bytes tagged = ReadFileBytes(path);
  ASSERT_GT(tagged.size(), ReadFileBytes(clean).size());
  ASSERT_EQ(Bytes(tagged.begin(), tagged.begin() + 3), BytesOf("ID3"));

  // ID3v1 is stripped first, then ID3v2; together they must restore the exact clean bytes, and a
  // second ID3v2 strip finds nothing and gives 2.
  EXPECT_EQ(StripTrailingID3v1Tag(path), c.v1Code);
  EXPECT_EQ(StripID3v2Tag(path), 0);
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(clean));
  EXPECT_EQ(StripID3v2Tag(path), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, RealMp3Test,
    ::testing::Values(Mp3Case{"Mid3v2", "mid3v2", "mid3v2 -t Song -a Artist %", 0xFFFF},
                      Mp3Case{"Id3v2Tool", "id3v2", "id3v2 -t Song -a Artist -y 1999 %", 0},
                      Mp3Case{"MutagenWithPicture", "python3",
                              "python3 -c " + test::ShellQuote(kMutagenMp3) + " %", 0}),
    [](const ::testing::TestParamInfo<Mp3Case>& info) { return info.param.name; });

// Writes plain audio with Python's own writer, then a tagged copy by mutagen.
const char kMutagenContainer[] = R"(
import sys, shutil, warnings
warnings.simplefilter('ignore')
from mutagen.id3 import TIT2
plain, tagged = sys.argv[1:3]
if plain.endswith('.wav'):
    import wave as writer
    from mutagen.wave import WAVE as Tagged
else:
    import aifc as writer
    from mutagen.aiff import AIFF as Tagged
w = writer.open(plain, 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(22050)
w.writeframes(bytes(range(256)) * 16)
w.close()
shutil.copy(plain, tagged)
f = Tagged(tagged)
f.add_tags()
f.tags.add(TIT2(encoding=3, text=['Title']))
f.save()
)";

class RealContainerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealContainerTest, LosesExactlyTheTagChunk) {
  std::string python = PythonWithMutagen();
  if (python.empty()) GTEST_SKIP() << "mutagen missing";
  TempDir dir;
  std::string plain = dir.File(std::string("plain.") + GetParam());
  std::string path = dir.File(std::string("song.") + GetParam());
  std::string command = python + " -c " + test::ShellQuote(kMutagenContainer) + " " +
                        test::ShellQuote(plain) + " " + test::ShellQuote(path);
  if (test::RunCommand(command) != 0) GTEST_SKIP() << "Python cannot write ." << GetParam();
  ASSERT_GT(ReadFileBytes(path).size(), ReadFileBytes(plain).size());

  // StripID3v2Tag handles these containers by removing their chunk, so the result must equal the
  // untagged file byte for byte.
  EXPECT_EQ(StripID3v2Tag(path), 0);
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(plain));
  EXPECT_EQ(StripID3v2Tag(path), 2);
}

// The parameter is the file extension, used for both paths.
INSTANTIATE_TEST_SUITE_P(Mutagen, RealContainerTest, ::testing::Values("wav", "aiff", "aifc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace varlo::tags
