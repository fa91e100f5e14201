// varlo-tag set, get and apply on files tagged by mutagen and id3v2: each
// change rewrites only the frames it names.
#include <gtest/gtest.h>

#include "varlo_tag_runner.h"

using namespace varlo::test;
using nlohmann::json;

namespace {

// A version 2.4 tag from mutagen with six frames in three text encodings (0, 1 and 3): a title, a
// two-value artist, an English comment with no description, a "mood" user text, a private frame
// and a 308-byte PNG-typed cover with the description "cover". Tagged runs it on a fresh MP3 so
// that the tests start from frames another tool wrote.
const char* kTag24 = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, COMM, TXXX, PRIV
t = ID3()
t.add(TIT2(encoding=3, text=["Old title"]))
t.add(TPE1(encoding=1, text=["Band", "Guest"]))
t.add(COMM(encoding=0, lang="eng", desc="", text=["a comment"]))
t.add(TXXX(encoding=1, desc="mood", text=["calm"]))
t.add(PRIV(owner="example.org", data=b"\x00\x01\x02"))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n" + b"p" * 300))
t.save(sys.argv[1], v2_version=4)
)";

const std::string kHebrew = "\xD7\xA9\xD7\x99\xD7\xA8";  // "song" in Hebrew, UTF-8

class TagEditTest : public testing::Test {
 protected:
  // Makes an MP3 with lame and tags it with kTag24. If lame is missing, the test fails and the
  // untagged path is still returned.
  std::string Tagged(const std::string& name) {
    const std::string mp3 = dir_.File(name);
    if (!MakeMp3(mp3)) {
      ADD_FAILURE() << "lame is missing";
      return mp3;
    }
    // The script goes as one quoted shell word after -c, and the MP3 path becomes sys.argv[1].
    EXPECT_EQ(
        RunCommand(std::string(kPython) + " -c " + ShellQuote(kTag24) + " " + ShellQuote(mp3)), 0);
    return mp3;
  }
  TempDir dir_;
};

