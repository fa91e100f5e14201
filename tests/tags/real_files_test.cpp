// Files made and tagged by real tools, read and committed by the library, and
// read back by the same tools.
#include <gtest/gtest.h>

#include "support/test_files.h"
#include "tags/binary_frames.h"
#include "tags/controller.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Every frame as mutagen sees it, sorted, one per line; and the tag version.
// Encodings are left out: text that fits one byte per character is written
// back in ISO-8859-1.
std::string MutagenFrames(const std::string& path) {
  // translate=False keeps 2.3 frames as stored instead of upgrading them to 2.4, so a version
  // change made by a commit would show in the listing.
  std::string out;
  const std::string script =
      "import re, sys, mutagen.id3 as m\n"
      "t = m.ID3(sys.argv[1], translate=False)\n"
      "print('version', t.version[:2])\n"
      "for f in sorted(t.values(), key=lambda f: f.HashKey):\n"
      "    print(re.sub(r'encoding=<Encoding.\\w+: \\d>, ', '', repr(f)))\n";
  RunCommand(std::string(kPython) + " -c " + ShellQuote(script) + " " + ShellQuote(path) + " 2>&1",
             &out);
  return out;
}

std::string Id3v2List(const std::string& path) {
  std::string out;
  // Lists the tag through the id3v2 command line tool, errors included, as a second reader
  // independent of mutagen.
  RunCommand("id3v2 -l " + ShellQuote(path) + " 2>&1", &out);
  return out;
}

class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips every test of the fixture when lame cannot make the file; path is set only once the
    // file exists.
    if (!MakeMp3(dir.File("song.mp3"))) GTEST_SKIP() << "lame is missing";
    path = dir.File("song.mp3");
  }
  // Opens the file, requires at least one frame, and commits with nothing changed, which must
  // leave every frame as the readers see it.
  void CommitUnchanged() {
    TID3Controller c;
    c.SetFileName(path);
    c.Open();
    ASSERT_GT(c.FrameCount(), 0);
    c.Commit();
  }
  // Grows the tag past its padding so the file is rebuilt.
  void CommitGrown() {
    TID3Controller c;
    c.SetFileName(path);
    c.Open();
    TID3Frame* f = c.AddFrame(fiPrivate);
    ASSERT_NE(f, nullptr);
    // PRIV body: owner identifier, then a NUL pushed explicitly because a string literal would end
    // at it, then 9000 bytes of data.
    std::string priv = "varlo.test";
    priv.push_back('\0');
    priv += std::string(9000, 'x');
    static_cast<TID3BinaryFrame*>(f)->SetData(priv.data(), static_cast<std::uint32_t>(priv.size()));
    c.Commit();
  }
  TempDir dir;
  std::string path;
};

const char* kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom in UTF-8

}  // namespace

TEST_F(RealFiles, Mid3v2TagsSurviveCommitsInBothVersions) {
  for (const char* version : {"3", "4"}) {
    // Each pass makes a fresh file, so the 2.4 pass does not start from the 2.3 tag.
    MakeMp3(path);
    const Bytes audio = ReadFileBytes(path);
    std::string cmd = "mid3v2 -t " + ShellQuote(kHebrew) +
                      " -a 'Artist' -A 'Album' -y 2014 -g Rock -T 3/9 -c 'desc:a comment:eng'" +
                      " --TXXX 'mood:calm' --WXXX 'home:http://example.org' --USLT " +
                      ShellQuote(std::string(":la la ") + kHebrew + ":eng") + " " +
                      ShellQuote(path);
    ASSERT_EQ(RunCommand(cmd), 0) << cmd;
    if (std::string(version) == "3") {
      // mid3v2 writes 2.4; mutagen itself saves the same frames as 2.3.
      const std::string save =
          "import sys, mutagen.id3 as m\n"
          "t = m.ID3(sys.argv[1]); t.update_to_v23(); t.save(v2_version=3)\n";
      ASSERT_EQ(
          RunCommand(std::string(kPython) + " -c " + ShellQuote(save) + " " + ShellQuote(path)), 0);
    }
    const std::string before = MutagenFrames(path);
    ASSERT_NE(before.find("TIT2"), std::string::npos) << before;

    // The listing read before any commit is the reference for both the unchanged and the grown
    // commit.
    CommitUnchanged();
    EXPECT_EQ(MutagenFrames(path), before) << "v2." << version;
    CommitGrown();
    std::string after = MutagenFrames(path);
    const auto priv = after.find("PRIV(");
    ASSERT_NE(priv, std::string::npos);
    // Removes the PRIV line, newline included, so only the frames written by mid3v2 are compared.
    after.erase(priv, after.find('\n', priv) - priv + 1);
    EXPECT_EQ(after, before) << "v2." << version;

    const Bytes out = ReadFileBytes(path);
    // The untagged lame bytes must still end the file, so growing the tag moved the audio without
    // altering it.
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), out.end() - static_cast<long>(audio.size())))
        << "the audio is unchanged";
  }
}

TEST_F(RealFiles, Id3v2ToolTagsSurviveAndKeepTheID3v1Tag) {
  const std::string cmd =
      "id3v2 -t 'A title' -a 'Someone' -A 'Record' -y 1999 -T 4 -g 17 "
      "-c 'desc:hello:eng' --TPUB 'Label' --TCOM 'Writer' " +
      ShellQuote(path);
  ASSERT_EQ(RunCommand(cmd), 0);
  const std::string before = Id3v2List(path);
  ASSERT_NE(before.find("Title  : A title"), std::string::npos) << before;
  ASSERT_NE(before.find("TPUB"), std::string::npos) << before;
  CommitUnchanged();
  // id3v2 -l lists the ID3v1 tag as well as the ID3v2 tag, so equal listings show that both
  // survived the commit.
  EXPECT_EQ(Id3v2List(path), before);
  CommitGrown();
  std::string after = Id3v2List(path);
  const auto priv = after.find("PRIV");
  ASSERT_NE(priv, std::string::npos) << after;
  after.erase(priv, after.find('\n', priv) - priv + 1);
  EXPECT_EQ(after, before);
}
