// varlo-tag lyrics: LRC into SYLT and USLT and back out, on files tagged by
// mutagen; word times both ways; the lyrics frame of the right language; and
// everything else in the file stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "varlo_tag_runner.h"

using namespace varlo::test;
using nlohmann::json;

namespace {

// The frames every test file has, as mutagen writes them.
const std::string kTagBase = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, PRIV, USLT, SYLT
t = ID3()
t.add(TIT2(encoding=3, text=["Song"]))
t.add(TPE1(encoding=1, text=["Band"]))
t.add(PRIV(owner="example.org", data=b"\x00\x01\x02"))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n" + b"p" * 300))
)";

// With the USLT text given after the file, if any.
const std::string kTag = kTagBase + R"(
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

// The karaoke export test below expects this as the text of the Hebrew SYLT's first line, at 1000
// ms.
const std::string kShalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";

// A song with lyrics in three languages, as a karaoke tagger leaves it: a
// Spanish plain text, a Hebrew SYLT timed by line, an English one timed by
// syllable (entries without a line feed continue the line), and English chords.
const std::string kTagKaraoke = kTagBase + R"(
t.add(USLT(encoding=1, lang="spa", desc="", text="la letra"))
t.add(SYLT(encoding=3, lang="heb", format=2, type=1, desc="",
           text=[("\u05e9\u05dc\u05d5\u05dd", 1000), ("\n\u05e2\u05d5\u05dc\u05dd", 2000)]))
t.add(SYLT(encoding=1, lang="eng", format=2, type=1, desc="",
           text=[("\nWord ", 4100), ("timed ", 4600), ("line", 5200), ("\nNext", 7000)]))
t.add(SYLT(encoding=0, lang="eng", format=2, type=5, desc="chords", text=[("Am", 10)]))
t.save(sys.argv[1], v2_version=4)
)";

// Every lyrics frame as mutagen reads it, in the tag's order.
const char* kReadAllLyrics = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
for f in t.values():
    if f.FrameID == "SYLT":
        print("SYLT", f.lang, repr(f.desc), f.type, [(x, y) for x, y in f.text])
    if f.FrameID == "USLT":
        print("USLT", f.lang, repr(f.desc), repr(f.text))
)";

// The fixtures each make a fresh MP3 in dir_, so every call starts from the same tag.
class LyricsToolTest : public testing::Test {
 protected:
  // Returns "" when lame is missing, and the tests skip on that. A non-empty uslt becomes
  // sys.argv[2], which is the script's condition for adding the English plain lyrics frame.
  std::string Tagged(const std::string& uslt = "") {
    const std::string mp3 = dir_.File("song.mp3");
    if (!MakeMp3(mp3)) return "";
    EXPECT_EQ(RunCommand(std::string(kPython) + " -c " + ShellQuote(kTag) + " " + ShellQuote(mp3) +
                         (uslt.empty() ? "" : " " + ShellQuote(uslt))),
              0);
    return mp3;
  }
  // Tags karaoke.mp3 with kTagKaraoke. A loop that calls it again rebuilds the same starting file.
  std::string Karaoke() {
    const std::string mp3 = dir_.File("karaoke.mp3");
    if (!MakeMp3(mp3)) return "";
    EXPECT_EQ(
        RunCommand(std::string(kPython) + " -c " + ShellQuote(kTagKaraoke) + " " + ShellQuote(mp3)),
        0);
    return mp3;
  }
  // Writes the text as an input file in dir_ and returns its path.
  std::string Lrc(const std::string& text, const std::string& name = "in.lrc") {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, BytesOf(text));
    return path;
  }
  // Runs one of the reader scripts on the file. Its exit status is ignored, so a failed read comes
  // back as empty or partial output.
  std::string MutagenLyrics(const std::string& mp3, const char* script = kReadLyrics) {
    std::string out;
    RunCommand(std::string(kPython) + " -c " + ShellQuote(script) + " " + ShellQuote(mp3), &out);
    return out;
  }
  TempDir dir_;
};