// Checks a single set call that changes the title, year and track, removes the comment and the
// private frame, and leaves the other frames alone.
TEST_F(TagEditTest, SetChangesOnlyTheNamedFrames) {
  const std::string mp3 = Tagged("a.mp3");
  const StoredTag before = ReadStoredTag(mp3);
  // Passing --comment with an empty value is expected to remove the comment frame, not to store an
  // empty one, as the COMM check below shows.
  ToolResult r = RunVarloTag("set --title " + ShellQuote(kHebrew) +
                                 " --year 1999 --track 3/12 --comment '' --remove-frame PRIV " +
                                 ShellQuote(mp3),
                             dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const json m = MutagenFrames(mp3);
  EXPECT_EQ(m["TIT2"]["text"][0], kHebrew);
  // Encoding 3 is UTF-8 in ID3v2.4, so the new title keeps the tag's own version rules.
  EXPECT_EQ(m["TIT2"]["encoding"], 3);
  EXPECT_EQ(m["TDRC"]["text"][0], "1999");
  EXPECT_EQ(m["TRCK"]["text"][0], "3/12");
  // mutagen keys a comment as "COMM:description:language", so "COMM::eng" is the one with no
  // description.
  EXPECT_FALSE(m.contains("COMM::eng"));
  EXPECT_FALSE(m.contains("PRIV:example.org:\x00\x01\x02"));
  const StoredTag after = ReadStoredTag(mp3);
  EXPECT_EQ(after.frames.count("PRIV"), 0u);
  for (const char* id : {"TPE1", "TXXX", "APIC"})
    EXPECT_EQ(after.frames.at(id), before.frames.at(id)) << id;
  EXPECT_EQ(after.audio, before.audio);

  // The picture and the lyrics from files.
  const std::string jpeg = dir_.File("c.jpg"), lyrics = dir_.File("l.txt");
  // The picture is the four header bytes followed by 100 'j' bytes, 104 bytes in all.
  const std::string jpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
  WriteFileBytes(jpeg, BytesOf(jpegBytes));
  WriteFileBytes(lyrics, BytesOf("line one\n" + kHebrew + "\n"));
  r = RunVarloTag("set --picture " + ShellQuote(jpeg) + " --lyrics " + ShellQuote(lyrics) + " " +
                      ShellQuote(mp3),
                  dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const json m2 = MutagenFrames(mp3);
  // Builds the lowercase hex that MutagenFrames reports as "data" (Python's bytes.hex()), two
  // digits per byte. The buffer holds those two digits plus the terminating NUL.
  std::string hex;
  char buf[4];
  // Iterating as unsigned char keeps bytes above 0x7F from sign-extending, which would print as
  // "ffffffe0" rather than "e0".
  for (unsigned char c : jpegBytes) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    hex += buf;
  }
  // The picture is looked up under the "cover" description, so replacing it keeps the description
  // of the frame it replaced.
  EXPECT_EQ(m2["APIC:cover"]["data"], hex) << m2.dump();
  // The lyrics file's text, line feeds included, goes whole into an English lyrics frame with no
  // description.
  EXPECT_EQ(m2["USLT::eng"]["text"][0], "line one\n" + kHebrew + "\n");

  // get reads them back; --picture writes the cover out.
  ToolResult g = RunVarloTag("get --title " + ShellQuote(mp3), dir_);
  // A single field with no --json is printed as the bare value plus a line feed.
  EXPECT_EQ(g.out, kHebrew + "\n");
  g = RunVarloTag(
      "get --json --picture " + ShellQuote(dir_.File("out.jpg")) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(g.status, 0) << g.err;
  // The JSON output is an array with one object per file, so the one file given is element 0.
  const json got = json::parse(g.out);
  EXPECT_EQ(got[0]["year"], "1999");
  // The two artist values written by mutagen are joined with "/".
  EXPECT_EQ(got[0]["artist"], "Band/Guest");
  // The comment removed earlier reads back as null, not as an empty string.
  EXPECT_EQ(got[0]["comment"], nullptr);
  EXPECT_EQ(ReadFileBytes(dir_.File("out.jpg")), BytesOf(jpegBytes));
}

// id3v2 writes a version 2.3 tag and a 128-byte ID3v1 tag at the end of the file. set must keep
// both.
TEST_F(TagEditTest, SetOnAnId3v2ToolFileKeepsVersionAndID3v1) {
  const std::string mp3 = dir_.File("b.mp3");
  ASSERT_TRUE(MakeMp3(mp3));
  ASSERT_EQ(RunCommand("id3v2 -t Title -a Artist -y 1980 " + ShellQuote(mp3) + " >/dev/null"), 0);
  const Bytes original = ReadFileBytes(mp3);
  // The last 128 bytes of the file, where ID3v1 keeps its tag.
  const Bytes v1(original.end() - 128, original.end());
  ToolResult r =
      RunVarloTag("set --artist " + ShellQuote(kHebrew) + " --year 1981 " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const json m = MutagenFrames(mp3);
  EXPECT_EQ(m["version"], "2.3");
  EXPECT_EQ(m["TPE1"]["text"][0], kHebrew);
  EXPECT_EQ(m["TPE1"]["encoding"], 1);  // UTF-16 in 2.3
  EXPECT_EQ(m["TIT2"]["text"][0], "Title");
  const Bytes now = ReadFileBytes(mp3);
  // The end of the file is compared byte for byte, so the ID3v1 tag is neither rewritten nor
  // dropped.
  EXPECT_EQ(Bytes(now.end() - 128, now.end()), v1);

  // A picture that is no picture fails and leaves the file.
  WriteFileBytes(dir_.File("x.jpg"), BytesOf("not a picture"));
  // The title is valid and the picture is not. Status 1 with the file unchanged shows that nothing
  // is written when one part of the request fails.
  r = RunVarloTag(
      "set --title New --picture " + ShellQuote(dir_.File("x.jpg")) + " " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a JPEG"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(mp3), now);
}

TEST_F(TagEditTest, DumpEditApplyRewritesOnlyWhatWasEdited) {
  const std::string mp3 = Tagged("c.mp3");
  const Bytes original = ReadFileBytes(mp3);
  const StoredTag before = ReadStoredTag(mp3);
  ToolResult d = RunVarloTag("dump " + ShellQuote(mp3), dir_);
  ASSERT_EQ(d.status, 0) << d.err;
  const std::string dumped = dir_.File("tags.json");
  WriteFileBytes(dumped, BytesOf(d.out));
  // The dump applied as it is changes nothing.
  ASSERT_EQ(RunVarloTag("apply " + ShellQuote(dumped), dir_).status, 0);
  // Applying an unedited dump must give back the very same file bytes.
  EXPECT_EQ(ReadFileBytes(mp3), original);

  json edited = json::parse(d.out);
  json frames = json::array();
  // Each frame is copied, edited and pushed into a new array. A frame skipped here is absent from
  // the applied dump, and apply removes it from the file.
  for (json f : edited[0]["frames"]) {
    if (f["id"] == "TIT2") f["text"] = kHebrew;
    if (f["id"] == "TXXX") f["value"] = "stormy";
    if (f["id"] == "COMM") continue;  // removed
    frames.push_back(f);
  }
  // A frame that is not in the file, given only by id, class and text, is created by apply.
  frames.push_back({{"id", "TALB"}, {"class", "text"}, {"text", "New album"}});
  edited[0]["frames"] = frames;
  WriteFileBytes(dumped, BytesOf(edited.dump()));
  ToolResult r = RunVarloTag("apply " + ShellQuote(dumped), dir_);
  ASSERT_EQ(r.status, 0) << r.err << edited.dump();
  const json m = MutagenFrames(mp3);
  EXPECT_EQ(m["TIT2"]["text"][0], kHebrew);
  EXPECT_EQ(m["TXXX:mood"]["text"][0], "stormy");
  EXPECT_EQ(m["TALB"]["text"][0], "New album");
  EXPECT_FALSE(m.contains("COMM::eng"));
  const StoredTag after = ReadStoredTag(mp3);
  // Frames left out of the edits keep their exact bytes even though the tag was written again.
  for (const char* id : {"TPE1", "PRIV", "APIC"})
    EXPECT_EQ(after.frames.at(id), before.frames.at(id)) << id;
  EXPECT_EQ(after.audio, before.audio);

  // What cannot be made from JSON fails the file and keeps it.
  const Bytes now = ReadFileBytes(mp3);
  // A general_object frame with no fields cannot be built. This makes apply fail for this file.
  edited[0]["frames"].push_back({{"id", "GEOB"}, {"class", "general_object"}});
  WriteFileBytes(dumped, BytesOf(edited.dump()));
  r = RunVarloTag("apply " + ShellQuote(dumped), dir_);
  EXPECT_EQ(r.status, 1);
  // The error message names the file that failed.
  EXPECT_NE(r.err.find(mp3), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(mp3), now);
}

// A Windows-1255 name ("shir" in Hebrew, then 0xFF) is no UTF-8: the dump
// keeps its bytes in "file_bytes", and apply finds the file by them.
TEST_F(TagEditTest, DumpOfANameThatIsNotUtf8AppliesToTheSameFile) {
  // The name is kept as raw bytes. Tagged creates the file under exactly these bytes.
  const std::string name = "\xF9\xE9\xF8 \xFF 100%.mp3";
  const std::string mp3 = Tagged(name);
  ToolResult d = RunVarloTag("dump " + ShellQuote(mp3), dir_);
  ASSERT_EQ(d.status, 0) << d.err;
  json dumped = json::parse(d.out);
  // In "file_bytes", every byte that is not UTF-8 becomes %XX, and "%" itself becomes %25 so the
  // escaping can be undone. That is how "100%" shows up as "100%25".
  EXPECT_EQ(dumped[0]["file_bytes"], dir_.File("%F9%E9%F8 %FF 100%25.mp3"));
  for (json& f : dumped[0]["frames"])
    if (f["id"] == "TIT2") f["text"] = "Renamed";
  WriteFileBytes(dir_.File("tags.json"), BytesOf(dumped.dump()));
  ToolResult r = RunVarloTag("apply " + ShellQuote(dir_.File("tags.json")), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The title changed in the file with the raw name, so apply found it through "file_bytes".
  EXPECT_EQ(MutagenFrames(mp3)["TIT2"]["text"][0], "Renamed");

  // A name with plain UTF-8 needs no second field.
  d = RunVarloTag("dump " + ShellQuote(Tagged("plain " + kHebrew + ".mp3")), dir_);
  EXPECT_FALSE(json::parse(d.out)[0].contains("file_bytes")) << d.out;
}

// Usage errors (a missing file or value, an unknown option, too many JSON files) exit with 2.
// Failures at run time (a missing file, JSON that does not parse) exit with 1.
TEST(TagEditCommandLine, ExitCodesAndHelp) {
  TempDir dir;
  WriteFileBytes(dir.File("bad.json"), BytesOf("{not json"));
  const std::pair<std::string, int> cases[] = {
      {"set x.mp3", 2},
      {"set --title", 2},
      {"set --title T", 2},
      {"set --bogus 1 x.mp3", 2},
      {"set --title T missing.mp3", 1},
      {"get", 2},
      {"get --bogus x.mp3", 2},
      {"get missing.mp3", 1},
      {"apply", 2},
      {"apply a.json b.json", 2},
      {"apply " + ShellQuote(dir.File("bad.json")), 1},
      {"apply missing.json", 1},
  };
  // Each case runs on its own in the same folder. The arguments are printed with any failure.
  for (const auto& [args, status] : cases) {
    ToolResult r = RunVarloTag(args, dir);
    EXPECT_EQ(r.status, status) << args << "\n" << r.err;
  }
  // --help on each subcommand exits with 0 and prints a usage line that names that subcommand.
  for (const char* command : {"set", "get", "apply"}) {
    ToolResult r = RunVarloTag(std::string(command) + " --help", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("Usage: varlo-tag ") + command), std::string::npos);
  }
}

// A FIFO, an endless device or an oversized file given as an input is turned
// away at once with the reason, and the song stays as it was. (timeout keeps
// a hang from stalling the suite; it fails the test instead.)
TEST_F(TagEditTest, InputsThatAreNoFileOrTooLargeAreRefusedAtOnce) {
  const std::string mp3 = Tagged("d.mp3");
  const Bytes before = ReadFileBytes(mp3);
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(RunCommand("mkfifo " + ShellQuote(fifo)), 0);
  const std::string bigText = dir_.File("big.txt"), bigPicture = dir_.File("big.jpg");
  // truncate makes a 17 MiB file, one MiB over the 16 MiB limit for text inputs.
  ASSERT_EQ(RunCommand("truncate -s 17M " + ShellQuote(bigText)), 0);
  // 65 MiB, one MiB over the 64 MiB picture limit.
  ASSERT_EQ(RunCommand("truncate -s 65M " + ShellQuote(bigPicture)), 0);
  struct Case {
    std::string args;
    std::string reason;
  };
  // The song is appended to the set cases. The apply cases take no song argument, since the JSON
  // names its files.
  const std::string song = " " + ShellQuote(mp3);
  // Each input is turned away for what it is (FIFO, device) or for its size. A "-" lyrics input
  // read from /dev/zero must stop at the 16 MiB limit.
  const Case cases[] = {
      {"set --picture " + ShellQuote(fifo) + song, "it is not a regular file but a FIFO"},
      {"set --lyrics " + ShellQuote(fifo) + song, "it is not a regular file but a FIFO"},
      {"apply " + ShellQuote(fifo), "it is not a regular file but a FIFO"},
      {"set --picture /dev/zero" + song, "it is not a regular file but a device"},
      {"set --lyrics /dev/zero" + song, "it is not a regular file but a device"},
      {"apply /dev/zero", "it is not a regular file but a device"},
      {"set --picture " + ShellQuote(bigPicture) + song, "larger than the limit of 64 MiB"},
      {"set --lyrics " + ShellQuote(bigText) + song, "larger than the limit of 16 MiB"},
      {"apply " + ShellQuote(bigText), "larger than the limit of 16 MiB"},
      {"set --lyrics - " + song + " < /dev/zero", "larger than the limit of 16 MiB"},
  };
  for (const Case& c : cases) {
    // The env argument goes before the binary, so this runs "env ... LANG=C timeout 60 varlo-tag
    // ...". LANG=C keeps the messages in English for the text checks, and a hang ends after 60 s
    // with a status other than 1.
    const ToolResult r = RunVarloTag(c.args, dir_, "LANG=C timeout 60");
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    // After every refused input, the song's bytes are still the ones it had before the loop.
    EXPECT_EQ(ReadFileBytes(mp3), before) << c.args;
  }
}

}  // namespace
