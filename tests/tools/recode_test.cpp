// varlo-tag recode on files whose 8-bit frames real taggers filled with
// Windows code page bytes, as Windows taggers did.
#include <gtest/gtest.h>

#include "tags/text_codec.h"
#include "varlo_tag_runner.h"

using namespace varlo::test;
using nlohmann::json;
using varlo::tags::TCodePage;

namespace {

// Text as a code page stores it.
std::string In(TCodePage cp, const std::u16string& text) {
  // The bytes a Windows tagger left in an 8-bit frame for this text.
  return varlo::tags::UnicodeToCodePage(cp, text);
}

// The bytes as a shell word (printf with octal escapes: /bin/sh is dash).
std::string RawWord(const std::string& bytes) {
  // Every byte becomes a three-digit octal escape, so byte 0xE9 becomes \351. Bytes that are not
  // text in the locale reach the program unchanged, and the double quotes keep spaces inside one
  // word.
  std::string out = "\"$(printf '";
  char buf[8];
  for (unsigned char c : bytes) {
    // The largest byte, 255, gives \377: four characters plus the NUL, which fit in buf.
    std::snprintf(buf, sizeof buf, "\\%03o", c);
    out += buf;
  }
  return out + "')\"";
}

// The bytes read as Latin-1, in UTF-8: what a tagger is given to store them.
std::string Latin1Word(const std::string& bytes) {
  // Latin-1 maps each byte to one character, so a tagger that stores this text as Latin-1 writes
  // back the very bytes of the code page.
  return ShellQuote(
      varlo::tags::ToUtf8(varlo::tags::CodePageToUnicode(TCodePage::cpISO8859_1, bytes)));
}

std::string U8(const std::u16string& s) { return varlo::tags::ToUtf8(s); }

const std::u16string kHebTitle = u"שיר השירים", kHebArtist = u"נעמי שמר",
                     kHebAlbum = u"ירושלים של זהב";
const std::u16string kRusTitle = u"Группа крови", kRusArtist = u"Кино";

// id3lib's id3v2 stores the argument bytes as they are: a 2.3 tag and an ID3v1 tag.
bool TagHebrewWithId3v2(const std::string& mp3) {
  // The title, artist and album go in as raw Windows-1255 bytes; the track 3 and the year 1967 are
  // ASCII, and later checks use them as frames recode must not touch.
  return RunCommand("id3v2 -t " + RawWord(In(TCodePage::cpWindows1255, kHebTitle)) + " -a " +
                    RawWord(In(TCodePage::cpWindows1255, kHebArtist)) + " -A " +
                    RawWord(In(TCodePage::cpWindows1255, kHebAlbum)) + " -T 3 -y 1967 " +
                    ShellQuote(mp3) + " >/dev/null") == 0;
}

class RecodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every test of the fixture is skipped unless the shell finds both taggers.
    if (RunCommand("command -v id3v2 eyeD3 >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "id3v2 or eyeD3 is missing";
  }
  std::string Mp3(const std::string& name) {
    const std::string path = dir_.File(name);
    // ADD_FAILURE marks the test as failed but does not return, so the caller still gets the path.
    if (!MakeMp3(path)) ADD_FAILURE() << "lame is missing";
    return path;
  }
  TempDir dir_;
};

TEST_F(RecodeTest, HebrewFromId3v2IsGuessedAndRewrittenAsUnicode) {
  const std::string mp3 = Mp3("heb.mp3");
  ASSERT_TRUE(TagHebrewWithId3v2(mp3));
  // Saved before any varlo-tag call, so the dry run and the second recode can each be checked byte
  // for byte.
  const Bytes original = ReadFileBytes(mp3);
  const StoredTag before = ReadStoredTag(mp3);
  ASSERT_EQ(before.version, 3);

  // The locale picks the reading of the 8-bit text.
  const json he = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir_, "LANG=he_IL.UTF-8").out);
  EXPECT_EQ(he[0]["frames"][0]["text"], U8(kHebTitle));
  const json c = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir_, "LANG=C").out);
  // The same stored bytes read under LANG=C give this other text, so the locale, not the file,
  // picks the reading; frames[0] is taken to be the title.
  EXPECT_EQ(c[0]["frames"][0]["text"],
            "\xC3\xB9\xC3\xA9\xC3\xB8 \xC3\xA4\xC3\xB9\xC3\xA9\xC3\xB8\xC3\xA9\xC3\xAD");

  // A dry run says what would change, and changes nothing.
  ToolResult dry = RunVarloTag("recode --dry-run --json " + ShellQuote(mp3), dir_);
  ASSERT_EQ(dry.status, 0) << dry.err;
  const json plan = json::parse(dry.out);
  ASSERT_EQ(plan.size(), 1u);
  // With no --from the code page is guessed, with at least 0.6 confidence. Only the three frames
  // holding 8-bit letters are listed, title first; TRCK and TYER do not appear.
  EXPECT_EQ(plan[0]["code_page"], "1255");
  EXPECT_EQ(plan[0]["guessed"], true);
  EXPECT_GE(plan[0]["confidence"].get<double>(), 0.6);
  ASSERT_EQ(plan[0]["changes"].size(), 3u);
  EXPECT_EQ(plan[0]["changes"][0]["frame"], "TIT2");
  EXPECT_EQ(plan[0]["changes"][0]["old"],
            "\xC3\xB9\xC3\xA9\xC3\xB8 \xC3\xA4\xC3\xB9\xC3\xA9\xC3\xB8\xC3\xA9\xC3\xAD");
  EXPECT_EQ(plan[0]["changes"][0]["new"], U8(kHebTitle));
  EXPECT_EQ(ReadFileBytes(mp3), original);

  ToolResult r = RunVarloTag("recode " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The real run names the code page it chose on stdout.
  EXPECT_NE(r.out.find("1255"), std::string::npos) << r.out;
  const json m = MutagenFrames(mp3);
  EXPECT_EQ(m["version"], "2.3");
  EXPECT_EQ(m["TIT2"]["text"][0], U8(kHebTitle));
  EXPECT_EQ(m["TPE1"]["text"][0], U8(kHebArtist));
  EXPECT_EQ(m["TALB"]["text"][0], U8(kHebAlbum));
  EXPECT_EQ(m["TIT2"]["encoding"], 1);  // UTF-16 in a 2.3 tag
  // Frames without 8-bit letters, the audio and the ID3v1 tag stay byte for byte.
  const StoredTag after = ReadStoredTag(mp3);
  // Raw stored frames are compared, so TRCK and TYER, which are ASCII only, must not even be
  // re-encoded.
  EXPECT_EQ(after.frames.at("TRCK"), before.frames.at("TRCK"));
  EXPECT_EQ(after.frames.at("TYER"), before.frames.at("TYER"));
  EXPECT_EQ(after.audio, before.audio);

  // Done once, nothing is left to do.
  const Bytes recoded = ReadFileBytes(mp3);
  // After the recode the text frames are Unicode and no 8-bit text is left to guess from, so a
  // second run must leave every byte as it is.
  EXPECT_EQ(RunVarloTag("recode " + ShellQuote(mp3), dir_).status, 0);
  EXPECT_EQ(ReadFileBytes(mp3), recoded);
}

