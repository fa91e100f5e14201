/*
 * Checks how the tag header, its footer and the extended header are read and written, and how a
 * tag is measured at the start of a stream or found by its footer at the end. File-based tests go
 * through Opened, which writes the bytes, sets the file name and opens the controller; its Commit
 * writes the tag and returns the file's bytes as they then are, so the layout can be checked by
 * offset. MeasureExistingTag and LocateAppendedTag are called directly on memory or file streams.
 * CRC32 computes the reference checksum that the extended-header tests compare against.
 */
#include "tags/header.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/text_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

struct Opened {
  TempDir dir;
  std::string path;
  TID3Controller tag;
  explicit Opened(const Bytes& file) : path(dir.File("a.mp3")) {
    WriteFileBytes(path, file);
    tag.SetFileName(path);
    tag.Open();
  }
  Bytes Commit() {
    tag.Commit();
    return ReadFileBytes(path);
  }
};

// The CRC-32 of ISO 3309, bit by bit.
std::uint32_t CRC32(const Bytes& data) {
  // The register starts at all ones; each byte is XORed into its low bits and shifted out one bit
  // at a time, and the result is inverted at the end.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t b : data) {
    crc ^= b;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only for a set bit.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

}  // namespace

TEST(Header, ReadsFlagsByVersion) {
  struct Case {
    std::uint8_t major, flags;
    TID3HeaderFlags expected;
    TID3Version version;
  } cases[] = {
      {2, 0x40, {}, ive2_2},  // the 2.2 compression bit is not an extended header
      {3, 0x80, {hfUnsynchronisation}, ive2_3},
      {3, 0x10, {hfFooterPresent}, ive2_3},
      {4, 0x20, {hfExperimentalIndicator}, ive2_4},
      {5, 0x00, {}, iveHigherThan2_4},
      {1, 0x00, {}, iveLowerThan2_2},
  };
  for (const auto& c : cases) {
    // A bare header: "ID3", the major version, revision 7, the flags byte and a sync-safe size of
    // 0, with no frames after it.
    Bytes file = Concat({BytesOf("ID3"), Bytes{c.major, 7, c.flags}, SyncSafe4(0), FakeAudio(100)});
    Opened o(file);
    EXPECT_TRUE(o.tag.Header().HasTag());
    EXPECT_TRUE(o.tag.Header().Flags() == c.expected) << int(c.major) << "/" << int(c.flags);
    EXPECT_EQ(o.tag.Version(), c.version);
    EXPECT_EQ(o.tag.Header().RevisionNumber(), 7);
  }
  // A 2.3 extended-header bit with no extended header bytes behind it.
  Bytes file = Tag(
      3, Concat({BigEndian(6, 4), Bytes{0, 0}, BigEndian(0, 4), Frame(3, "TIT2", Latin1Text("x"))}),
      0, 0x40);
  Opened o(file);
  // The flag is kept as read, and the one TIT2 frame is still found.
  EXPECT_TRUE(o.tag.Header().Flags().Contains(hfExtendedHeader));
  EXPECT_EQ(o.tag.FrameCount(), 1);
}

TEST(Header, FooterFlagIsDroppedForVersion23AndNeverWrittenThere) {
  // A 2.3 tag whose flags byte is 0x10; the footer flag is kept on read although a 2.3 tag is
  // never written with a footer.
  Opened o(Concat({Tag(3, Frame(3, "TIT2", Latin1Text("x")), 20, 0x10), FakeAudio()}));
  EXPECT_TRUE(o.tag.Header().Flags().Contains(hfFooterPresent));
  Bytes written = o.Commit();
  // Byte 5 is the header flags byte; Commit clears 0x10 there.
  EXPECT_EQ(written[5] & 0x10, 0);
  o.tag.ChangeToVersion(ive2_3);
  EXPECT_FALSE(o.tag.Header().Flags().Contains(hfFooterPresent));
  // SetFlags checks the flags against the version and throws for a footer in 2.3.
  EXPECT_THROW(o.tag.Header().SetFlags({hfFooterPresent}), EID3Error);
}

TEST(Header, UnknownMajorVersionIsRewrittenAsVersion24) {
  // Major version 5 with a 20-byte body that holds no frames.
  Bytes file =
      Concat({BytesOf("ID3"), Bytes{5, 0, 0}, SyncSafe4(20), Bytes(20, 0xAB), FakeAudio()});
  Opened o(file);
  EXPECT_EQ(o.tag.FrameCount(), 0);
  Bytes written = o.Commit();
  EXPECT_EQ(written[3], 4);
  // The tag keeps its 30-byte area (10 header bytes and 20 body bytes), so the 1000 bytes of fake
  // audio still start at offset 30.
  EXPECT_EQ(Bytes(written.begin() + 30, written.begin() + 30 + 1000), FakeAudio());
}

