/*
 * Exercises the frame list of a controller opened on a temporary file: which frames a read keeps,
 * how unknown, unsynchronised and compressed frames are held and written back, and how frames are
 * found, named, removed and added. Each test builds tag bytes with the helpers, puts fake audio
 * after them and opens the result through the Opened fixture, whose constructor writes the file,
 * sets the file name and then calls Open. Later calls such as Commit, Close and Open go to the
 * same controller, so each step sees the state the previous one left. Bodies are read back through
 * TID3BinaryFrame, so Body is only called on frames of that kind.
 */
#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/binary_frames.h"
#include "tags/controller.h"
#include "tags/frame.h"
#include "tags/id3_error.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

struct Opened {
  // Declared before path so the directory exists when path's initializer calls dir.File, and
  // destroyed after the controller that still refers to the file.
  TempDir dir;
  std::string path;
  TID3Controller tag;
  // The bytes are written before SetFileName and Open, so Open reads exactly them; name, empty by
  // default, becomes the prefix of every frame name, as in "Tag1PRIV" below.
  explicit Opened(const Bytes& file, const std::string& name = "")
      : path(dir.File("a.mp3")), tag(name) {
    WriteFileBytes(path, file);
    tag.SetFileName(path);
    tag.Open();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    tag.Frames().GetFrameNames(n);
    return n;
  }
  // The cast is not checked, so i must index a frame whose object is a TID3BinaryFrame, as the
  // PRIV and unknown frames read here are.
  const TByteBlock& Body(int i) { return static_cast<TID3BinaryFrame*>(tag.Frames()[i])->Data(); }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(FrameList, ReadingStopsAtPaddingAndBadIdentifiers) {
  const Bytes title = Frame(3, "TIT2", Latin1Text("Title"));
  const Bytes album = Frame(3, "TALB", Latin1Text("Album"));
  // Each case puts a different obstacle after TIT2: 100 bytes of zero padding, a lower-case
  // identifier (so the valid TALB after it is never reached), "TIT" followed by bytes that form no
  // 2.3 identifier, bytes that are no identifier at all, and four bytes, too few for a 10-byte
  // header. The 2.2 case shows TT2 and TAL listed under their 2.3 names TIT2 and TALB.
  struct Case {
    const char* name;
    Bytes file;
    Names frames;
  } cases[] = {
      {"padding", Tag(3, Concat({title, album}), 100), {"TIT2", "TALB"}},
      {"lower case identifier", Tag(3, Concat({title, Frame(3, "abcd", {1}), album})), {"TIT2"}},
      {"three letters in 2.3",
       Tag(3, Concat({title, BytesOf("TIT"), Bytes{0, 0, 0, 2, 0, 0, 0, 'x'}})),
       {"TIT2"}},
      {"junk",
       Tag(3, Concat({title, Bytes{0xFF, 0xFB, 0x90, 0x44, 1, 2, 3, 4, 5, 6, 7}})),
       {"TIT2"}},
      {"too short for another header", Tag(3, Concat({title, BytesOf("TALB")})), {"TIT2"}},
      {"version 2.2",
       Tag(2, Concat({Frame(2, "TT2", Latin1Text("t")), Frame(2, "TAL", Latin1Text("a"))}), 7),
       {"TIT2", "TALB"}},
  };
  for (const auto& c : cases) {
    Opened o(Concat({c.file, FakeAudio()}));
    EXPECT_EQ(o.Names(), c.frames) << c.name;
  }
}

TEST(FrameList, UnknownFramesRoundTripByteForByte) {
  const Bytes body = {9, 8, 7, 0, 0xFF, 0, 1};
  // Status flag 0x40 on the unknown frame is read as fhfOnFileAlterDiscardFrame; with the PRIV
  // frame and 64 bytes of padding, nothing is modified, so Commit must reproduce the whole file.
  Bytes tag = Tag(
      3, Concat({Frame(3, "XYZ1", body, 0x40, 0x00), Frame(3, "PRIV", BytesOf("own\0data"))}), 64);
  Bytes file = Concat({tag, FakeAudio()});
  Opened o(file, "Tag1");
  ASSERT_EQ(o.Names(), (Names{"XYZ1", "PRIV"}));
  TID3Frame* unknown = o.tag.Frames()[0];
  // A frame with an unknown identifier is held as TID3SkipFrame with FrameID fiUnknownFrame,
  // keeping its raw body.
  EXPECT_EQ(unknown->FrameID(), fiUnknownFrame);
  EXPECT_EQ(unknown->ClassName(), "TID3SkipFrame");
  EXPECT_TRUE(unknown->Flags().Contains(fhfOnFileAlterDiscardFrame));
  EXPECT_EQ(o.Body(0), body);
  o.tag.Commit();
  EXPECT_EQ(ReadFileBytes(o.path), file) << "an unchanged tag is written back as it was";
}

TEST(FrameList, FramePastTheTagEndsTheListAndTheTagCannotBeWritten) {
  // A TALB header announcing 5000 bytes, far more than the tag holds, so reading stops there and
  // the TPE1 frame after it is never listed.
  Bytes big = Concat({BytesOf("TALB"), BigEndian(5000, 4), Bytes{0, 0}, Latin1Text("a")});
  Opened o(Concat(
      {Tag(3, Concat({Frame(3, "TIT2", Latin1Text("t")), big, Frame(3, "TPE1", Latin1Text("p"))})),
       FakeAudio()}));
  ASSERT_EQ(o.Names(), (Names{"TIT2"}));
  EXPECT_EQ(o.tag.UnreadableRest(), "frame TALB runs past the end of the tag");
  // Because part of the tag could not be read, Commit throws instead of writing the shortened
  // list.
  EXPECT_THROW(o.tag.Commit(), EID3Error);
}

TEST(FrameList, Version24PerFrameUnsynchronisation) {
  // Body FF E0 41 stored as FF 00 E0 41, with a data length indicator of 3.
  Bytes stored = Concat({SyncSafe4(3), Bytes{0xFF, 0x00, 0xE0, 0x41}});
  // Flags byte 0x03 sets unsynchronisation and the data length indicator; the size counts the four
  // indicator bytes plus the four stored bytes, 8 in all.
  Bytes frame = Concat({BytesOf("PRIV"), SyncSafe4(static_cast<std::uint32_t>(stored.size())),
                        Bytes{0, 0x03}, stored});
  Bytes file = Concat({Tag(4, frame, 30), FakeAudio()});
  Opened o(file);
  ASSERT_EQ(o.Names(), (Names{"PRIV"}));
  // Body holds the decoded bytes, with the zero inserted after FF removed.
  EXPECT_EQ(o.Body(0), (Bytes{0xFF, 0xE0, 0x41}));
  EXPECT_EQ(o.tag.Frames()[0]->DataLengthIndicator(), 3u);
  o.tag.Commit();
  EXPECT_EQ(ReadFileBytes(o.path), file);

  // A new body is encoded again, size counting the encoded bytes.
  static_cast<TID3BinaryFrame*>(o.tag.Frames()[0])->SetData("\xFF\xFF\x00", 3);
  o.tag.Commit();
  Bytes out = ReadFileBytes(o.path);
  // Compares the 19 bytes after the 10-byte tag header: a 10-byte frame header, the 4-byte
  // indicator and 5 encoded bytes. FF FF 00 encodes as FF 00 FF 00 00, so the size becomes 4 + 5 =
  // 9 while the indicator keeps the plain length 3.
  EXPECT_EQ(Bytes(out.begin() + 10, out.begin() + 10 + 10 + 4 + 5),
            Concat({BytesOf("PRIV"), SyncSafe4(9), Bytes{0, 0x03}, SyncSafe4(3),
                    Bytes{0xFF, 0x00, 0xFF, 0x00, 0x00}}));
}

TEST(FrameList, CompressedFrameKeepsItsBytesAndHeader) {
  Bytes zipped = {0x78, 0x9C, 0x01, 0x02};
  // A 2.3 compressed frame, second flags byte 0x80, starts with the decompressed size, here 1234,
  // which is read into DecompressedSize; Body holds only the bytes after it, still compressed, and
  // Commit writes both back unchanged.
  Bytes body = Concat({BigEndian(1234, 4), zipped});
  Bytes file = Concat({Tag(3, Frame(3, "PRIV", body, 0, 0x80), 30), FakeAudio()});
  Opened o(file);
  ASSERT_EQ(o.Names(), (Names{"PRIV"}));
  EXPECT_TRUE(o.tag.Frames()[0]->Flags().Contains(fhfIsCompressed));
  EXPECT_EQ(o.tag.Frames()[0]->DecompressedSize(), 1234u);
  EXPECT_EQ(o.Body(0), zipped);
  o.tag.Commit();
  EXPECT_EQ(ReadFileBytes(o.path), file);
}

TEST(FrameList, FindFirstAndNextVisitInTagOrder) {
  Bytes body = Concat({Frame(3, "PRIV", {1}), Frame(3, "TIT2", Latin1Text("t")),
                       Frame(3, "PRIV", {2}), Frame(3, "PRIV", {3})});
  Opened o(Concat({Tag(3, body), FakeAudio()}));
  std::vector<int> seen;
  TID3Frame* f = nullptr;
  // The search visits only PRIV frames, skipping TIT2, and leaves f as nullptr once none is left.
  for (bool ok = o.tag.FindFirstFrame(fiPrivate, f); ok; ok = o.tag.FindNextFrame(fiPrivate, f))
    seen.push_back(static_cast<TID3BinaryFrame*>(f)->Data()[0]);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f, nullptr);

