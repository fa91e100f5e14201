// Files tagged by other taggers in every encoding, read through the facade
// and committed; every frame must survive as the other tools read it.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_files.h"
#include "tags/content_frames.h"
#include "tags/picture_stripping.h"
#include "tags/tag_facade.h"
#include "tags/text_codec.h"
#include "tags/user_url_frames.h"

using namespace varlo::tags;
using namespace varlo::test;

namespace {

// The title both taggers write, which the facade must return as these four UTF-16 code units.
const std::u16string kShalom = u"\u05E9\u05DC\u05D5\u05DD";

// Tags a file with mutagen: text in each encoding (Hebrew in UTF-16 and
// UTF-8, and as Windows-1255 bytes in an ISO-8859-1 frame), three pictures,
// comment, lyrics, user text and user link.
const char* kMutagen = R"(
import sys
from mutagen.id3 import ID3, TIT2, TALB, TPE2, TPE1, APIC, COMM, USLT, TXXX, WXXX
v = int(sys.argv[2])
t = ID3()
t.add(TIT2(encoding=1, text=["\u05e9\u05dc\u05d5\u05dd"]))
t.add(TALB(encoding=3 if v == 4 else 1, text=["\u05d0\u05dc\u05d1\u05d5\u05dd"]))
t.add(TPE2(encoding=0, text=["\xe0\xe1"]))
t.add(TPE1(encoding=2 if v == 4 else 1, text=["Be"]))
for i, (kind, mime, data) in enumerate([(3, "image/jpeg", b"\xff\xd8\xff" + b"a" * 20),
                                      (4, "image/png", b"\x89PNG\r\n\x1a\n" + b"b" * 30),
                                      (8, "image/gif", b"GIF89a" + b"c" * 10)]):
    t.add(APIC(encoding=1, mime=mime, type=kind, desc="pic %d \u05d0" % i, data=data))
t.add(COMM(encoding=1, lang="heb", desc="\u05d4", text=["\u05d4\u05e2\u05e8\u05d4"]))
t.add(USLT(encoding=3 if v == 4 else 1, lang="eng", desc="", text="la\nla \u05dc"))
t.add(TXXX(encoding=0, desc="key", text=["value"]))
t.add(WXXX(encoding=1, desc="\u05d0", url="http://example.org/x"))
t.save(sys.argv[1], v1=2, v2_version=v)
)";

// Every frame mutagen sees, encodings aside, one per line, sorted.
const char* kList = R"(
import re, sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
for f in sorted(t.values(), key=lambda f: f.HashKey):
    print(re.sub(r"encoding=<Encoding.\w+: \d>, ", "", repr(f)))
)";

// Runs the script with the configured interpreter and passes the arguments after it. Stderr is
// merged into stdout, so a failing script's traceback becomes the returned text. RunCommand's
// status is ignored, so callers judge success by the output alone; for example, kMutagen must
// print nothing.
std::string Python(const char* script, const std::string& args) {
  std::string out;
  RunCommand(std::string(kPython) + " -c " + ShellQuote(script) + " " + args + " 2>&1", &out);
  return out;
}

// Copies the text line by line and drops every line that begins with start (rfind at position 0 is
// a prefix test). Each kept line gets a "\n", so a last line without one gains it. This predicts a
// listing after the pictures are stripped: every APIC line goes and the rest stays in order.
std::string WithoutLine(std::string text, const std::string& start) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) != 0) out += line + "\n";
  return out;
}

}  // namespace

