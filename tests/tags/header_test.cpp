#include "tags/header.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/controller.h"
#include "tags/id3_error.h"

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
  EXPECT_TRUE(o.tag.Header().Flags().Contains(hfExtendedHeader));
  EXPECT_EQ(o.tag.FrameCount(), 1);
}

TEST(Header, FooterFlagIsDroppedForVersion23AndNeverWrittenThere) {
  Opened o(Concat({Tag(3, Frame(3, "TIT2", Latin1Text("x")), 20, 0x10), FakeAudio()}));
  EXPECT_TRUE(o.tag.Header().Flags().Contains(hfFooterPresent));
  Bytes written = o.Commit();
  EXPECT_EQ(written[5] & 0x10, 0);
  o.tag.ChangeToVersion(ive2_3);
  EXPECT_FALSE(o.tag.Header().Flags().Contains(hfFooterPresent));
  EXPECT_THROW(o.tag.Header().SetFlags({hfFooterPresent}), EID3Error);
}

TEST(Header, UnknownMajorVersionIsRewrittenAsVersion24) {
  Bytes file =
      Concat({BytesOf("ID3"), Bytes{5, 0, 0}, SyncSafe4(20), Bytes(20, 0xAB), FakeAudio()});
  Opened o(file);
  EXPECT_EQ(o.tag.FrameCount(), 0);
  Bytes written = o.Commit();
  EXPECT_EQ(written[3], 4);
  EXPECT_EQ(Bytes(written.begin() + 30, written.begin() + 30 + 1000), FakeAudio());
}

TEST(Header, MeasureExistingTag) {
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

TEST(ExtendedHeader, Version24WithEveryFlagRoundTrips) {
  // Size 15: count byte, flags $70, update (0), CRC (5 + five bytes), restrictions (1 + $D5).
  Bytes ext = {0, 0, 0, 15, 1, 0x70, 0, 5, 0x01, 0x02, 0x03, 0x04, 0x05, 1, 0xD5};
  Bytes frame = Frame(4, "TIT2", Latin1Text("t"));
  Opened o(Concat({Tag(4, Concat({ext, frame}), 40, 0x40), FakeAudio()}));
  const TID3ExtendedHeader& e = o.tag.ExtendedHeader();
  EXPECT_TRUE(e.Flags() ==
              (TID3HeaderExtendedFlags{hefTagIsAnUpdate, hefCRCDataPresent, hefTagRestrictions}));
  EXPECT_EQ(e.Size(), 15u);
  TID3Restrictions r = o.tag.ExtendedHeader().Restrictions();
  EXPECT_EQ(r.RTagSize, 3);
  EXPECT_EQ(r.RTextEncoding, 0);
  EXPECT_EQ(r.RTextFieldsSize, 2);
  EXPECT_EQ(r.RImageEncoding, 1);
  EXPECT_EQ(r.RImageSize, 1);
  EXPECT_EQ(o.tag.FrameCount(), 1);
  Bytes written = o.Commit();
  EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 25), ext);
  EXPECT_NO_THROW(o.tag.ExtendedHeader().SetFlags({})) << "dropping CRC is allowed";
  EXPECT_THROW(o.tag.ExtendedHeader().SetFlags({hefCRCDataPresent}), EID3Error);
}

TEST(ExtendedHeader, Version24ShortSizeReadsNothingMore) {
  // Size field 5: the next byte is taken as the first frame.
  Bytes body = Concat({Bytes{0, 0, 0, 5}, Frame(4, "TALB", Latin1Text("a"))});
  Opened o(Concat({Tag(4, body, 10, 0x40), FakeAudio()}));
  ASSERT_EQ(o.tag.FrameCount(), 1);
  EXPECT_EQ(o.tag.Frames()[0]->FrameName(), "TALB");
}

TEST(ExtendedHeader, Version23PastTheTagHidesTheFrames) {
  Bytes body = Concat({BigEndian(5000, 4), Bytes{0x80, 0}, BigEndian(9, 4), BigEndian(0xCAFE, 4),
                       Frame(3, "TALB", Latin1Text("a"))});
  Opened o(Concat({Tag(3, body, 0, 0x40), FakeAudio()}));
  EXPECT_EQ(o.tag.FrameCount(), 0);
  EXPECT_EQ(o.tag.ExtendedHeader().SizeOfPadding(), 9u);
  EXPECT_EQ(o.tag.ExtendedHeader().TotalFrameCRC(), 0xCAFEu);
}
