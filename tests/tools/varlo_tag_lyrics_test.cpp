// varlo-tag lyrics: LRC into SYLT and USLT and back out, on files tagged by
// mutagen; everything else in the file stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "varlo_tag_runner.h"

using namespace varlo::test;
using nlohmann::json;

namespace {

const char* kTag = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, PRIV, USLT
t = ID3()
t.add(TIT2(encoding=3, text=["Song"]))
t.add(TPE1(encoding=1, text=["Band"]))
t.add(PRIV(owner="example.org", data=b"\x00\x01\x02"))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n" + b"p" * 300))
if len(sys.argv) > 2: t.add(USLT(encoding=1, lang="eng", desc="", text=sys.argv[2]))
t.save(sys.argv[1], v2_version=4)
)";

// The SYLT and USLT frames as mutagen reads them.
const char* kReadLyrics = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
for f in t.getall("SYLT"):
    print("SYLT", f.format, f.type, f.lang, [(x, y) for x, y in f.text])
for f in t.getall("USLT"):
    print("USLT", f.lang, repr(f.text))
)";

const std::string kShalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";

class LyricsToolTest : public testing::Test {
 protected:
  std::string Tagged(const std::string& uslt = "") {
    const std::string mp3 = dir_.File("song.mp3");
    if (!MakeMp3(mp3)) return "";
    EXPECT_EQ(RunCommand(std::string(kPython) + " -c " + ShellQuote(kTag) + " " + ShellQuote(mp3) +
                         (uslt.empty() ? "" : " " + ShellQuote(uslt))),
              0);
    return mp3;
  }
  std::string Lrc(const std::string& text, const std::string& name = "in.lrc") {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, BytesOf(text));
    return path;
  }
  std::string MutagenLyrics(const std::string& mp3) {
    std::string out;
    RunCommand(std::string(kPython) + " -c " + ShellQuote(kReadLyrics) + " " + ShellQuote(mp3),
               &out);
    return out;
  }
  TempDir dir_;
};

TEST_F(LyricsToolTest, ImportWritesSyltAndUsltAndNothingElse) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  const StoredTag before = ReadStoredTag(mp3);
  const std::string lrc =
      Lrc("[ar:Someone]\n[offset:+100]\n[00:05.10]second\n[00:01.00][00:09.00]" + kShalom +
          "\n[00:07.00]\nbroken line\n");
  ToolResult r = RunVarloTag("lyrics import " + ShellQuote(lrc) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(MutagenLyrics(mp3),
            "SYLT 2 1 eng [('" + kShalom + "', 900), ('\\nsecond', 5000), ('\\n', 6900), ('\\n" +
                kShalom + "', 8900)]\nUSLT eng '" + kShalom + "\\nsecond\\n\\n" + kShalom + "'\n");
  const StoredTag after = ReadStoredTag(mp3);
  EXPECT_EQ(after.audio, before.audio);
  for (const auto& [id, body] : before.frames) EXPECT_EQ(after.frames.at(id), body) << id;

  // Out again as LRC, with the tag's artist and title.
  const std::string expected = "[ar:Band]\n[ti:Song]\n[00:00.90]" + kShalom +
                               "\n[00:05.00]second\n[00:06.90]\n[00:08.90]" + kShalom + "\n";
  r = RunVarloTag("lyrics show " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.out, expected);
  const std::string out = dir_.File("out.lrc");
  r = RunVarloTag("lyrics export -o " + ShellQuote(out) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(out), BytesOf(expected));
  r = RunVarloTag("lyrics show --json " + ShellQuote(mp3), dir_);
  const json j = json::parse(r.out);
  EXPECT_EQ(j["source"], "SYLT");
  EXPECT_EQ(j["timed"], true);
  EXPECT_EQ(j["lines"][1], (json{{"time_ms", 5000}, {"text", "second"}}));

  // Importing the exported file again changes nothing a user can see.
  r = RunVarloTag("lyrics import " + ShellQuote(out) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunVarloTag("lyrics show " + ShellQuote(mp3), dir_).out, expected);
}