// Checks that an import writes only the SYLT and USLT frames, and that show and export read them
// back.
TEST_F(LyricsToolTest, ImportWritesSyltAndUsltAndNothingElse) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  const StoredTag before = ReadStoredTag(mp3);
  // The positive offset moves every stamp 100 ms earlier: 1000→900, 5100→5000, 7000→6900 and
  // 9000→8900. Lines are sorted by time, and a line with two stamps gives two entries. The stamped
  // empty line stays as an empty entry, and "broken line" has no stamp, so it is dropped.
  const std::string lrc =
      Lrc("[ar:Someone]\n[offset:+100]\n[00:05.10]second\n[00:01.00][00:09.00]" + kShalom +
          "\n[00:07.00]\nbroken line\n");
  ToolResult r = RunVarloTag("lyrics import " + ShellQuote(lrc) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // A successful import prints nothing.
  EXPECT_EQ(r.out, "");
  // SYLT format 2 and content type 1 are absolute milliseconds and lyrics. Every entry after the
  // first starts with a line feed. USLT is the same lines joined with line feeds, so the empty
  // line shows as "\n\n".
  EXPECT_EQ(MutagenLyrics(mp3),
            "SYLT 2 1 eng [('" + kShalom + "', 900), ('\\nsecond', 5000), ('\\n', 6900), ('\\n" +
                kShalom + "', 8900)]\nUSLT eng '" + kShalom + "\\nsecond\\n\\n" + kShalom + "'\n");
  const StoredTag after = ReadStoredTag(mp3);
  EXPECT_EQ(after.audio, before.audio);
  // Every frame that was there before keeps its exact body. Only frames are added.
  for (const auto& [id, body] : before.frames) EXPECT_EQ(after.frames.at(id), body) << id;

  // Out again as LRC, with the tag's artist and title.
  const std::string expected = "[ar:Band]\n[ti:Song]\n[la:en]\n[00:00.90]" + kShalom +
                               "\n[00:05.00]second\n[00:06.90]\n[00:08.90]" + kShalom + "\n";
  // show, export and export -o all give the same LRC. Its artist and title come from the tag's
  // TPE1 and TIT2, not from the LRC's [ar:] tag, and the stamps already include the offset, so no
  // offset tag is written.
  r = RunVarloTag("lyrics show " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.out, expected);
  const std::string out = dir_.File("out.lrc");
  r = RunVarloTag("lyrics export -o " + ShellQuote(out) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(out), BytesOf(expected));
  // --json reports where the lyrics came from and whether they are timed. lines[1] is "second" at
  // its shifted time.
  r = RunVarloTag("lyrics show --json " + ShellQuote(mp3), dir_);
  const json j = json::parse(r.out);
  EXPECT_EQ(j["source"], "SYLT");
  EXPECT_EQ(j["timed"], true);
  EXPECT_EQ(j["lines"][1], (json{{"time_ms", 5000}, {"text", "second"}}));

  // Importing the exported file again changes nothing a user can see.
  r = RunVarloTag("lyrics import " + ShellQuote(out) + " " + ShellQuote(mp3), dir_);
  // The exported LRC has no offset, so importing it again keeps every time as it is.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunVarloTag("lyrics show " + ShellQuote(mp3), dir_).out, expected);
}

TEST_F(LyricsToolTest, LrcInThePlainLyricsFrameIsShownAndExportedAsTimed) {
  // The plain lyrics frame holds LRC text with its lines out of time order.
  const std::string mp3 = Tagged("[00:02.50]la\n[00:01.00]li");
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  ToolResult r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  // Export parses the stamps in USLT and sorts them: "li" at 1.00 s comes before "la" at 2.50 s.
  EXPECT_EQ(r.out, "[ar:Band]\n[ti:Song]\n[la:en]\n[00:01.00]li\n[00:02.50]la\n");
  r = RunVarloTag("lyrics show --json " + ShellQuote(mp3), dir_);
  EXPECT_EQ(json::parse(r.out)["source"], "USLT");
}

