/*
 * Tests the tag controller and its padding rule. Cases cover opening tiny, missing, read-only and
 * malformed files, committing in place or by rebuilding the file, inserting a new tag, erasing,
 * and forcing the write version with unsynchronised data. Each test writes a file into a TempDir,
 * opens it through TID3Controller and checks the bytes on disk with ReadFileBytes. TagAreaOf
 * measures the tag area from raw bytes, so areas can be compared before and after a commit.
 */
#include "tags/controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/binary_frames.h"
#include "tags/id3_error.h"

using namespace varlo::tags;
using namespace varlo::test;
namespace fs = std::filesystem;

namespace {

// Runs f and returns the message of any std::exception it throws, or an empty string when it
// returns normally.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Copies the whole file into a memory stream and rewinds it, so MeasureExistingTag reads from the
// first byte. The result is the tag area size the tests compare, e.g. 4096 for a header plus one
// frame filling it.
std::int64_t TagAreaOf(const Bytes& file) {
  TMemoryStream s;
  s.Write(file.data(), static_cast<std::int64_t>(file.size()));
  s.SetPosition(0);
  return MeasureExistingTag(s);
}

Bytes Tail(const Bytes& b, std::size_t from) {
  return Bytes(b.begin() + static_cast<long>(from), b.end());
}

// Sorted, so a folder listing compares equal whatever order the directory yields.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(PaddingRule, RebuiltTagsTotalMultiplesOf2048) {
  // Each case gives the old tag area, the frame data size and the expected total. In every case
  // the total is a multiple of 2048 larger than the data. For example, 1000 bytes in a new tag get
  // 3096 bytes of padding to reach 4096, and 150000 bytes with an old 100000-byte area reach
  // 153600, which is 75 × 2048.
  struct Case {
    std::int64_t oldSize, data, total;
  } cases[] = {{0, 1000, 4096},          {4096, 4096, 8192}, {4096, 5000, 8192},
               {100000, 150000, 153600}, {0, 0, 2048},       {10, 2047, 4096}};
  for (const auto& c : cases)
    EXPECT_EQ(c.data + PaddingFor(c.oldSize, c.data), c.total) << c.oldSize << "," << c.data;
}

TEST(Controller, ActivationOnTinyAndMissingFiles) {
  TempDir dir;
  WriteFileBytes(dir.File("tiny.mp3"), Bytes(9, 0xFF));
  TID3Controller c;
  int notified = 0;
  // The callback adds 1 on activation and 100 on deactivation, so 101 later means one open
  // followed by one close.
  c.RegisterClient(&notified, [](void* l, TID3Controller*, bool active) {
    *static_cast<int*>(l) += active ? 1 : 100;
  });
  c.SetFileName(dir.File("tiny.mp3"));
  c.Open();
  EXPECT_TRUE(c.Active());
  EXPECT_EQ(c.FrameCount(), 0);
  EXPECT_EQ(c.FileInfo().HeaderFoundAt(), -1) << "no MPEG scan below 10 bytes";
  EXPECT_EQ(c.Version(), iveLowerThan2_2);
  EXPECT_EQ(notified, 1);
  // A new name closes the tag and opens the new file, which fails here.
  std::string message = ErrorOf([&] { c.SetFileName(dir.File("missing.mp3")); });
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(notified, 101);
  // The error must start with the quoted path and a period; the rest of the message is not
  // checked.
  EXPECT_EQ(message.rfind("Cannot open file \"" + dir.File("missing.mp3") + "\". ", 0), 0u)
      << message;
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(ErrorOf([&] { c.Commit(); }), "Controller is not active");
}

TEST(Controller, SameFileNameDoesNotRereadTheTag) {
  TempDir dir;
  WriteFileBytes(dir.File("a.mp3"), Concat({Tag(3, Frame(3, "PRIV", {1})), FakeAudio()}));
  TID3Controller c;
  c.SetFileName(dir.File("a.mp3"));
  c.Open();
  TID3Frame* before = c.Frames()[0];
  // Setting the same name again keeps the same frame objects, so the tag was not closed and
  // reread.
  c.SetFileName(dir.File("a.mp3"));
  EXPECT_EQ(c.Frames()[0], before);
}