// Runs once for 2.3 and once for 2.4. For 2.3 the script falls back to UTF-16 wherever 2.4 uses
// encodings 2 and 3, so each run still covers every encoding that version has.
TEST(Interop, MutagenTagsInEveryEncoding) {
  for (int version : {3, 4}) {
    TempDir dir;
    const std::string path = dir.File("m.mp3");
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    // An empty result means mutagen saved the tag without printing anything, errors included.
    ASSERT_EQ(Python(kMutagen, ShellQuote(path) + " " + std::to_string(version)), "");
    // Taken before the facade touches the file; it is the reference the committed file must match
    // line for line.
    const std::string before = Python(kList, ShellQuote(path));

    TID3v2 tag;
    tag.SetFileName(path);
    tag.Open();
    EXPECT_EQ(tag.Texts().Title(), kShalom);
    EXPECT_EQ(tag.Texts().Album(), u"\u05D0\u05DC\u05D1\u05D5\u05DD");
    EXPECT_EQ(tag.Texts().Band(), u"\u05D0\u05D1") << "single-byte text is Windows-1255";
    EXPECT_EQ(tag.Texts().LeadArtist().Strings(0), u"Be");
    EXPECT_EQ(tag.Images().Pictures().CoverFront().Format(), gfJPEG);
    EXPECT_EQ(tag.Images().Pictures().CoverBack().Format(), gfPNG);
    EXPECT_EQ(tag.Images().Pictures().Artist().Format(), gfGIF);
    EXPECT_EQ(tag.Images().Infos().Info(ptCoverFront), u"pic 0 \u05D0");
    // The lyrics have no accessor here, so the frame is found by id; the ASSERT keeps Text() from
    // being called on a null pointer.
    auto* lyrics = TID3ContentFrame::Find(&tag, fiUnsyncedLyrics);
    ASSERT_NE(lyrics, nullptr);
    EXPECT_EQ(lyrics->Text(), u"la\nla \u05DC");
    EXPECT_EQ(tag.UserDefinedText().Value(), u"value");
    EXPECT_EQ(tag.UserDefinedWeb().Description(), u"\u05D0");
    EXPECT_EQ(tag.UserDefinedWeb().URL(), "http://example.org/x");

    // The commit comes with nothing changed, so every frame the facade decoded must be written
    // back in a form mutagen lists identically.
    tag.Commit();
    tag.Close();
    // Nothing was changed, so everything reads back as the tagger wrote it,
    // the single-byte band text too.
    const std::string after = Python(kList, ShellQuote(path));
    EXPECT_EQ(after, before) << "v2." << version;

    // Stripping works on the closed tag and the path. The expected listing is the committed one
    // without its APIC lines: the three pictures go while comment, lyrics and user frames remain.
    ASSERT_TRUE(StripPictureFrames(tag, path));
    const std::string stripped = Python(kList, ShellQuote(path));
    EXPECT_EQ(stripped, WithoutLine(after, "APIC"));
  }
}

// Skipped when the shell finds no eyeD3 on the path, since command -v then exits nonzero.
TEST(Interop, EyeD3Tags) {
  if (RunCommand("command -v eyeD3 >/dev/null") != 0) GTEST_SKIP() << "eyeD3 is missing";
  for (const char* version : {"--to-v2.3", "--to-v2.4"}) {
    TempDir dir;
    const std::string path = dir.File("e.mp3"), jpeg = dir.File("front.jpg");
    if (!MakeMp3(path)) GTEST_SKIP() << "lame is missing";
    // A small JPEG: the FF D8 FF E0 start and FF D9 end markers around 500 filler bytes are enough
    // for the picture to be taken as gfJPEG.
    WriteFileBytes(jpeg, Concat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes(500, 7), Bytes{0xFF, 0xD9}}));
    // The title goes in as raw bytes, quoted for the shell. UTF-16 is requested for the text
    // frames, and the image keeps "cover" as its description, which is checked below.
    const std::string cmd = std::string("eyeD3 --quiet ") + version + " --encoding utf16 -t " +
                            ShellQuote("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D") +
                            " -a Artist -A Album -b Band --add-comment 'hello:desc:eng'"
                            " --user-text-frame 'k:v' --user-url-frame 'u:http://example.org'"
                            " --add-image " + ShellQuote(jpeg + ":FRONT_COVER:cover") + " " +
                            ShellQuote(path) + " >/dev/null 2>&1";
    // eyeD3's output is discarded, so a failure reports the full command instead.
    ASSERT_EQ(RunCommand(cmd), 0) << cmd;
    const std::string before = Python(kList, ShellQuote(path));

    TID3v2 tag;
    tag.SetFileName(path);
    tag.Open();
    EXPECT_EQ(tag.Texts().Title(), kShalom) << version;
    EXPECT_EQ(tag.Texts().Band(), u"Band");
    EXPECT_EQ(tag.Images().Pictures().CoverFront().Format(), gfJPEG);
    EXPECT_EQ(tag.Images().Infos().Info(ptCoverFront), u"cover");
    // Only the comment's text is compared; its description and language are not checked here.
    EXPECT_EQ(TID3ContentFrame::Find(&tag, fiComment)->Text(), u"hello");
    tag.Commit();
    tag.Close();
    // As with mutagen's tags, a commit without changes must leave every frame listing the same.
    EXPECT_EQ(Python(kList, ShellQuote(path)), before) << version;

    ASSERT_TRUE(StripPictureFrames(tag, path));
    // Only the APIC line eyeD3 wrote for the front cover may disappear.
    EXPECT_EQ(Python(kList, ShellQuote(path)), WithoutLine(before, "APIC"));
  }
}