TEST(Header, MeasureExistingTag) {
  // Sizes come from the sync-safe size in bytes 6 to 9 plus the 10-byte header: 00 00 02 01 is 2 ×
  // 128 + 1 = 257, giving 267, and four 0x7F bytes give 0x0FFFFFFF + 10. Nine bytes are too few
  // for a header and "TAG" is not the ID3v2 marker, so both measure 0; a version 3 header is
  // measured the same way.
  struct Case {
    Bytes bytes;
    std::int64_t size;
  } cases[] = {
      {{'I', 'D', '3', 4, 0, 0, 0, 0, 2, 1}, 267},
      {{'I', 'D', '3', 4, 0, 0, 0, 0, 2}, 0},
      {{'T', 'A', 'G', 4, 0, 0, 0, 0, 2, 1}, 0},
      {{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 0x0FFFFFFF + 10},
  };
  for (const auto& c : cases) {
    TMemoryStream s;
    s.Write(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    s.SetPosition(0);
    EXPECT_EQ(MeasureExistingTag(s), c.size);
  }
}

// A tag appended to the file is found by its footer, at the very end or
// before an ID3v1 tag; a footer that does not repeat its header finds nothing.
TEST(Header, LocateAppendedTag) {
  const Bytes tag = TagWithFooter(Frame(4, "TIT2", Latin1Text("end")));
  const auto tagSize = static_cast<std::int64_t>(tag.size());
  Bytes wrongFooter = tag;
  // Flipping the low bit of the last size byte makes the footer's size differ from the header's.
  wrongFooter[wrongFooter.size() - 1] ^= 1;  // another size than the header's
  const Bytes padded = TagWithFooter(Frame(4, "TIT2", Latin1Text(std::string(200, 'x'))));
  Bytes tagLookingLikeV1 = padded;
  const std::size_t at = padded.size() - 128;
  // Writes "TAG" 128 bytes before the end of the padded tag, inside the 200-character title, where
  // an ID3v1 block would begin; the footer at the end is still found and the whole tag is
  // reported.
  tagLookingLikeV1[at] = 'T', tagLookingLikeV1[at + 1] = 'A', tagLookingLikeV1[at + 2] = 'G';
  const struct {
    const char* name;
    Bytes file;
    bool found;
    std::int64_t start, size;
  } cases[] = {
      {"at the end", Concat({FakeAudio(), tag}), true, 1000, tagSize},
      {"before ID3v1", Concat({FakeAudio(), tag, ID3v1Block()}), true, 1000, tagSize},
      {"the whole file", tag, true, 0, tagSize},
      {"footer unlike header", Concat({FakeAudio(), wrongFooter}), false, 0, 0},
      {"TAG inside the tag", Concat({FakeAudio(), tagLookingLikeV1}), true, 1000,
       static_cast<std::int64_t>(padded.size())},
      {"no footer", Concat({FakeAudio(), Tag(4, Frame(4, "TIT2", Latin1Text("end")))}), false, 0,
       0},
      {"audio only", FakeAudio(), false, 0, 0},
      {"shorter than a footer", {'3', 'D', 'I', 4, 0}, false, 0, 0},
  };
  // Fake audio is 1000 bytes, hence start 1000; when nothing is found, start and size are both 0.
  for (const auto& c : cases) {
    TMemoryStream s;
    s.Write(c.file.data(), static_cast<std::int64_t>(c.file.size()));
    const TAppendedTag found = LocateAppendedTag(s);
    EXPECT_EQ(found.found, c.found) << c.name;
    EXPECT_EQ(found.start, c.start) << c.name;
    EXPECT_EQ(found.size, c.size) << c.name;
  }
}

// Read from the end of the file, the tag is written at its start and leaves
// the end; the audio and the ID3v1 tag stay as they were.
TEST(Header, TagAtTheEndMovesToTheStartOnCommit) {
  const Bytes audio = FakeAudio(3000), v1 = ID3v1Block();
  Opened o(Concat({audio,
                   TagWithFooter(Concat({Frame(4, "TIT2", Latin1Text("Song")),
                                         Frame(4, "TPE1", Latin1Text("Band"))})),
                   v1}));
  ASSERT_EQ(o.tag.FrameCount(), 2);
  EXPECT_TRUE(o.tag.AppendedTag().found);
  EXPECT_EQ(o.tag.FileInfo().HeaderFoundAt(), 0) << "the audio still starts the file";
  // Changing TIT2 makes Commit rewrite the tag.
  dynamic_cast<TID3CustomTextFrame&>(*o.tag.Frames()[0]).SetText(u"New");
  const Bytes written = o.Commit();
  ASSERT_GE(written.size(), audio.size() + 128);
  TFileStream f(o.path, TFileStream::fmOpenRead);
  // The new tag is measured at the start of the file; everything after that area must be exactly
  // the audio followed by the ID3v1 block.
  const std::int64_t area = MeasureExistingTag(f);
  ASSERT_GT(area, 0);
  EXPECT_EQ(written.size(), static_cast<std::size_t>(area) + audio.size() + v1.size());
  EXPECT_EQ(Bytes(written.begin() + area, written.end()), Concat({audio, v1}));
  // The old appended tag is gone, so no footer is found at the end.
  EXPECT_FALSE(LocateAppendedTag(f).found);
  TID3Controller again;
  again.SetFileName(o.path);
  // A fresh controller reads the written file and must find both frames, TIT2 with its new text.
  again.Open();
  ASSERT_EQ(again.FrameCount(), 2);
  EXPECT_EQ(dynamic_cast<TID3CustomTextFrame&>(*again.Frames()[0]).Text(), u"New");
  EXPECT_EQ(dynamic_cast<TID3CustomTextFrame&>(*again.Frames()[1]).Text(), u"Band");
}

TEST(ExtendedHeader, Version24WithEveryFlagRoundTrips) {
  // Size 15: count byte, flags $70, update (0), CRC (5 + five bytes), restrictions (1 + $D5).
  Bytes ext = {0, 0, 0, 15, 1, 0x70, 0, 5, 0x01, 0x02, 0x03, 0x04, 0x05, 1, 0xD5};
  Bytes frame = Frame(4, "TIT2", Latin1Text("t"));
  Opened o(Concat({Tag(4, Concat({ext, frame}), 40, 0x40), FakeAudio()}));
  const TID3ExtendedHeader& e = o.tag.ExtendedHeader();
  EXPECT_TRUE(e.Flags() ==
              (TID3HeaderExtendedFlags{hefTagIsAnUpdate, hefCRCDataPresent, hefTagRestrictions}));
  EXPECT_EQ(e.Size(), 15u);
  // 0xD5 is 1101 0101: bits 7 and 6 give tag size 3, bit 5 text encoding 0, bits 4 and 3 text
  // fields size 2, bit 2 image encoding 1 and bits 1 and 0 image size 1.
  TID3Restrictions r = o.tag.ExtendedHeader().Restrictions();
  EXPECT_EQ(r.RTagSize, 3);
  EXPECT_EQ(r.RTextEncoding, 0);
  EXPECT_EQ(r.RTextFieldsSize, 2);
  EXPECT_EQ(r.RImageEncoding, 1);
  EXPECT_EQ(r.RImageSize, 1);
  EXPECT_EQ(o.tag.FrameCount(), 1);
  Bytes written = o.Commit();
  // The CRC is that of the tag written: everything after the extended header.
  const std::uint32_t size = (written[6] << 21) | (written[7] << 14) | (written[8] << 7) | written[9];
  // The CRC covers everything from offset 25, after the 10-byte header and the 15-byte extended
  // header, to the end of the tag.
  const std::uint32_t crc = CRC32(Bytes(written.begin() + 25, written.begin() + 10 + size));
  Bytes expected = ext;
  // The 32-bit CRC is stored in five bytes of 7 bits each, highest group first (shifts 28, 21, 14,
  // 7 and 0), at offsets 8 to 12 of the extended header.
  for (int i = 0; i < 5; ++i) expected[8 + i] = static_cast<std::uint8_t>((crc >> (28 - 7 * i)) & 0x7F);
  EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 25), expected);
  EXPECT_NO_THROW(o.tag.ExtendedHeader().SetFlags({})) << "dropping CRC is allowed";
  // Turning the CRC flag on through SetFlags throws EID3Error.
  EXPECT_THROW(o.tag.ExtendedHeader().SetFlags({hefCRCDataPresent}), EID3Error);
}