  TID3Frame* second = o.tag.Frames()[2];
  // Index 2 is the PRIV frame with body 2.
  o.tag.Frames().Remove(second);
  TID3Frame* from = second;
  // Starting from a frame no longer in the list, FindNextFrame restarts at the first PRIV frame;
  // two PRIV frames remain to be counted.
  ASSERT_TRUE(o.tag.FindNextFrame(fiPrivate, from));
  EXPECT_EQ(from, o.tag.Frames()[0]) << "a removed frame starts the search again";
  EXPECT_EQ(o.tag.GetFrameCountFor(fiPrivate), 2);
}

// Names follow "the first of stem, stem2, stem3... that no owned frame bears"
// however many frames share a stem and whichever are freed or renamed.
TEST(FrameList, ManyFramesOfOneIdentifierAreNamedInTurn) {
  constexpr int kCount = 3000;
  Bytes body;
  // Each TXXX frame gets its own description, key0 to key2999.
  for (int i = 0; i < kCount; ++i)
    body = Concat({body, Frame(3, "TXXX",
                               Concat({Bytes{0}, BytesOf("key" + std::to_string(i)), Bytes{0},
                                       BytesOf("v")}))});
  Opened o(Concat({Tag(3, Concat({body, Frame(3, "TIT2", Latin1Text("t"))})), FakeAudio()}),
           "Tag1");
  ASSERT_EQ(o.tag.FrameCount(), kCount + 1);
  // The frame at index i carries suffix i + 1, except index 0, which has the bare stem.
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(o.tag.Frames()[i]->Name(), i == 0 ? "Tag1TXXX" : "Tag1TXXX" + std::to_string(i + 1));
  EXPECT_EQ(o.tag.Frames()[kCount]->Name(), "Tag1TIT2");

  TID3Frame* fifth = o.tag.Frames()[4];
  TID3Frame* thousandth = o.tag.Frames()[999];
  TID3Frame* seventh = o.tag.Frames()[6];
  TID3Frame* twelfth = o.tag.Frames()[11];
  TID3Frame* first = o.tag.Frames()[0];
  // Trace of the freed names: destroying index 999 and index 4 frees Tag1TXXX1000 and Tag1TXXX5;
  // index 6 is only removed from the list, so Tag1TXXX7 stays taken; renaming index 11 frees
  // Tag1TXXX12. New frames therefore take 5, 12 and 1000 in ascending order, then 3001 and 3002,
  // since the stem and 2 to 3000 are still in use.
  o.tag.DestroyFrame(thousandth);
  o.tag.DestroyFrame(fifth);
  o.tag.Frames().Remove(seventh);  // alive, so its name stays taken
  twelfth->SetName("Renamed");
  first->SetName("Tag1TXXX");  // the same name again changes nothing
  const Names added = {"Tag1TXXX5", "Tag1TXXX12", "Tag1TXXX1000", "Tag1TXXX3001", "Tag1TXXX3002"};
  for (const auto& name : added) EXPECT_EQ(o.tag.AddFrame(fiUserText)->Name(), name);

  // After a new read the numbering starts again from the stem alone.
  o.tag.Close();
  // Nothing was committed, so Open reads the same 3001 frames again.
  o.tag.Open();
  EXPECT_EQ(o.tag.Frames()[0]->Name(), "Tag1TXXX");
  EXPECT_EQ(o.tag.Frames()[1]->Name(), "Tag1TXXX2");
}