TEST_F(RecodeTest, CyrillicFromEyeD3KeepsThePictureAndBecomesUtf8) {
  const std::string mp3 = Mp3("cyr.mp3"), jpeg = dir_.File("cover.jpg");
  // Only the JPEG start and end markers around 200 filler bytes.
  WriteFileBytes(jpeg,
                 BytesOf(std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'j') + "\xFF\xD9"));
  // eyeD3 stores the Windows-1251 bytes in Latin-1 frames of a 2.4 tag and adds an APIC frame, as
  // the next asserts check.
  ASSERT_EQ(
      RunCommand("eyeD3 --quiet --no-color --no-config --encoding latin1 -t " +
                 Latin1Word(In(TCodePage::cpWindows1251, kRusTitle)) + " -a " +
                 Latin1Word(In(TCodePage::cpWindows1251, kRusArtist)) + " --add-image " +
                 ShellQuote(jpeg + ":FRONT_COVER") + " " + ShellQuote(mp3) + " >/dev/null 2>&1"),
      0);
  const StoredTag before = ReadStoredTag(mp3);
  ASSERT_EQ(before.version, 4);
  ASSERT_EQ(before.frames.count("APIC"), 1u);

  // A Russian locale reads it right already.
  const json ru = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir_, "LANG=ru_RU.UTF-8").out);
  bool sawTitle = false;
  for (const json& f : ru[0]["frames"]) {
    // The title is looked up by id instead of being taken from frames[0].
    if (f["id"] == "TIT2") sawTitle = f["text"] == U8(kRusTitle);
  }
  EXPECT_TRUE(sawTitle);

  ToolResult r = RunVarloTag("recode " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const json m = MutagenFrames(mp3);
  EXPECT_EQ(m["TIT2"]["text"][0], U8(kRusTitle));
  EXPECT_EQ(m["TPE1"]["text"][0], U8(kRusArtist));
  EXPECT_EQ(m["TIT2"]["encoding"], 3);  // UTF-8 in a 2.4 tag
  const StoredTag after = ReadStoredTag(mp3);
  // The picture frame is compared raw: recode must leave it as it was, bytes and all.
  EXPECT_EQ(after.frames.at("APIC"), before.frames.at("APIC"));
  EXPECT_EQ(after.audio, before.audio);
}

