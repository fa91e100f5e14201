// varlo-tag on files other programs made: WAVE and AIFF files with their tag
// in a chunk, multi-value frames, iTunes and podcast frames, tags appended to
// the end of a file, tag-only files and version conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/test_files.h"
#include "tags/tag_bytes.h"
#include "varlo_tag_runner.h"

namespace varlo::test {
namespace {

using json = nlohmann::json;

// Runs a Python script with the path as its one argument and parses what it prints as JSON. A
// non-zero exit gives a null json, which callers test with is_null; output that is not JSON makes
// json::parse throw. "-W ignore" keeps Python's warnings quiet.
json run(const std::string& script, const std::string& path) {
  std::string out;
  if (RunCommand(std::string(kPython) + " -W ignore -c " + ShellQuote(script) + " " +
                     ShellQuote(path),
                 &out) != 0)
    return json();
  return json::parse(out);
}

// A short sound written by Python's own module, tagged by mutagen.
constexpr const char* kMakeSound = R"(
import sys, json, wave, aifc
path, kind, tagged = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
mod = wave if kind == "wav" else aifc
w = mod.open(path, "wb")
if kind == "aifc": w.aifc()
elif kind == "aiff": w.aiff()
w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(bytes((i * 7) & 0xFF for i in range(2002)))
w.close()
if tagged:
    from mutagen.wave import WAVE
    from mutagen.aiff import AIFF
    from mutagen.id3 import TIT2, TPE1, APIC, TXXX
    f = (WAVE if kind == "wav" else AIFF)(path); f.add_tags()
    f.tags.add(TIT2(encoding=3, text=["Old"])); f.tags.add(TPE1(encoding=3, text=["A", "B"]))
    f.tags.add(TXXX(encoding=3, desc="Kept", text=["as is"]))
    f.tags.add(APIC(encoding=0, mime="image/png", type=3, desc="", data=b"\x89PNG\r\n\x1a\n" + bytes(40)))
    f.save()
)";

// What Python's module and mutagen read.
constexpr const char* kReadSound = R"(
import sys, json, wave, aifc, hashlib, mutagen
path = sys.argv[1]
mod = wave if path.endswith(".wav") else aifc
r = mod.open(path, "rb")
audio = hashlib.sha1(r.readframes(r.getnframes())).hexdigest()
r.close()
f = mutagen.File(path)
tags = {}
if f is not None and f.tags is not None:
    for key, fr in f.tags.items():
        tags[key] = [str(x) for x in fr.text] if hasattr(fr, "text") else len(fr.data)
print(json.dumps({"audio": audio, "tags": tags}))
)";

// The kind is passed to kMakeSound as its second argument ("wav", "aiff" or "aifc") and also names
// each instantiated test.
struct Sound {
  const char* kind;
};

// Each TEST_P below runs once for each kind listed in INSTANTIATE_TEST_SUITE_P.
class ContainerTags : public testing::TestWithParam<Sound> {};