TEST(FrameList, FrameNamesAndErrorsCarryTheControllerName) {
  Opened o(
      Concat({Tag(3, Concat({Frame(3, "PRIV", {1}), Frame(3, "PRIV", {2}), Frame(3, "XYZ1", {3})})),
              FakeAudio()}),
      "Tag1");
  EXPECT_EQ(o.tag.Frames()[0]->Name(), "Tag1PRIV");
  EXPECT_EQ(o.tag.Frames()[1]->Name(), "Tag1PRIV2");
  // An unknown frame is named from its class name without the leading T: TID3SkipFrame gives
  // Tag1ID3SkipFrame.
  EXPECT_EQ(o.tag.Frames()[2]->Name(), "Tag1ID3SkipFrame");
  try {
    // Errors raised by the list carry the controller name and a colon as prefix.
    o.tag.Frames().FrameByID(fiTitle);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_STREQ(e.what(), "Tag1: Frame not found");
  }
  try {
    // SetFrameName checks the identifier against the frame's class; the message names the frame by
    // its identifier and by its full name.
    o.tag.Frames()[0]->SetFrameName("MCDI");
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_STREQ(
        e.what(),
        "Tag1: Error in frame PRIV (Tag1PRIV), Frame ID string 'MCDI' not supported by this frame");
  }
}

