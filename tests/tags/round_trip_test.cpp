// Real files tagged by mutagen and eyeD3 in 2.3 and 2.4: an unchanged commit
// keeps every frame body byte for byte, and version conversions there and
// back keep, as mutagen reads them, every frame both versions can hold.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "opened_tag.h"
#include "tags/controller.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// Every encoding, multi-value frames, pictures and the other frame kinds.
// Single-byte text is plain ASCII where a conversion rewrites it, since a
// rewritten frame is read through the code page.
const char* kMutagen = R"py(
import sys
from mutagen.id3 import ID3, TIT2, TALB, TPE1, TCOM, TCON, TRCK, TPE2, TDRC, TOPE, TPE3, TYER, APIC, COMM, USLT, TXXX, WXXX, WOAR, GEOB, POPM, PCNT, PRIV, UFID
v = int(sys.argv[2])
utf8 = 3 if v == 4 else 1
t = ID3()
t.add(TIT2(encoding=1, text=["\u05e9\u05dc\u05d5\u05dd"]))
t.add(TALB(encoding=utf8, text=["Alb\u00fcm \u05d0"]))
t.add(TPE1(encoding=1, text=["A", "B"] if v == 4 else ["A/B"]))
t.add(TCOM(encoding=2 if v == 4 else 0, text=["Composer"]))
t.add(TCON(encoding=0, text=["Rock", "(12)"]))
t.add(TRCK(encoding=0, text=["3/9"]))
t.add(TPE2(encoding=0, text=["Band"]))
if v == 4:
    t.add(TDRC(encoding=0, text=["2014-12-03"]))
    t.add(TOPE(encoding=3, text=["One", "Two"]))
    t.add(TPE3(encoding=0, text=["Caf\u00e9"]))
else:
    t.add(TYER(encoding=0, text=["2014"]))
t.add(APIC(encoding=1, mime="image/jpeg", type=3, desc="front \u05d0", data=b"\xff\xd8\xff\xe0" + b"j" * 300))
t.add(APIC(encoding=0, mime="image/png", type=4, desc="back", data=b"\x89PNG\r\n\x1a\n" + b"p" * 40))
t.add(COMM(encoding=1, lang="heb", desc="\u05d4", text=["\u05d4\u05e2\u05e8\u05d4"]))
t.add(COMM(encoding=0, lang="eng", desc="", text=["plain"]))
t.add(USLT(encoding=utf8, lang="eng", desc="", text="la\nla \u05dc"))
t.add(TXXX(encoding=0, desc="key", text=["value"]))
t.add(TXXX(encoding=1, desc="\u05de", text=["\u05e2"]))
t.add(WXXX(encoding=1, desc="\u05d0", url="http://example.org/x"))
t.add(WOAR(url="http://example.org/artist"))
t.add(GEOB(encoding=0, mime="text/plain", filename="f.txt", desc="obj", data=b"hello\x00\xff"))
t.add(POPM(email="me@example.org", rating=200, count=7))
t.add(PCNT(count=5))
t.add(PRIV(owner="owner", data=b"\xff\xe0\x00\x01"))
t.add(UFID(owner="http://example.org", data=b"id-1"))
t.save(sys.argv[1], v1=2, v2_version=v)
)py";

// Every frame as mutagen reads it without translating 2.3 to 2.4, encodings
// aside, one per line: identifier, a tab, the frame.
const char* kList = R"(
import re, sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
for f in sorted(t.values(), key=lambda f: f.HashKey):
    print(f.FrameID + "\t" + re.sub(r"encoding=<Encoding.\w+: \d>, ", "", repr(f)))
)";

// Appends 2>&1 so the returned text holds stderr too; callers compare it with an empty string to
// detect a failing script.
std::string Run(const std::string& command) {
  std::string out;
  RunCommand(command + " 2>&1", &out);
  return out;
}

std::string Python(const char* script, const std::string& args) {
  return Run(std::string(kPython) + " -c " + ShellQuote(script) + " " + args);
}

// Splits text into lines without their line feeds; a trailing line feed adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Opens the file's tag, converts it only when its version differs from the one asked for, and
// commits. With the same version this is an unchanged commit.
void Commit(const std::string& path, TID3Version version) {
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  if (tag.Version() != version) tag.ChangeToVersion(version);
  tag.Commit();
}

// Uses the shell builtin command -v, so a zero exit means eyeD3 is on the PATH.
bool HasEyeD3() { return RunCommand("command -v eyeD3 >/dev/null") == 0; }