// Plain lyrics without stamps can be shown but not exported as LRC.
TEST_F(LyricsToolTest, PlainLyricsAreShownAsTheyAre) {
  const std::string mp3 = Tagged("la la\nli li");
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  ToolResult r = RunVarloTag("lyrics show " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 0);
  // show prints the text unchanged plus a final line feed.
  EXPECT_EQ(r.out, "la la\nli li\n");
  r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no timed lyrics to export"), std::string::npos) << r.err;
}

// Checks that each dry run or failed import leaves the track's bytes unchanged.
TEST_F(LyricsToolTest, ADryRunOrAFailureLeavesTheFileAsItWas) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  const Bytes original = ReadFileBytes(mp3);
  const std::string fifo = dir_.File("pipe.lrc");
  // A FIFO nobody writes to would block a plain read, so the import must refuse it by its file
  // type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = Lrc("[00:01.00]a\n");
  // out is matched exactly and err as a substring. An empty err therefore matches any error
  // output.
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string out, err;
  } cases[] = {
      {"dry run", "lyrics import --dry-run " + ShellQuote(good) + " " + ShellQuote(mp3), 0,
       mp3 + ": would write SYLT and USLT (eng) with 1 lines\n", ""},
      {"dry run JSON", "lyrics import --dry-run --json " + ShellQuote(good) + " " + ShellQuote(mp3),
       0,
       "{\n  \"file\": \"" + mp3 +
           "\",\n  \"language\": \"eng\",\n  \"description\": \"\",\n  \"lines\": 1,\n  "
           "\"written\": false\n}\n",
       ""},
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
    // A dry run reports the frames and language it would write and the line count ("1 lines" as
    // the tool words it), with "written": false in JSON.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    // The track is compared with its original bytes after every case, dry runs included.
    EXPECT_EQ(ReadFileBytes(mp3), original) << c.name;
  }
  // A folder in place of the track.
  const ToolResult r =
      RunVarloTag("lyrics import " + ShellQuote(good) + " " + ShellQuote(dir_.Path()), dir_);
  // A folder given as the track must fail with 1 rather than be written as a file.
  EXPECT_EQ(r.status, 1) << r.err;
}

// Checks that dump shows SYLT with its language, description, types and [time, text] pairs, and
// that apply accepts edits to them.
TEST_F(LyricsToolTest, DumpAndApplyKnowSynchronisedLyrics) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  ASSERT_EQ(RunVarloTag("lyrics import " + ShellQuote(Lrc("[00:01.00]a\n[00:02.00]b\n")) + " " +
                            ShellQuote(mp3),
                        dir_)
                .status,
            0);
  // The pointer stays valid because the frames array is not resized before it is used. If several
  // SYLT frames were present, the last one would be kept.
  json dump = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir_).out);
  json* sylt = nullptr;
  for (json& f : dump[0]["frames"])
    if (f["id"] == "SYLT") sylt = &f;
  ASSERT_NE(sylt, nullptr);
  // Lines are [milliseconds, text] pairs, and the second starts with the line feed that begins a
  // new line.
  EXPECT_EQ(*sylt, (json{{"id", "SYLT"},
                         {"class", "synced_lyrics"},
                         {"language", "eng"},
                         {"description", ""},
                         {"content_type", 1},
                         {"timestamp_format", 2},
                         {"lines", {{1000, "a"}, {2000, "\nb"}}}}));
  (*sylt)["lines"][1] = {2500, "\nc"};
  // The edited entry moves "b" at 2000 ms to "c" at 2500 ms, and the export below shows it as
  // [00:02.50].
  const std::string edited = dir_.File("tags.json");
  WriteFileBytes(edited, BytesOf(dump.dump()));
  const ToolResult r = RunVarloTag("apply " + ShellQuote(edited), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunVarloTag("lyrics export " + ShellQuote(mp3), dir_).out,
            "[ar:Band]\n[ti:Song]\n[la:en]\n[00:01.00]a\n[00:02.50]c\n");
}