// A mutagen-tagged sound goes through set, strip-pictures and remove in turn. After each step, the
// sha1 of the sample frames must match the first reading, so the audio is kept byte for byte while
// the tags change as mutagen reads them.
TEST_P(ContainerTags, ReadEditStripAndRemoveKeepTheContainer) {
  TempDir dir;
  const std::string kind = GetParam().kind;
  // Only "wav" gets a .wav name; both AIFF kinds get .aif. kReadSound picks the wave module only
  // for names that end in ".wav", so this extension decides which module reads the file back.
  const std::string path = dir.File(std::string("a.") + (kind == "wav" ? "wav" : "aif"));
  // The trailing "1" makes kMakeSound add its four frames with mutagen.
  ASSERT_EQ(RunCommand(std::string(kPython) + " -W ignore -c " + ShellQuote(kMakeSound) + " " +
                       ShellQuote(path) + " " + kind + " 1"),
            0);
  const json made = run(kReadSound, path);
  ASSERT_FALSE(made.is_null());

  // dump prints a JSON array with one object per file, so [0] is this file. The four frames are
  // the TIT2, TPE1, TXXX and APIC that kMakeSound adds.
  json dump = json::parse(RunVarloTag("dump " + ShellQuote(path), dir).out)[0];
  EXPECT_EQ(dump["version"], "2.4");
  ASSERT_EQ(dump["frames"].size(), 4u);

  ASSERT_EQ(RunVarloTag("set --title New " + ShellQuote(path), dir).status, 0);
  json edited = run(kReadSound, path);
  ASSERT_FALSE(edited.is_null()) << "no longer a " << kind << " file";
  EXPECT_EQ(edited["audio"], made["audio"]);
  EXPECT_EQ(edited["tags"]["TIT2"], json::array({"New"}));
  EXPECT_EQ(edited["tags"]["TPE1"], json::array({"A", "B"}));
  EXPECT_EQ(edited["tags"]["TXXX:Kept"], json::array({"as is"}));
  // A WAVE file starts with "RIFF" and an AIFF file with "FORM". The container header must still
  // come first, with no tag put in front of it.
  EXPECT_EQ(ReadFileBytes(path)[0], kind == "wav" ? 'R' : 'F');

  ASSERT_EQ(RunVarloTag("strip-pictures " + ShellQuote(path), dir).status, 0);
  json stripped = run(kReadSound, path);
  EXPECT_EQ(stripped["audio"], made["audio"]);
  // mutagen keys APIC by "APIC:" followed by its description, which is empty here. A key that is
  // missing reads as null.
  EXPECT_TRUE(stripped["tags"]["APIC:"].is_null());
  EXPECT_EQ(stripped["tags"]["TPE1"], json::array({"A", "B"}));

  ASSERT_EQ(RunVarloTag("remove " + ShellQuote(path), dir).status, 0);
  json removed = run(kReadSound, path);
  EXPECT_EQ(removed["audio"], made["audio"]);
  // Once the tag is gone, mutagen finds no tags and kReadSound prints an empty object.
  EXPECT_EQ(removed["tags"], json::object());
}

// A container with no tag gets its tag as a new chunk after the existing data. Only the
// container's size field may differ.
TEST_P(ContainerTags, AFileWithoutATagGetsAChunkAtTheEnd) {
  TempDir dir;
  const std::string kind = GetParam().kind;
  const std::string path = dir.File(std::string("b.") + (kind == "wav" ? "wav" : "aif"));
  ASSERT_EQ(RunCommand(std::string(kPython) + " -W ignore -c " + ShellQuote(kMakeSound) + " " +
                       ShellQuote(path) + " " + kind + " 0"),
            0);
  const Bytes before = ReadFileBytes(path);
  const json made = run(kReadSound, path);
  ASSERT_EQ(RunVarloTag("set --title Fresh " + ShellQuote(path), dir).status, 0);
  const Bytes after = ReadFileBytes(path);
  // Everything but the container size stays, the chunk follows.
  ASSERT_GT(after.size(), before.size());
  // Both containers start with a four-byte id and a four-byte size. Skipping those 8 bytes, the
  // old file must be a prefix of the new one, so the chunk can only have been added after it. The
  // ASSERT_GT above keeps std::equal from reading past the end of after.
  EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8));
  json edited = run(kReadSound, path);
  EXPECT_EQ(edited["audio"], made["audio"]);
  EXPECT_EQ(edited["tags"]["TIT2"], json::array({"Fresh"}));
}

// The kind becomes the test name's suffix, as in
// ContainerTags.AFileWithoutATagGetsAChunkAtTheEnd/aifc.
INSTANTIATE_TEST_SUITE_P(Kinds, ContainerTags,
                         testing::Values(Sound{"wav"}, Sound{"aiff"}, Sound{"aifc"}),
                         [](const testing::TestParamInfo<Sound>& info) {
                           return std::string(info.param.kind);
                         });