// A tag opened only to be read reads what a writable one reads, and no
// write goes through it.
TEST(Controller, AReadOnlyTagReadsTheSameAndWritesNothing) {
  TempDir dir;
  const Bytes file = Concat({Tag(3, Concat({Frame(3, "TIT2", Latin1Text("Song")),
                                            Frame(3, "PRIV", {1, 2})})),
                             FakeAudio(), ID3v1Block()});
  WriteFileBytes(dir.File("a.mp3"), file);
  TID3Controller writable, readOnly;
  // Audio info is also turned off, so the read-only tag skips the MPEG scan and HeaderFoundAt
  // stays -1.
  readOnly.SetReadOnly(true);
  readOnly.SetReadAudioInfo(false);
  for (TID3Controller* c : {&writable, &readOnly}) {
    c->SetFileName(dir.File("a.mp3"));
    c->Open();
  }
  ASSERT_EQ(readOnly.FrameCount(), writable.FrameCount());
  for (int i = 0; i < readOnly.FrameCount(); ++i)
    EXPECT_EQ(readOnly.Frames()[i]->FrameName(), writable.Frames()[i]->FrameName());
  EXPECT_GE(writable.FileInfo().HeaderFoundAt(), 0);
  EXPECT_EQ(readOnly.FileInfo().HeaderFoundAt(), -1) << "the audio was not read";
  const std::string refused = "The tag of \"" + dir.File("a.mp3") + "\" was opened only to be read";
  EXPECT_EQ(ErrorOf([&] { readOnly.Commit(); }), refused);
  EXPECT_EQ(ErrorOf([&] { readOnly.CommitAsNewTag(true); }), refused);
  EXPECT_EQ(ErrorOf([&] { readOnly.Erase(); }), refused);
  // Read-only cannot be switched off on an open tag, and none of the refused calls changed the
  // file.
  EXPECT_NE(ErrorOf([&] { readOnly.SetReadOnly(false); }), "");
  EXPECT_EQ(ReadFileBytes(dir.File("a.mp3")), file);
}

TEST(Controller, BrokenTagsFailWithoutTouchingTheFile) {
  // The sizes are syncsafe counts plus the 10-byte header. 0x0FFFFFFF is 268435455, giving
  // 268435465, and 0x0FFFFFF0 gives 268435450. Each file is 3 + 3 + 4 + 50 = 60 bytes. The second
  // case also sets the unsynchronisation flag.
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  } cases[] = {
      {"declared size past the end",
       Concat({BytesOf("ID3"), Bytes{3, 0, 0}, SyncSafe4(0x0FFFFFFF), Bytes(50, 1)}),
       "Truncated ID3v2 tag: the tag claims 268435465 bytes but the file ends after 60 bytes"},
      {"unsynchronised size past the end",
       Concat({BytesOf("ID3"), Bytes{3, 0, 0x80}, SyncSafe4(0x0FFFFFF0), Bytes(50, 1)}),
       "Truncated ID3v2 tag: the tag claims 268435450 bytes but the file ends after 60 bytes"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFileBytes(dir.File("a.mp3"), c.file);
    TID3Controller t("Tag1");
    t.SetFileName(dir.File("a.mp3"));
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), c.error) << c.name;
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(ReadFileBytes(dir.File("a.mp3")), c.file);
  }
}

TEST(Controller, CommitInPlaceWhenTheTagFits) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  Bytes frames = Concat({Frame(3, "PRIV", Bytes(600, 7)), Frame(3, "MCDI", {1, 2, 3})});
  Bytes file = Concat({Tag(3, frames, 400), FakeAudio(), ID3v1Block()});
  WriteFileBytes(path, file);
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  // Shrink the first frame by 500 bytes: same file size, more padding.
  static_cast<TID3BinaryFrame*>(c.Frames()[0])->SetData(Bytes(100, 7).data(), 100);
  EXPECT_TRUE(c.Modified());
  c.Commit();
  EXPECT_FALSE(c.Modified());
  Bytes out = ReadFileBytes(path);
  ASSERT_EQ(out.size(), file.size());
  EXPECT_EQ(TagAreaOf(out), TagAreaOf(file));
  EXPECT_EQ(Tail(out, static_cast<std::size_t>(TagAreaOf(file))),
            Tail(file, static_cast<std::size_t>(TagAreaOf(file))));
  c.Close();
  c.Open();
  EXPECT_EQ(static_cast<TID3BinaryFrame*>(c.Frames()[0])->DataSize(), 100u);
}

TEST(Controller, ExactFitRebuildsWithGrowth) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // 4096-byte tag area exactly filled by one frame.
  Bytes frame = Frame(3, "PRIV", Bytes(4096 - 10 - 10, 5));
  Bytes file = Concat({Tag(3, frame), FakeAudio()});
  ASSERT_EQ(TagAreaOf(file), 4096);
  WriteFileBytes(path, file);
  ::chmod(path.c_str(), 0640);
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  // Commit without edits still rebuilds this tag, into an 8192-byte area, the total the padding
  // rule gives for its 4096,4096 case.
  c.Commit();
  Bytes out = ReadFileBytes(path);
  EXPECT_EQ(TagAreaOf(out), 8192);
  EXPECT_EQ(Tail(out, 8192), FakeAudio());
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the rebuilt file keeps its permissions";
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.mp3"}) << "no temporary file left";
}