// Tags a file with eyeD3's command line, in the given version.
std::string EyeD3(const std::string& path, const TempDir& dir, int version) {
  // Writes the cover image, the attached object and the lyrics text into the test directory first,
  // since eyeD3 takes them as file names.
  const std::string image = dir.File("c.jpg"), object = dir.File("o.bin"), lyrics = dir.File("l.txt");
  WriteFileBytes(image, Concat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes(200, 'j')}));
  WriteFileBytes(object, BytesOf("object\xff\x00"));
  WriteFileBytes(lyrics, BytesOf("la la \xd7\x9c\n"));
  // The tool's output is returned, but the caller ignores it.
  return Run("eyeD3 -Q --no-color --to-v2." + std::to_string(version) +
             " -t " + ShellQuote("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d") + " -a Artist -A Album -n 3 -N 9" +
             " -G Rock --add-comment " + ShellQuote("comment:desc:eng") + " --add-lyrics " +
             ShellQuote(lyrics + "::eng") + " --user-text-frame " + ShellQuote("key:value") +
             " --user-url-frame " + ShellQuote("link:http://example.org/u") + " --url-frame " +
             ShellQuote("WOAR:http://example.org/a") + " --add-popularity " +
             ShellQuote("me@example.org:200:7") + " --unique-file-id " +
             ShellQuote("http://example.org:id-1") + " --add-image " +
             ShellQuote(image + ":FRONT_COVER:front") + " --add-object " +
             ShellQuote(object + ":application/octet-stream:obj:o.bin") + " " + ShellQuote(path));
}

}  // namespace

TEST(RoundTrip, AnUnchangedCommitKeepsEveryFrameBody) {
  struct Case {
    const char* tagger;
    int version;
  } cases[] = {{"mutagen", 3}, {"mutagen", 4}, {"eyeD3", 3}, {"eyeD3", 4}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("t.mp3");
    // GTEST_SKIP returns from the whole test, so a missing lame skips all four cases.
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    if (std::string(c.tagger) == "mutagen") {
      ASSERT_EQ(Python(kMutagen, ShellQuote(path) + " " + std::to_string(c.version)), "");
    } else {
      if (!HasEyeD3()) continue;
      EyeD3(path, dir, c.version);
    }
    const auto before = FramesInFile(path);
    // At least ten frames are required, so a tagger that wrote almost nothing cannot pass as a
    // round trip.
    ASSERT_GE(before.size(), 10u) << c.tagger << c.version;
    const std::string seen = Python(kList, ShellQuote(path));

    // The version asked for is the file's own, so no conversion happens.
    Commit(path, c.version == 3 ? ive2_3 : ive2_4);
    // Checked twice: once as the raw frame bodies in the file, and once as the listing mutagen
    // decodes.
    EXPECT_EQ(FramesInFile(path), before) << c.tagger << " 2." << c.version;
    EXPECT_EQ(Python(kList, ShellQuote(path)), seen) << c.tagger << " 2." << c.version;
  }
}

TEST(RoundTrip, VersionConversionsKeepWhatBothVersionsHold) {
  // Frames without a counterpart in the other version, or turned into others
  // on the way (the 2.3 date frames become TDRC and come back as three).
  const std::set<std::string> not24 = {"TYER", "TDAT", "TIME", "TORY", "TRDA", "TSIZ"};
  const std::set<std::string> not22 = {"PRIV", "TOWN", "TSSE", "OWNE", "USER", "COMR",
                                       "ENCR", "GRID", "SEEK", "SIGN", "ASPI", "POSS"};
  struct Case {
    TID3Version via;
    const std::set<std::string>* dropped;
  } cases[] = {{ive2_4, &not24}, {ive2_2, &not22}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("t.mp3");
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    ASSERT_EQ(Python(kMutagen, ShellQuote(path) + " 3"), "");
    // Reference listing of the 2.3 tag, one identifier-and-frame line each.
    const std::vector<std::string> before = Lines(Python(kList, ShellQuote(path)));

    // Two commits, each reopening the file, so the second converts what the first actually wrote.
    Commit(path, c.via);
    Commit(path, ive2_3);
    const std::vector<std::string> after = Lines(Python(kList, ShellQuote(path)));
    for (const std::string& line : before) {
      // The identifier is the text before the tab in kList's format.
      if (c.dropped->count(line.substr(0, line.find('\t')))) continue;
      // Only presence is checked, so frames added on the way do not fail the test.
      EXPECT_NE(std::find(after.begin(), after.end(), line), after.end())
          << "via " << int(c.via) << " lost " << line;
    }
  }
}