TEST(ExtendedHeader, Version24ShortSizeReadsNothingMore) {
  // Size field 5: the next byte is taken as the first frame.
  Bytes body = Concat({Bytes{0, 0, 0, 5}, Frame(4, "TALB", Latin1Text("a"))});
  Opened o(Concat({Tag(4, body, 10, 0x40), FakeAudio()}));
  ASSERT_EQ(o.tag.FrameCount(), 1);
  EXPECT_EQ(o.tag.Frames()[0]->FrameName(), "TALB");
}

TEST(ExtendedHeader, Version23PaddingAndCRCDescribeTheTagWritten) {
  // As read: padding 9 and a CRC of nothing in particular.
  Bytes ext = Concat({BigEndian(10, 4), Bytes{0x80, 0}, BigEndian(9, 4), BigEndian(0xCAFE, 4)});
  Opened o(Concat({Tag(3, Concat({ext, Frame(3, "TALB", Latin1Text("a"))}), 300, 0x40),
                   FakeAudio()}));
  TID3Frame* album = o.tag.Frames()[0];
  static_cast<TID3CustomTextFrame*>(album)->SetText(u"longer album");
  const Bytes written = o.Commit();
  const Bytes frames = Frame(3, "TALB", Latin1Text("longer album"));
  // Frames start at offset 24: 10 header bytes, 4 for the extended header size and 10 for its
  // contents.
  EXPECT_EQ(Bytes(written.begin() + 24, written.begin() + 24 + frames.size()), frames);
  const std::uint32_t size = (written[6] << 21) | (written[7] << 14) | (written[8] << 7) | written[9];
  // The padding written is what the tag size leaves after the 14-byte extended header and the
  // frames, not the 9 that were read.
  const std::uint32_t padding = size - 14 - static_cast<std::uint32_t>(frames.size());
  EXPECT_EQ(Bytes(written.begin() + 16, written.begin() + 20), BigEndian(padding, 4));
  // The CRC covers the frames only, not the padding after them.
  EXPECT_EQ(Bytes(written.begin() + 20, written.begin() + 24), BigEndian(CRC32(frames), 4));
}