TEST_F(RecodeTest, LatinTextIsLeftAloneUnlessTheCodePageIsNamed) {
  const std::string mp3 = Mp3("latin.mp3");
  // The curly quotes and the dash lie where Windows-1252 and Latin-1 differ (0x80 to 0x9F), so
  // reading the bytes with the wrong one of the two shows.
  const std::u16string title = u"Café “Müller” – Pina";
  const char* kTag = R"(
import sys
from mutagen.id3 import ID3, TIT2
t = ID3()
t.add(TIT2(encoding=0, text=[bytes.fromhex(sys.argv[2]).decode("latin-1")]))
t.save(sys.argv[1], v2_version=3)
)";
  std::string hex;
  char buf[4];
  // Each byte as two lowercase hex digits. The Python script decodes them as Latin-1 and stores
  // them with encoding 0, so the frame holds the raw Windows-1252 bytes.
  for (unsigned char ch : In(TCodePage::cpWindows1252, title)) {
    std::snprintf(buf, sizeof buf, "%02x", ch);
    hex += buf;
  }
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " + ShellQuote(kTag) + " " + ShellQuote(mp3) +
                       " " + hex),
            0);
  const Bytes original = ReadFileBytes(mp3);
  // A Western locale reads it right; a guess never touches Latin text.
  const json en = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir_, "LANG=en_US.UTF-8").out);
  EXPECT_EQ(en[0]["frames"][0]["text"], U8(title));
  ToolResult guess = RunVarloTag("recode " + ShellQuote(mp3), dir_);
  EXPECT_EQ(guess.status, 0) << guess.err;
  // The guessing run succeeds but must write nothing.
  EXPECT_EQ(ReadFileBytes(mp3), original);

  // Naming the code page forces the rewrite; the 2.3 tag gets UTF-16 (encoding 1).
  ToolResult named = RunVarloTag("recode --from windows-1252 " + ShellQuote(mp3), dir_);
  ASSERT_EQ(named.status, 0) << named.err;
  const json m = MutagenFrames(mp3);
  EXPECT_EQ(m["TIT2"]["text"][0], U8(title));
  EXPECT_EQ(m["TIT2"]["encoding"], 1);
}