// Checks that per-word LRC stamps become separate SYLT entries and come back out the same.
TEST_F(LyricsToolTest, WordTimesGoBothWaysBetweenEnhancedLrcAndSyllables) {
  const std::string mp3 = Tagged();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  const StoredTag before = ReadStoredTag(mp3);
  const std::string lrc =
      Lrc("[la:en]\n[00:04.10]<00:04.10>Word <00:04.60>timed <00:05.20>line\n"
          "[00:06.00]<00:06.00>Held<00:06.75> <00:07.00>note\n[00:09.00]Whole line\n");
  // In enhanced LRC, each <mm:ss.xx> times the word after it. The stamp right after "Held", at
  // 6.75 s, marks where that word ends.
  ToolResult r = RunVarloTag("lyrics import " + ShellQuote(lrc) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // An entry per word, the end of "Held" an entry of its own; every line
  // starts with a line feed, so that each reads back as one line.
  EXPECT_EQ(MutagenLyrics(mp3),
            "SYLT 2 1 eng [('\\nWord ', 4100), ('timed ', 4600), ('line', 5200), "
            "('\\nHeld', 6000), (' ', 6750), ('note', 7000), ('\\nWhole line', 9000)]\n"
            "USLT eng 'Word timed line\\nHeld note\\nWhole line'\n");
  // As with line-timed import, no frame that was there before is changed.
  const StoredTag after = ReadStoredTag(mp3);
  EXPECT_EQ(after.audio, before.audio);
  for (const auto& [id, body] : before.frames) EXPECT_EQ(after.frames.at(id), body) << id;

  // Out again with every stamp; a line timed as a whole among syllables is
  // one word.
  const std::string exported =
      "[ar:Band]\n[ti:Song]\n[la:en]\n[00:04.10]<00:04.10>Word <00:04.60>timed <00:05.20>line\n"
      "[00:06.00]<00:06.00>Held<00:06.75> <00:07.00>note\n[00:09.00]<00:09.00>Whole line\n";
  // The export stamps every word. "Whole line" had only a line stamp but is written with a word
  // stamp too, because the frame is timed by syllable.
  r = RunVarloTag("lyrics export " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, exported);
  const json words = json::parse(RunVarloTag("lyrics show --json " + ShellQuote(mp3), dir_).out);
  // A word lasts until the next stamp: "Held" from 6000 to the 6750 end stamp is 750 ms, and
  // "note" from 7000 to the next line at 9000 is 2000 ms.
  EXPECT_EQ(words["lines"][1]["words"],
            (json{{{"time_ms", 6000}, {"duration_ms", 750}, {"text", "Held"}},
                  {{"time_ms", 7000}, {"duration_ms", 2000}, {"text", "note"}}}));
  EXPECT_EQ(words["lines"][2]["words"][0]["duration_ms"], 3000) << "the last word's own end";
}

// Checks that syllables written by another tool survive an export and a re-import unchanged in
// content.
TEST_F(LyricsToolTest, SyllablesTaggedByAnotherToolComeBackTheSame) {
  const std::string mp3 = Karaoke();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  const StoredTag before = ReadStoredTag(mp3);
  const std::string out = dir_.File("karaoke.lrc");
  ToolResult r =
      RunVarloTag("lyrics export --lang en -o " + ShellQuote(out) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // --lang en picks the English SYLT of content type 1. The chords frame, content type 5, stays
  // out of the lyrics.
  EXPECT_EQ(ReadFileBytes(out), BytesOf("[ar:Band]\n[ti:Song]\n[la:en]\n"
                                        "[00:04.10]<00:04.10>Word <00:04.60>timed <00:05.20>line\n"
                                        "[00:07.00]<00:07.00>Next\n"));
  r = RunVarloTag("lyrics import " + ShellQuote(out) + " " + ShellQuote(mp3), dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  // The English syllables as they were; the other lyrics frames byte for
  // byte; an English plain copy added.
  const StoredTag after = ReadStoredTag(mp3);
  EXPECT_EQ(after.audio, before.audio);
  // Counts the frames from before that no longer appear byte for byte in the new tag.
  int changed = 0;
  for (const auto& frame : before.inOrder)
    changed += std::find(after.inOrder.begin(), after.inOrder.end(), frame) == after.inOrder.end();
  // Only the English SYLT is rewritten. The Spanish USLT, the Hebrew SYLT and the chords frame
  // stay byte for byte.
  EXPECT_EQ(changed, 1) << "only the English SYLT is written again";
  // One frame more: the English plain copy that import adds.
  EXPECT_EQ(after.inOrder.size(), before.inOrder.size() + 1);
  const std::string lyrics = MutagenLyrics(mp3, kReadAllLyrics);
  // The re-imported syllables keep their times and their leading line feeds as the other tool
  // wrote them.
  EXPECT_NE(lyrics.find("SYLT eng '' 1 [('\\nWord ', 4100), ('timed ', 4600), ('line', 5200), "
                        "('\\nNext', 7000)]\n"),
            std::string::npos)
      << lyrics;
  EXPECT_NE(lyrics.find("USLT eng '' 'Word timed line\\nNext'"), std::string::npos) << lyrics;
}

// Checks that import writes only the frames for the lyrics' language and description, and leaves
// the others alone.
TEST_F(LyricsToolTest, ImportWritesOnlyTheFramesOfTheLyricsLanguage) {
  // An import writes a SYLT and a USLT for one language and description. A frame with the same
  // language and description that is already there is replaced. So the tag grows by 2 minus the
  // number replaced.
  struct Case {
    const char* name;
    std::string header, args, env;
    int rewritten;           // frames of the file written again
    std::string sylt, uslt;  // how mutagen reads the frames written
  } cases[] = {
      {"the LRC's language", "[la:en]\n", "", "LANG=C", 1,
       "SYLT eng '' 1 [('\\nHi ', 1000), ('there', 1500)]", "USLT eng '' 'Hi there'"},
      {"the user's language", "", "", "LANG=he_IL.UTF-8", 1,
       "SYLT heb '' 1 [('\\nHi ', 1000), ('there', 1500)]", "USLT heb '' 'Hi there'"},
      {"--lang over the LRC's", "[la:en]\n", "--lang es ", "LANG=C", 1,
       "SYLT spa '' 1 [('\\nHi ', 1000), ('there', 1500)]", "USLT spa '' 'Hi there'"},
      {"a description of its own", "[la:he]\n", "--desc Karaoke ", "LANG=C", 0,
       "SYLT heb 'Karaoke' 1 [('\\nHi ', 1000), ('there', 1500)]", "USLT heb 'Karaoke' 'Hi there'"},
  };
  // Karaoke() rebuilds the file for each case, so no case sees the frames an earlier one wrote.
  for (const auto& c : cases) {
    const std::string mp3 = Karaoke();
    if (mp3.empty()) GTEST_SKIP() << "lame is missing";
    const StoredTag before = ReadStoredTag(mp3);
    // The LRC's artist, title and album tags are ignored. Its offset of +100 turns the stamps 1100
    // and 1600 into 1000 and 1500.
    const std::string lrc = Lrc("[ar:Someone]\n[ti:Other]\n[al:Else]\n[offset:+100]\n" + c.header +
                                "[00:01.10]<00:01.10>Hi <00:01.60>there\n");
    // The language comes from --lang, else from the LRC's [la:], else from the user's locale.
    // Two-letter codes become the three-letter codes shown (en→eng, he→heb, es→spa).
    const ToolResult r = RunVarloTag(
        "lyrics import " + c.args + ShellQuote(lrc) + " " + ShellQuote(mp3), dir_, c.env);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const StoredTag after = ReadStoredTag(mp3);
    EXPECT_EQ(after.audio, before.audio) << c.name;
    int changed = 0;
    for (const auto& frame : before.inOrder)
      changed +=
          std::find(after.inOrder.begin(), after.inOrder.end(), frame) == after.inOrder.end();
    EXPECT_EQ(changed, c.rewritten) << c.name;
    // English and Hebrew each replace the timed frame they already have, and Spanish replaces its
    // plain frame. Hebrew with the description "Karaoke" matches nothing, so both of its frames
    // are new.
    EXPECT_EQ(after.inOrder.size(), before.inOrder.size() + 2 - c.rewritten) << c.name;
    const std::string lyrics = MutagenLyrics(mp3, kReadAllLyrics);
    EXPECT_NE(lyrics.find(c.sylt + "\n"), std::string::npos) << c.name << "\n" << lyrics;
    EXPECT_NE(lyrics.find(c.uslt + "\n"), std::string::npos) << c.name << "\n" << lyrics;
    // The header tags stay out of the frames: the title and artist are the file's.
    EXPECT_EQ(after.frames.at("TIT2"), before.frames.at("TIT2")) << c.name;
    // The LRC's artist does not reach any lyrics frame either.
    EXPECT_EQ(lyrics.find("Someone"), std::string::npos) << c.name;
  }
}

// Checks which timed language export picks: the one asked for, else the user's, else English. It
// also checks the error listing what the file has.
TEST_F(LyricsToolTest, OfSeveralTimedLanguagesTheUsersThenEnglish) {
  const std::string mp3 = Karaoke();
  if (mp3.empty()) GTEST_SKIP() << "lame is missing";
  // The first line expected from the English SYLT and from the Hebrew one.
  const std::string english = "[00:04.10]<00:04.10>Word", hebrew = "[00:01.00]" + kShalom;
  struct Case {
    const char* name;
    std::string args, env, firstLine;
  } cases[] = {
      {"no language of the user's: English", "", "LANG=C", english},
      {"the user's language", "", "LANG=he_IL.UTF-8", hebrew},
      {"LC_MESSAGES over LANG", "", "LANG=en_US.UTF-8 LC_MESSAGES=he_IL.UTF-8", hebrew},
      {"a language the file lacks: English", "", "LANG=de_DE.UTF-8", english},
      {"the one asked for", "--lang heb ", "LANG=C", hebrew},
  };
  // Each case exports the one file under its own locale. Only the text right after a line feed is
  // checked.
  for (const auto& c : cases) {
    const ToolResult r = RunVarloTag("lyrics export " + c.args + ShellQuote(mp3), dir_, c.env);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    // LC_MESSAGES wins over LANG. A user language the file lacks (German) falls back to English.
    EXPECT_NE(r.out.find("\n" + c.firstLine), std::string::npos) << c.name << ": " << r.out;
  }
  const json j =
      json::parse(RunVarloTag("lyrics show --json " + ShellQuote(mp3), dir_, "LANG=C").out);
  EXPECT_EQ(j["language"], "eng");
  // The other timed lyrics are listed under "others": only the Hebrew SYLT. Neither the Spanish
  // plain frame nor the chords frame is listed.
  EXPECT_EQ(j["others"], (json{{{"language", "heb"}, {"description", ""}}}));
  const ToolResult missing = RunVarloTag("lyrics export --lang fr " + ShellQuote(mp3), dir_);
  EXPECT_EQ(missing.status, 1);
  // A language the file lacks fails with status 1. "fr" is named as "fre", and the timed languages
  // are listed in tag order.
  EXPECT_NE(missing.err.find("no timed lyrics in 'fre' (the file has: heb, eng)"),
            std::string::npos)
      << missing.err;
}

}  // namespace