TEST(ExtendedHeader, Version23PastTheTagHidesTheFrames) {
  // The extended header claims 5000 bytes, more than the tag holds, so no frame is read, yet the
  // padding size and CRC are still taken from its fields.
  Bytes body = Concat({BigEndian(5000, 4), Bytes{0x80, 0}, BigEndian(9, 4), BigEndian(0xCAFE, 4),
                       Frame(3, "TALB", Latin1Text("a"))});
  Opened o(Concat({Tag(3, body, 0, 0x40), FakeAudio()}));
  EXPECT_EQ(o.tag.FrameCount(), 0);
  EXPECT_EQ(o.tag.ExtendedHeader().SizeOfPadding(), 9u);
  EXPECT_EQ(o.tag.ExtendedHeader().TotalFrameCRC(), 0xCAFEu);
}

TEST(Header, Version24FooterBelongsToTheTag) {
  const Bytes frames = Frame(4, "TIT2", Latin1Text("t"));
  const Bytes tag = Tag(4, frames, 0, 0x10);
  // A 2.4 footer repeats header bytes 3 to 9 after "3DI".
  const Bytes footer = Concat({BytesOf("3DI"), Bytes(tag.begin() + 3, tag.begin() + 10)});
  const Bytes audio = FakeAudio();
  Opened o(Concat({tag, footer, audio}));
  // The audio begins after the footer, so the header search lands at the tag size + 10.
  EXPECT_EQ(o.tag.FileInfo().HeaderFoundAt(), static_cast<std::int64_t>(tag.size() + 10));
  {
    TFileStream f(o.path, TFileStream::fmOpenRead);
    EXPECT_EQ(MeasureExistingTag(f), static_cast<std::int64_t>(tag.size() + 10));
  }
  // Written in place: the footer's bytes become padding, the audio stays put.
  const Bytes written = o.Commit();
  // The file keeps its size: the tag is rewritten within the area that the tag and footer took.
  ASSERT_EQ(written.size(), tag.size() + 10 + audio.size());
  EXPECT_EQ(written[5] & 0x10, 0) << "no footer is written, so none is announced";
  EXPECT_EQ(Bytes(written.end() - static_cast<long>(audio.size()), written.end()), audio);
  o.tag.Close();
  WriteFileBytes(o.path, Concat({tag, footer, audio}));
  o.tag.Open();
  // Erase removes the tag together with its footer and leaves only the audio.
  o.tag.Erase();
  EXPECT_EQ(ReadFileBytes(o.path), audio);
}