TEST_F(RecodeTest, MixedTextIsRefusedAndTheFileKept) {
  const std::string mp3 = Mp3("mixed.mp3");
  // Hebrew in Windows-1255 and Cyrillic in Windows-1251 in one tag: no single code page fits both,
  // so the guess must fail with status 1, the file's path and "weak" on stderr.
  ASSERT_EQ(RunCommand("id3v2 -t " + RawWord(In(TCodePage::cpWindows1255, kHebTitle)) + " -a " +
                       RawWord(In(TCodePage::cpWindows1251, u"Мы ждём перемен")) + " " +
                       ShellQuote(mp3) + " >/dev/null"),
            0);
  const Bytes original = ReadFileBytes(mp3);
  ToolResult r = RunVarloTag("recode " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(mp3), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("weak"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(mp3), original);
  // Bytes that the named code page does not define fail the file, unchanged.
  ToolResult wrong = RunVarloTag("recode --from 1255 " + ShellQuote(mp3), dir_);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(ReadFileBytes(mp3), original);
}

TEST_F(RecodeTest, FoldersNeighboursAndTheID3v1Tag) {
  const std::string album = dir_.File("album");
  ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(album + "/cd1")), 0);
  // Two files with full Hebrew tags give the folder its evidence for the lone word.
  for (const char* name : {"/cd1/01.mp3", "/cd1/02.mp3"}) {
    const std::string f = album + name;
    ASSERT_TRUE(MakeMp3(f));
    ASSERT_TRUE(TagHebrewWithId3v2(f));
  }
  // One word alone could be Greek as well; its neighbours say Hebrew.
  const std::string lone = album + "/cd1/03.mp3";
  ASSERT_TRUE(MakeMp3(lone));
  ASSERT_EQ(RunCommand("id3v2 -t " + RawWord(In(TCodePage::cpWindows1255, u"שלום")) + " " +
                       ShellQuote(lone) + " >/dev/null"),
            0);
  // Not audio, so it must not appear among the four results.
  WriteFileBytes(album + "/notes.txt", BytesOf("not audio"));
  // Only an ID3v1 tag, with a 2.4 tag that lacks the title.
  const std::string v1 = album + "/v1.MP3";
  ASSERT_TRUE(MakeMp3(v1));
  // id3v2 -1 writes only an ID3v1 title; mid3v2 then adds a 2.4 tag with track 7 and no title.
  // With --v1, recode must bring in the Hebrew title and keep the track.
  ASSERT_EQ(RunCommand("id3v2 -1 -t " + RawWord(In(TCodePage::cpWindows1255, kHebTitle)) + " " +
                       ShellQuote(v1) + " >/dev/null && mid3v2 -T 7 " + ShellQuote(v1)),
            0);

  // A folder without -r is refused with status 1 and a hint naming -r.
  ToolResult noWalk = RunVarloTag("recode --dry-run " + ShellQuote(album), dir_);
  EXPECT_EQ(noWalk.status, 1);
  EXPECT_NE(noWalk.err.find("-r"), std::string::npos) << noWalk.err;

  ToolResult r =
      RunVarloTag("recode -r --v1 --json " + ShellQuote(album), dir_, "LANG=he_IL.UTF-8");
  ASSERT_EQ(r.status, 0) << r.err;
  const json done = json::parse(r.out);
  // One entry each for 01, 02, 03 and v1.MP3; the upper-case extension is still taken as audio.
  ASSERT_EQ(done.size(), 4u) << r.out;
  EXPECT_EQ(MutagenFrames(lone)["TIT2"]["text"][0], U8(u"שלום"));
  const json m = MutagenFrames(v1);
  EXPECT_EQ(m["TIT2"]["text"][0], U8(kHebTitle));
  EXPECT_EQ(m["TRCK"]["text"][0], "7");
}

TEST(RecodeCommandLine, UsageErrorsExitTwo) {
  TempDir dir;
  // Usage errors exit 2: no file, --from without a value, an unknown code page and an unknown
  // option. --help exits 0; a file that does not exist exits 1.
  const std::pair<const char*, int> cases[] = {
      {"recode", 2},
      {"recode --from", 2},
      {"recode --from klingon x.mp3", 2},
      {"recode --bogus x.mp3", 2},
      {"recode --help", 0},
      {"recode missing.mp3", 1},
  };
  for (const auto& [args, status] : cases) {
    ToolResult r = RunVarloTag(args, dir);
    EXPECT_EQ(r.status, status) << args << "\n" << r.err;
  }
  // The help text goes to stdout.
  EXPECT_NE(RunVarloTag("recode --help", dir).out.find("Usage: varlo-tag recode"),
            std::string::npos);
}

}  // namespace