TEST_F(LyricsToolTest, LrcInThePlainLyricsFrameIsShownAndExportedAsTimed) {
  const std::string mp3 = Tagged("[00:02.50]la\n[00:01.00]li");
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  ToolResult r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[ar:Band]\n[ti:Song]\n[00:01.00]li\n[00:02.50]la\n");
  r = RunVarloTag("lyrics show --json " + ShellQuote(mp3), dir_);
  EXPECT_EQ(json::parse(r.out)["source"], "USLT");
}

TEST_F(LyricsToolTest, PlainLyricsAreShownAsTheyAre) {
  const std::string mp3 = Tagged("la la\nli li");
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  ToolResult r = RunVarloTag("lyrics show " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "la la\nli li\n");
  r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no timed lyrics to export"), std::string::npos) << r.err;
}

TEST_F(LyricsToolTest, ADryRunOrAFailureLeavesTheFileAsItWas) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  const Bytes original = ReadFileBytes(mp3);
  const std::string fifo = dir_.File("pipe.lrc");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = Lrc("[00:01.00]a\n");
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string out, err;
  } cases[] = {
      {"dry run", "lyrics import --dry-run " + ShellQuote(good) + " " + ShellQuote(mp3), 0,
       mp3 + ": would write SYLT and USLT with 1 lines\n", ""},
      {"dry run JSON", "lyrics import --dry-run --json " + ShellQuote(good) + " " + ShellQuote(mp3),
       0, "{\n  \"file\": \"" + mp3 + "\",\n  \"lines\": 1,\n  \"written\": false\n}\n", ""},
      {"no timed lines",
       "lyrics import " + ShellQuote(Lrc("words only\n", "words.lrc")) + " " + ShellQuote(mp3), 1,
       "", "no timed lines"},
      {"a pipe as the LRC file", "lyrics import " + ShellQuote(fifo) + " " + ShellQuote(mp3), 1, "",
       "not a regular file"},
      {"missing LRC file",
       "lyrics import " + ShellQuote(dir_.File("none.lrc")) + " " + ShellQuote(mp3), 1, "",
       "No such file"},
      {"export over the track", "lyrics export -o " + ShellQuote(mp3) + " " + ShellQuote(mp3), 1,
       "", "over the track"},
      {"no action", "lyrics", 2, "", "give show, export or import"},
      {"unknown action", "lyrics print " + ShellQuote(mp3), 2, "", "unknown action"},
      {"import without a track", "lyrics import " + ShellQuote(good), 2, "", "an LRC file and"},
      {"unknown option", "lyrics show --dry-run " + ShellQuote(mp3), 2, "", "unknown option"},
  };
  for (const auto& c : cases) {
    const ToolResult r = RunVarloTag(c.args, dir_);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(ReadFileBytes(mp3), original) << c.name;
  }
  // A folder in place of the track.
  const ToolResult r =
      RunVarloTag("lyrics import " + ShellQuote(good) + " " + ShellQuote(dir_.Path()), dir_);
  EXPECT_EQ(r.status, 1) << r.err;
}

TEST_F(LyricsToolTest, DumpAndApplyKnowSynchronisedLyrics) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  ASSERT_EQ(RunVarloTag("lyrics import " + ShellQuote(Lrc("[00:01.00]a\n[00:02.00]b\n")) + " " +
                            ShellQuote(mp3),
                        dir_)
                .status,
            0);
  json dump = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir_).out);
  json* sylt = nullptr;
  for (json& f : dump[0]["frames"])
    if (f["id"] == "SYLT") sylt = &f;
  ASSERT_NE(sylt, nullptr);
  EXPECT_EQ(*sylt, (json{{"id", "SYLT"},
                         {"class", "synced_lyrics"},
                         {"language", "eng"},
                         {"description", ""},
                         {"content_type", 1},
                         {"timestamp_format", 2},
                         {"lines", {{1000, "a"}, {2000, "\nb"}}}}));
  (*sylt)["lines"][1] = {2500, "\nc"};
  const std::string edited = dir_.File("tags.json");
  WriteFileBytes(edited, BytesOf(dump.dump()));
  const ToolResult r = RunVarloTag("apply " + ShellQuote(edited), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunVarloTag("lyrics export " + ShellQuote(mp3), dir_).out,
            "[ar:Band]\n[ti:Song]\n[00:01.00]a\n[00:02.50]c\n");
}

}  // namespace
