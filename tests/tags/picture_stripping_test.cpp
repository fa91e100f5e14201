/*
 * Checks StripPictureFrames on three kinds of file. The first is a lame file tagged by mutagen in
 * 2.3 and 2.4, whose pictures and ID3v1 tag must go while every other frame and the audio stay.
 * The second is a crafted file without pictures, which must be left untouched. The third is a
 * crafted file with a frame that runs past its tag, where the call must throw and leave the file
 * as it was. mutagen writes the tags, and through kListScript it also reads them back, so the
 * listings before and after can be compared line by line.
 */
#include "tags/picture_stripping.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/id3_error.h"
#include "tags/tag_facade.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Tags a lame file with mutagen: three pictures (one empty), text frames,
// comment, lyrics and an ID3v1 tag.
const char* kTagScript = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, COMM, USLT, TXXX, PRIV
t = ID3()
t.add(TIT2(encoding=1, text=["\u05e9\u05d9\u05e8"]))
t.add(TPE1(encoding=3, text=["Band"]))
t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="front", data=b"\xff\xd8\xff" + b"j" * 3000))
t.add(APIC(encoding=1, mime="image/png", type=4, desc="back", data=b"\x89PNG\r\n\x1a\n" + b"p" * 900))
t.add(APIC(encoding=0, mime="", type=0, desc="", data=b""))
t.add(COMM(encoding=1, lang="eng", desc="d", text=["comment"]))
t.add(USLT(encoding=1, lang="heb", desc="", text="\u05dc\u05d4"))
t.add(TXXX(encoding=0, desc="k", text=["v"]))
t.add(PRIV(owner="me", data=b"\x00\x01"))
t.save(sys.argv[1], v1=2, v2_version=int(sys.argv[2]))
)";

// Prints the tag version, then each frame sorted by HashKey with its text or data, then whether
// the last 128 bytes begin with TAG, the ID3v1 marker.
const char* kListScript = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
print(t.version[:2])
for f in sorted(t.values(), key=lambda f: f.HashKey):
    print(f.HashKey, repr(f.__dict__.get('text', f.__dict__.get('data', ''))))
d = open(sys.argv[1], 'rb').read()
print('id3v1' if d[-128:-125] == b'TAG' else 'no id3v1')
)";

// Runs a script through the Python interpreter with stderr merged into the result, so an empty
// result means the script printed nothing and raised nothing.
std::string RunPython(const char* script, const std::string& args) {
  std::string out;
  RunCommand(std::string(kPython) + " -c " + ShellQuote(script) + " " + args + " 2>&1", &out);
  return out;
}

// Length of the leading ID3v2 tag: the four synchsafe size bytes carry seven bits each, plus the
// 10-byte header. For example, size bytes 00 00 0F 76 give 1920 + 118 = 2038, so 2048. Returns 0
// for anything too short or not starting with I.
std::size_t TagArea(const Bytes& b) {
  if (b.size() < 10 || b[0] != 'I') return 0;
  return ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]) + 10u;
}

}  // namespace

TEST(PictureStripping, RemovesPicturesAndID3v1AndKeepsTheRest) {
  for (const char* version : {"3", "4"}) {
    TempDir dir;
    const std::string path = dir.File("song.mp3");
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    const Bytes audio = ReadFileBytes(path);
    ASSERT_EQ(RunPython(kTagScript, ShellQuote(path) + " " + version), "");
    std::string before = RunPython(kListScript, ShellQuote(path));
    ASSERT_NE(before.find("APIC:front"), std::string::npos) << before;
    ASSERT_NE(before.find("\nid3v1"), std::string::npos);

    TID3v2 tag;
    EXPECT_TRUE(StripPictureFrames(tag, path));
    EXPECT_FALSE(tag.Active());

    const std::string after = RunPython(kListScript, ShellQuote(path));
    EXPECT_EQ(after.find("APIC"), std::string::npos) << after;
    EXPECT_NE(after.find("no id3v1"), std::string::npos) << after;
    // Every other frame is as it was.
    std::string expected;
    std::istringstream lines(before);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("APIC", 0) != 0 && line != "id3v1") expected += line + "\n";
    expected += "no id3v1\n";
    EXPECT_EQ(after, expected) << "v2." << version;

    const Bytes out = ReadFileBytes(path);
    // The rewritten tag, header included, fills a whole multiple of 2048 bytes, and what follows
    // it is exactly the untagged lame output, so the ID3v1 block is gone as well.
    EXPECT_EQ(TagArea(out) % 2048, 0u);
    EXPECT_EQ(Bytes(out.begin() + static_cast<long>(TagArea(out)), out.end()), audio)
        << "the audio is unchanged byte for byte";
  }
}

TEST(PictureStripping, FileWithoutPicturesIsNotWritten) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  const Bytes file =
      Concat({Tag(3, Frame(3, "TIT2", Latin1Text("t")), 50), FakeAudio(), ID3v1Block()});
  WriteFileBytes(path, file);
  TID3v2 tag;
  EXPECT_FALSE(StripPictureFrames(tag, path));
  EXPECT_TRUE(tag.Active());
  EXPECT_EQ(ReadFileBytes(path), file);
}

TEST(PictureStripping, AFailedCommitLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("a.mp3");
  // A frame that runs past the end of the tag: what follows cannot be read,
  // so the tag cannot be written without losing it.
  const Bytes apic =
      Frame(3, "APIC", Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3, 0, 0xFF, 0xD8}}));
  Bytes broken = Frame(3, "TIT2", Latin1Text("t"));
  // Byte 7 is the low byte of the 2.3 frame size, so this third frame claims 127 body bytes.
  broken[7] = 0x7F;
  const Bytes file = Concat({Tag(3, Concat({Frame(3, "TIT2", Latin1Text("t")), apic, broken})),
                             FakeAudio(), ID3v1Block()});
  WriteFileBytes(path, file);
  TID3v2 tag;
  EXPECT_THROW(StripPictureFrames(tag, path), EID3Error);
  EXPECT_EQ(ReadFileBytes(path), file) << "neither tag was cut";
}