TEST(Controller, CommitOnAFileWithoutTagInsertsOneAndKeepsID3v1) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // No ID3v2 tag, 5000 bytes of audio and a trailing ID3v1 block.
  Bytes file = Concat({FakeAudio(5000), ID3v1Block()});
  WriteFileBytes(path, file);
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  c.AddFrame(fiCDID);
  static_cast<TID3BinaryFrame*>(c.Frames()[0])->SetData("\x01\x02", 2);
  c.Commit();
  Bytes out = ReadFileBytes(path);
  const std::int64_t area = TagAreaOf(out);
  EXPECT_EQ(area % 2048, 0);
  EXPECT_EQ(out[3], 4) << "a new tag is version 2.4";
  // The whole original file, ID3v1 included, follows the new tag unchanged. After reopening, the
  // audio header is found right at the end of the tag area.
  EXPECT_EQ(Tail(out, static_cast<std::size_t>(area)), file);
  c.Close();
  c.Open();
  EXPECT_EQ(c.FrameCount(), 1);
  EXPECT_EQ(c.FileInfo().HeaderFoundAt(), area);
}

TEST(Controller, FailedRebuildLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  Bytes file = Concat({Tag(3, Frame(3, "PRIV", {1}), 10), FakeAudio()});
  WriteFileBytes(path, file);
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  // 5000 bytes cannot fit in 10 bytes of padding, so Commit must rebuild the file rather than
  // write in place.
  static_cast<TID3BinaryFrame*>(c.Frames()[0])->SetData(Bytes(5000, 1).data(), 5000);
  // The file is replaced by a folder between open and commit: nothing may be lost.
  fs::rename(path, dir.File("moved.mp3"));
  fs::create_directory(path);
  EXPECT_NE(ErrorOf([&] { c.Commit(); }), "");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(ReadFileBytes(dir.File("moved.mp3")), file);
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"a.mp3", "moved.mp3"}));
}

TEST(Controller, EraseRemovesTheTagAndStaysActive) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  WriteFileBytes(path, Concat({Tag(3, Frame(3, "PRIV", {1}), 100), FakeAudio()}));
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  // Erase leaves only the audio on disk, while the controller stays open with no frames and counts
  // as modified.
  c.Erase();
  EXPECT_TRUE(c.Active());
  EXPECT_EQ(c.FrameCount(), 0);
  EXPECT_TRUE(c.Modified());
  EXPECT_EQ(ReadFileBytes(path), FakeAudio());
}

TEST(Controller, ForcedVersionsAndUnsynchronisedTags) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // A whole-tag unsynchronised 2.3 tag whose frame holds FF E0.
  Bytes frame = Frame(3, "PRIV", {0xFF, 0xE0, 0x01});
  // Unsynchronisation puts a zero after an FF followed by E0, so the stored body after the 10-byte
  // frame header is FF 00 E0 01. The 0x80 passed to Tag is the unsynchronisation bit of the header
  // flags.
  Bytes encoded = {frame.begin(), frame.begin() + 10};
  encoded.insert(encoded.end(), {0xFF, 0x00, 0xE0, 0x01});
  WriteFileBytes(path, Concat({Tag(3, encoded, 20, 0x80), FakeAudio()}));
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  ASSERT_EQ(c.FrameCount(), 1);
  EXPECT_EQ(static_cast<TID3BinaryFrame*>(c.Frames()[0])->Data(), (Bytes{0xFF, 0xE0, 0x01}));
  c.SetWriteVersionAs(ifv2_4);
  c.Commit();
  Bytes out = ReadFileBytes(path);
  // Byte 3 of the written header is the major version and byte 5 holds the flags. Their 0x80 bit
  // shows the 2.4 tag is still unsynchronised, and reopening gives back the original FF E0 01.
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(out[5] & 0x80, 0x80);
  c.Close();
  c.SetWriteVersionAs(ifvDontCare);
  c.Open();
  ASSERT_EQ(c.FrameCount(), 1);
  EXPECT_EQ(static_cast<TID3BinaryFrame*>(c.Frames()[0])->Data(), (Bytes{0xFF, 0xE0, 0x01}));
}

TEST(Controller, DeclaredSizePastTheEndDoesNotInflateTheFile) {
  // An unknown version is taken without its body; its size claims 256 MB.
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // 3 + 3 + 4 + 40 = 50 bytes on disk against a claimed area of about 256 MB; after Commit the
  // file must still be exactly 50 bytes.
  WriteFileBytes(path,
                 Concat({BytesOf("ID3"), Bytes{9, 0, 0}, SyncSafe4(0x0FFFFFFF), Bytes(40, 1)}));
  TID3Controller c;
  c.SetFileName(path);
  c.Open();
  c.Commit();
  Bytes out = ReadFileBytes(path);
  EXPECT_EQ(out.size(), 50u) << "the claimed area ends at the end of the file";
  EXPECT_EQ(TagAreaOf(out), 50);
}