// One frame of each kind holds several values: a text frame, TCOM and a TXXX. They are written in
// UTF-16 (encoding 1) and UTF-8 (encoding 3).
TEST(ForeignFilesTool, EveryValueOfAMultiValueFrameIsShownAndKept) {
  TempDir dir;
  const std::string mp3 = dir.File("m.mp3");
  // 600 bytes of 0x55 make up the file's body; ID3.save then puts the tag in front of it.
  WriteFileBytes(mp3, Bytes(600, 0x55));
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT2, TCOM, TXXX\n"
                                  "t = ID3(); t.add(TIT2(encoding=1, text=['One', 'Two']))\n"
                                  "t.add(TCOM(encoding=3, text=['C', 'D', 'E']))\n"
                                  "t.add(TXXX(encoding=1, desc='Artists', text=['X', 'Y']))\n"
                                  "t.save(sys.argv[1])") +
                       " " + ShellQuote(mp3)),
            0);
  // get joins the values of a multi-value frame with "; ".
  EXPECT_EQ(RunVarloTag("get --title " + ShellQuote(mp3), dir).out, "One; Two\n");
  json d = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir).out);
  json tit2, tcom, txxx;
  // Sorts the frames by id. Any id other than TIT2 and TXXX lands in tcom, so this relies on the
  // tag holding just these three frames.
  for (const json& f : d[0]["frames"]) (f["id"] == "TIT2" ? tit2 : f["id"] == "TXXX" ? txxx : tcom) = f;
  EXPECT_EQ(txxx["values"], json::array({"X", "Y"}));
  // For TIT2, dump gives the first value alone as text and the full list as values.
  EXPECT_EQ(tit2["text"], "One");
  EXPECT_EQ(tit2["values"], json::array({"One", "Two"}));
  EXPECT_EQ(tcom["items"], json::array({"C", "D", "E"}));

  // An unchanged dump changes nothing; a changed value list is written.
  const Bytes before = ReadFileBytes(mp3);
  // Applying the dump unchanged must leave the file byte for byte as it was.
  WriteFileBytes(dir.File("d.json"), BytesOf(d.dump()));
  ASSERT_EQ(RunVarloTag("apply " + ShellQuote(dir.File("d.json")), dir).status, 0);
  EXPECT_EQ(ReadFileBytes(mp3), before);
  for (json& f : d[0]["frames"])
    if (f["id"] == "TIT2") f["values"] = json::array({"One", "Three"});
  WriteFileBytes(dir.File("d.json"), BytesOf(d.dump()));
  ASSERT_EQ(RunVarloTag("apply " + ShellQuote(dir.File("d.json")), dir).status, 0);
  EXPECT_EQ(MutagenFrames(mp3)["TIT2"]["text"], json::array({"One", "Three"}));
  EXPECT_EQ(MutagenFrames(mp3)["TCOM"]["text"], json::array({"C", "D", "E"}));
  EXPECT_EQ(MutagenFrames(mp3)["TXXX:Artists"]["text"], json::array({"X", "Y"}));
}

// The file is nothing but an ID3v2 tag. remove must leave it existing but empty, and write nothing
// to standard error.
TEST(ForeignFilesTool, RemoveEmptiesATagOnlySidecar) {
  TempDir dir;
  const std::string sidecar = dir.File("a.id3");
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT2\n"
                                  "t = ID3(); t.add(TIT2(text=['x'])); t.save(sys.argv[1])") +
                       " " + ShellQuote(sidecar)),
            0);
  // Makes sure mutagen wrote something, so that the empty file later can only be the result of
  // remove.
  ASSERT_FALSE(ReadFileBytes(sidecar).empty());
  const ToolResult r = RunVarloTag("remove " + ShellQuote(sidecar), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ReadFileBytes(sidecar).empty());
}

TEST(ForeignFilesTool, ConvertSaysWhatIsTranslatedAndLeftOut) {
  TempDir dir;
  const std::string mp3 = dir.File("c.mp3");
  WriteFileBytes(mp3, Bytes(600, 0x55));
  // v2_version=3 makes mutagen write a version 2.3 tag, the version that has TYER, TDAT and TSIZ.
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT2, TYER, TDAT, TSIZ\n"
                                  "t = ID3(); t.add(TIT2(text=['T'])); t.add(TYER(text=['1999']))\n"
                                  "t.add(TDAT(text=['3112'])); t.add(TSIZ(text=['1234']))\n"
                                  "t.save(sys.argv[1], v2_version=3)") +
                       " " + ShellQuote(mp3)),
            0);
  const Bytes before = ReadFileBytes(mp3);
  // A dry run reports what would happen and leaves the file untouched, as the byte check below
  // shows.
  ToolResult r = RunVarloTag("convert --to 2.4 --dry-run " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // TDAT holds day and month as DDMM. TYER 1999 with TDAT 3112 therefore merges into a single TDRC
  // of 1999-12-31, which is checked after the real convert. TSIZ has no version 2.4 counterpart
  // and is only reported as left out.
  EXPECT_EQ(r.out, mp3 + ": would convert version 2.3 to 2.4\n  translated: TDAT, TYER -> TDRC\n"
                         "  left out: TSIZ\n");
  EXPECT_EQ(ReadFileBytes(mp3), before);
  r = RunVarloTag("convert --to 2.4 " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  json m = MutagenFrames(mp3);
  EXPECT_EQ(m["version"], "2.4");
  EXPECT_EQ(m["TDRC"]["text"], json::array({"1999-12-31"}));
  EXPECT_EQ(m["TIT2"]["text"], json::array({"T"}));
  // Converting a tag that is already at the target version says so and exits 0.
  r = RunVarloTag("convert --to 2.4 " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.out, mp3 + ": already version 2.4; left as it is\n");
  // A request for 2.2 ends with status 2, the same status that a malformed --frame option gets at
  // the end of SetWritesAnyTextOrLinkFrame.
  EXPECT_EQ(RunVarloTag("convert --to 2.2 " + ShellQuote(mp3), dir).status, 2);
}

// Each frame as mutagen prints it ("TCMP=1"), by its key.
constexpr const char* kPrintFrames = R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print(json.dumps({k: f.pprint() for k, f in t.items()}))
)";