TEST(FrameList, RemoveEmptyFramesAndVersionChange) {
  Bytes body = Concat({Frame(3, "PRIV", {}), Frame(3, "MCDI", {1, 2}), Frame(3, "XYZ1", {5})});
  Opened o(Concat({Tag(3, body), FakeAudio()}));
  o.tag.Frames().RemoveEmptyFrames();
  EXPECT_EQ(o.Names(), (Names{"PRIV", "MCDI", "XYZ1"})) << "an empty frame as read stays";
  // After this change made through the frame, the PRIV frame, whose body is still empty, is no
  // longer kept by RemoveEmptyFrames.
  o.tag.Frames()[0]->SetEncoding(ienUTF_8);  // a change by the caller
  o.tag.Frames().RemoveEmptyFrames();
  EXPECT_EQ(o.Names(), (Names{"MCDI", "XYZ1"}));
  // MCDI has the 2.2 form MCI; XYZ1 has none and keeps its 2.3 text.
  o.tag.ChangeToVersion(ive2_2);
  EXPECT_EQ(o.tag.Frames()[0]->FrameIDTextFor(ive2_2), "MCI");
  EXPECT_EQ(o.tag.Frames()[1]->FrameIDTextFor(ive2_2), "XYZ1")
      << "an unknown identifier has no 2.2 form; the frame is left out of a 2.2 tag";
}

TEST(FrameList, AddFrameNeedsAnActiveControllerAndHonoursTheClassRule) {
  TID3Controller c;
  try {
    // A controller that was never opened refuses AddFrame.
    c.AddFrame(fiCDID);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_STREQ(e.what(), "Controller is not active");
  }
  Opened o(Concat({Tag(3, Frame(3, "MCDI", {1})), FakeAudio()}));
  try {
    // MCDI may occur once per tag, so a second one is refused and the count stays 1, while adding
    // a PRIV frame succeeds and marks the tag modified.
    o.tag.AddFrame(fiCDID);
    FAIL();
  } catch (const EID3Error& e) {
    EXPECT_STREQ(e.what(), "Tag already contains a 'MCDI' frame");
  }
  EXPECT_EQ(o.tag.FrameCount(), 1);
  EXPECT_NE(o.tag.AddFrame(fiPrivate), nullptr);
  EXPECT_TRUE(o.tag.Modified());
}