// The frames of dump's first file by id, without the id.
json DumpedFrames(const std::string& path, const TempDir& dir) {
  // Keyed by id, a frame's object compares whole against Text() or Url(). If two frames share an
  // id, the later one replaces the earlier.
  json byId = json::object();
  const json d = json::parse(RunVarloTag("dump " + ShellQuote(path), dir).out);
  // f is a copy, so erasing its id leaves d untouched.
  for (json f : d[0]["frames"]) {
    const std::string id = f["id"];
    f.erase("id");
    byId[id] = f;
  }
  return byId;
}

// These build the objects dump gives for a text frame and for a link frame, so the tests can
// compare whole frames.
json Text(const std::string& text) { return {{"class", "text"}, {"text", text}}; }
json Url(const std::string& url) { return {{"class", "url"}, {"url", url}}; }

// A case uses make when it is set. An empty make means the crafted bytes are written instead.
struct ITunesCase {
  const char* name;
  std::string make;  // shell command; % is the file
  Bytes crafted;     // or the tag's bytes, put before the audio
  json frames;
};

// iTunes and podcast frames, as written by mid3v2, eyeD3, mutagen at version 2.3, and as
// hand-built version 2.2 bytes, must each dump as their class and value. The dump must then
// survive an unchanged apply byte for byte and an edited apply frame by frame.
TEST(ForeignFilesTool, ITunesAndPodcastFramesReadAsWhatTheyHold) {
  // eyeD3's apple frame classes are stored straight into the frame set and saved at version 2.4.
  // The trailing % is replaced by the file's path later.
  const std::string eyeD3 = std::string(kPython) + " -c " + ShellQuote(R"(
import sys
from eyed3.id3 import Tag, ID3_V2_4, apple
t = Tag()
for f in [apple.PCST(), apple.WFED(url="http://f.example/feed"), apple.TDES(text="Desc"),
          apple.TGID(text="id1"), apple.GRP1(text="Live")]:
    t.frame_set[f.id] = f
t.save(sys.argv[1], version=ID3_V2_4)
)") + " %";
  // mutagen writes the same podcast and feed frames plus TCMP, at version 2.3. PCST(value=0) is
  // expected to dump as a flag with value 0.
  const std::string mutagen23 =
      std::string(kPython) + " -c " +
      ShellQuote(
          "import sys\nfrom mutagen.id3 import ID3, PCST, WFED, TCMP\nt = ID3()\n"
          "t.add(PCST(value=0)); t.add(WFED(url='http://f.example/feed'))\n"
          "t.add(TCMP(text=['1'])); t.save(sys.argv[1], v2_version=3)") +
      " %";
  // The iTunes22 case builds a version 2.2 tag with three-letter ids. dump must keep those ids as
  // they are.
  const ITunesCase cases[] = {
      {"mid3v2",
       "mid3v2 --TCMP 1 --GRP1 Live --MVNM Allegro --MVIN 1/3 --TGID id1 --TDES Desc "
       "--WFED http://f.example/feed --TSO2 Various --TSOC Writer %",
       {},
       {{"TCMP", Text("1")},
        {"GRP1", Text("Live")},
        {"MVNM", Text("Allegro")},
        {"MVIN", Text("1/3")},
        {"TGID", Text("id1")},
        {"TDES", Text("Desc")},
        {"WFED", Url("http://f.example/feed")},
        {"TSO2", Text("Various")},
        {"TSOC", Text("Writer")}}},
      // eyeD3 writes the feed as iTunes does, as text after an encoding byte.
      {"eyeD3",
       eyeD3,
       {},
       {{"PCST", {{"class", "flag"}, {"value", 0}}},
        {"WFED", Url("http://f.example/feed")},
        {"TDES", Text("Desc")},
        {"TGID", Text("id1")},
        {"GRP1", Text("Live")}}},
      {"mutagen23",
       mutagen23,
       {},
       {{"PCST", {{"class", "flag"}, {"value", 0}}},
        {"WFED", Url("http://f.example/feed")},
        {"TCMP", Text("1")}}},
      {"iTunes22",
       "",
       Tag(2, Concat({Frame(2, "TCP", Latin1Text("1")), Frame(2, "GP1", Latin1Text("Live")),
                      Frame(2, "MVN", Latin1Text("Allegro")), Frame(2, "MVI", Latin1Text("2/4")),
                      Frame(2, "TST", Latin1Text("Song, The"))})),
       {{"TCP", Text("1")},
        {"GP1", Text("Live")},
        {"MVN", Text("Allegro")},
        {"MVI", Text("2/4")},
        {"TST", Text("Song, The")}}},
  };
  // Each case gets its own folder, so files from one case never reach the next.
  for (const ITunesCase& c : cases) {
    TempDir dir;
    const std::string mp3 = dir.File("p.mp3");
    // The crafted tag bytes are put in front of 2000 bytes of FakeAudio.
    if (c.make.empty()) {
      WriteFileBytes(mp3, Concat({c.crafted, FakeAudio(2000)}));
    } else {
      // rfind(prefix, 0) == 0 tests whether make starts with "mid3v2". That case is skipped when
      // mid3v2 is not on the PATH, and the other cases still run.
      if (c.make.rfind("mid3v2", 0) == 0 && RunCommand("command -v mid3v2 >/dev/null") != 0)
        continue;
      // MakeMp3 supplies the audio, and the case's program then adds its tag.
      ASSERT_TRUE(MakeMp3(mp3));
      std::string command = c.make;
      // Only the first % is replaced by the quoted path.
      command.replace(command.find('%'), 1, ShellQuote(mp3));
      ASSERT_EQ(RunCommand(command + " >/dev/null"), 0) << c.name;
    }
    const json frames = DumpedFrames(mp3, dir);
    // value(id, json()) gives null for an id that is missing, so a lost frame fails the comparison
    // rather than throwing. Frames that the case does not list are not checked.
    for (const auto& [id, expected] : c.frames.items())
      EXPECT_EQ(frames.value(id, json()), expected) << c.name << " " << id;

    // A dump applied again changes nothing; an edit of each changes it alone.
    const Bytes before = ReadFileBytes(mp3);
    json d = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir).out);
    WriteFileBytes(dir.File("d.json"), BytesOf(d.dump()));
    ASSERT_EQ(RunVarloTag("apply " + ShellQuote(dir.File("d.json")), dir).status, 0) << c.name;
    EXPECT_EQ(ReadFileBytes(mp3), before) << c.name;
    // Every text gets a "new " prefix and every link the same new feed. Frames of any other class,
    // such as flags, keep their values.
    for (json& f : d[0]["frames"]) {
      if (f["class"] == "text") f["text"] = "new " + f["text"].get<std::string>();
      if (f["class"] == "url") f["url"] = "http://new.example/feed";
    }
    WriteFileBytes(dir.File("d.json"), BytesOf(d.dump()));
    const ToolResult r = RunVarloTag("apply " + ShellQuote(dir.File("d.json")), dir);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    const json after = DumpedFrames(mp3, dir);
    // Each listed frame must show exactly its own edit and nothing more.
    for (const auto& [id, expected] : c.frames.items()) {
      json edited = expected;
      if (edited["class"] == "text") edited["text"] = "new " + edited["text"].get<std::string>();
      if (edited["class"] == "url") edited["url"] = "http://new.example/feed";
      EXPECT_EQ(after.value(id, json()), edited) << c.name << " " << id;
    }
  }
}

// set --frame writes frames by raw id, clears them with an empty value, and refuses ids or values
// that the frame or the tag's version cannot take, leaving the file unchanged.
TEST(ForeignFilesTool, SetWritesAnyTextOrLinkFrame) {
  TempDir dir;
  const std::string mp3 = dir.File("s.mp3");
  if (!MakeMp3(mp3)) GTEST_SKIP() << "lame is missing";
  ToolResult r = RunVarloTag(
      "set --frame TCMP=1 --frame GRP1=Live --frame MVIN=2/4 "
      "--frame TSOP='Band, The' --frame PCST=1 "
      "--frame WFED=http://f.example/feed " +
          ShellQuote(mp3),
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const json m = run(kPrintFrames, mp3);
  EXPECT_EQ(m["TCMP"], "TCMP=1");
  EXPECT_EQ(m["GRP1"], "GRP1=Live");
  EXPECT_EQ(m["MVIN"], "MVIN=2/4");
  EXPECT_EQ(m["TSOP"], "TSOP=Band, The");
  EXPECT_EQ(m["PCST"], "PCST=0") << "iTunes marks a podcast with four zero bytes";
  // The feed is written as iTunes writes it: an encoding byte, then the link.
  EXPECT_EQ(DumpedFrames(mp3, dir)["WFED"], Url("http://f.example/feed"));
  const Bytes b = ReadFileBytes(mp3);
  const Bytes feed = Concat({BytesOf("WFED"), SyncSafe4(22), Bytes{0, 0, 0}, BytesOf("http")});
  EXPECT_NE(std::search(b.begin(), b.end(), feed.begin(), feed.end()), b.end());

  // An empty value after "=" removes the frame.
  r = RunVarloTag("set --frame TCMP= --frame PCST= " + ShellQuote(mp3), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(run(kPrintFrames, mp3).contains("TCMP"));
  EXPECT_FALSE(run(kPrintFrames, mp3).contains("PCST"));

  // Each refused option must exit 1 with exactly its message and leave every byte of the file as
  // it was.
  const Bytes before = ReadFileBytes(mp3);
  const struct {
    const char* option;
    const char* reason;
  } refused[] = {
      {"--frame XYZW=1", "no frame has the id \"XYZW\""},
      {"--frame APIC=x", "APIC holds more than a text; change it with apply"},
      {"--frame PCST=yes", "PCST takes 1 (a podcast), or nothing to remove it"},
      {"--frame TDRC=someday", "TDRC cannot hold \"someday\""},
      {"--frame TYER=1999", "a version 2.4 tag cannot hold TYER"},
  };
  for (const auto& c : refused) {
    r = RunVarloTag(std::string("set ") + c.option + " " + ShellQuote(mp3), dir);
    EXPECT_EQ(r.status, 1) << c.option;
    EXPECT_EQ(r.err, "varlo-tag: " + mp3 + ": " + c.reason + "\n") << c.option;
    EXPECT_EQ(ReadFileBytes(mp3), before) << c.option;
  }
  // Without an "=", the option itself is malformed, which gives status 2 rather than the 1 of a
  // refused value.
  EXPECT_EQ(RunVarloTag("set --frame TCMP " + ShellQuote(mp3), dir).status, 2);
}

// A version 2.4 tag that some encoders append after the audio, with a footer,
// before or without an ID3v1 tag.
TEST(ForeignFilesTool, ATagAtTheEndIsReadMovedToTheStartAndRemoved) {
  // The APIC body is encoding 0, the MIME type, its terminating 0, picture type 3, the empty
  // description's terminating 0, and then 64 bytes of picture data.
  const Bytes tag = TagWithFooter(Concat(
      {Frame(4, "TIT2", Latin1Text("Song")), Frame(4, "TPE1", Latin1Text("Band")),
       Frame(4, "APIC", Concat({Bytes{0}, BytesOf("image/png"), Bytes{0, 3, 0}, Bytes(64, 7)}))}));
  // The appended tag is tried both followed by an ID3v1 block and with nothing after it.
  for (const bool withID3v1 : {true, false}) {
    TempDir dir;
    const std::string mp3 = dir.File("e.mp3");
    if (!MakeMp3(mp3)) GTEST_SKIP() << "lame is missing";
    const Bytes audio = ReadFileBytes(mp3);
    // An ID3v1 block is the last 128 bytes of a file, so it goes after the appended tag.
    const Bytes v1 = withID3v1 ? ID3v1Block("v1 title") : Bytes();
    const Bytes file = Concat({audio, tag, v1});
    const std::string name = withID3v1 ? "with ID3v1" : "without ID3v1";

    WriteFileBytes(mp3, file);
    const json d = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir).out)[0];
    EXPECT_EQ(d["version"], "2.4") << name;
    // tag_size equals the whole of tag, so it counts the header, the frames and the footer.
    EXPECT_EQ(d["tag_size"], tag.size()) << name;
    EXPECT_EQ(d["tag_at_end"], true) << name;
    EXPECT_EQ(d["has_id3v1"], withID3v1) << name;
    EXPECT_EQ(d["frames"].size(), 3u) << name;

    // An edit writes one tag, at the start, with every frame; the end loses it.
    ToolResult r = RunVarloTag("set --title New " + ShellQuote(mp3), dir);
    ASSERT_EQ(r.status, 0) << name << r.err;
    const json m = run(kPrintFrames, mp3);
    EXPECT_EQ(m["TIT2"], "TIT2=New") << name;
    EXPECT_EQ(m["TPE1"], "TPE1=Band") << name;
    EXPECT_TRUE(m.contains("APIC:")) << name;
    const Bytes edited = ReadFileBytes(mp3);
    ASSERT_GT(edited.size(), audio.size() + v1.size());
    // area is everything in front of the audio, which is the new tag at the start. The rest must
    // be exactly the audio followed by v1, which shows the appended tag has gone from the end.
    const std::size_t area = edited.size() - audio.size() - v1.size();
    EXPECT_EQ(Bytes(edited.begin() + static_cast<long>(area), edited.end()), Concat({audio, v1}))
        << name;
    const json again = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir).out)[0];
    EXPECT_EQ(again["tag_size"], area) << name;
    // For a tag at the start, dump leaves tag_at_end out altogether rather than setting it to
    // false.
    EXPECT_FALSE(again.contains("tag_at_end")) << name;

    // remove takes it, with the ID3v1 tag, and leaves the audio.
    WriteFileBytes(mp3, file);
    r = RunVarloTag("remove " + ShellQuote(mp3), dir);
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(r.err, "") << name;
    // remove drops both the appended tag and the ID3v1 block, leaving just the audio.
    EXPECT_EQ(ReadFileBytes(mp3), audio) << name;

    // strip-pictures writes the rest of it at the start, as it does any tag.
    WriteFileBytes(mp3, file);
    r = RunVarloTag("strip-pictures " + ShellQuote(mp3), dir);
    EXPECT_EQ(r.status, 0) << name << r.err;
    const json stripped = run(kPrintFrames, mp3);
    EXPECT_EQ(stripped["TIT2"], "TIT2=Song") << name;
    EXPECT_FALSE(stripped.contains("APIC:")) << name;
    const Bytes after = ReadFileBytes(mp3);
    // The file must end with the audio, so in both layouts nothing, not even the ID3v1 block,
    // follows it.
    EXPECT_TRUE(after.size() > audio.size() &&
                Bytes(after.end() - static_cast<long>(audio.size()), after.end()) == audio)
        << name;
  }
}

// A file that holds nothing but an ID3v1 tag, as id3v2 --id3v1-only makes
// one of an empty file, is left empty, as mutagen leaves it.
TEST(ForeignFilesTool, RemoveEmptiesAFileThatIsOnlyAnID3v1Tag) {
  TempDir dir;
  // The same 128 bytes go to both files: this tool removes the tag from one, and
  // mutagen.id3.delete removes it from the other.
  const std::string ours = dir.File("v1.mp3"), theirs = dir.File("v1-mutagen.mp3");
  WriteFileBytes(ours, {});
  // Skips the test when the id3v2 program is not installed.
  if (RunCommand("id3v2 --id3v1-only -t Title -a Band " + ShellQuote(ours) + " >/dev/null") != 0)
    GTEST_SKIP() << "id3v2 is missing";
  // An ID3v1 block is exactly 128 bytes, so the file holds nothing but the tag.
  ASSERT_EQ(ReadFileBytes(ours).size(), 128u);
  WriteFileBytes(theirs, ReadFileBytes(ours));
  const ToolResult r = RunVarloTag("remove " + ShellQuote(ours), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys, mutagen.id3\nmutagen.id3.delete(sys.argv[1])") +
                       " " + ShellQuote(theirs)),
            0);
  EXPECT_EQ(ReadFileBytes(ours), Bytes());
  EXPECT_EQ(ReadFileBytes(theirs), Bytes());
}

}  // namespace
}  // namespace varlo::test
