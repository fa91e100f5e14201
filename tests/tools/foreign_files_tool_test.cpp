// varlo-tag on files other programs made: WAVE and AIFF files with their tag
// in a chunk, multi-value frames, tag-only sidecars and version conversion.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/test_files.h"
#include "varlo_tag_runner.h"

namespace varlo::test {
namespace {

using json = nlohmann::json;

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

struct Sound {
  const char* kind;
};

class ContainerTags : public testing::TestWithParam<Sound> {};

TEST_P(ContainerTags, ReadEditStripAndRemoveKeepTheContainer) {
  TempDir dir;
  const std::string kind = GetParam().kind;
  const std::string path = dir.File(std::string("a.") + (kind == "wav" ? "wav" : "aif"));
  ASSERT_EQ(RunCommand(std::string(kPython) + " -W ignore -c " + ShellQuote(kMakeSound) + " " +
                       ShellQuote(path) + " " + kind + " 1"),
            0);
  const json made = run(kReadSound, path);
  ASSERT_FALSE(made.is_null());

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
  EXPECT_EQ(ReadFileBytes(path)[0], kind == "wav" ? 'R' : 'F');

  ASSERT_EQ(RunVarloTag("strip-pictures " + ShellQuote(path), dir).status, 0);
  json stripped = run(kReadSound, path);
  EXPECT_EQ(stripped["audio"], made["audio"]);
  EXPECT_TRUE(stripped["tags"]["APIC:"].is_null());
  EXPECT_EQ(stripped["tags"]["TPE1"], json::array({"A", "B"}));

  ASSERT_EQ(RunVarloTag("remove " + ShellQuote(path), dir).status, 0);
  json removed = run(kReadSound, path);
  EXPECT_EQ(removed["audio"], made["audio"]);
  EXPECT_EQ(removed["tags"], json::object());
}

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
  EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8));
  json edited = run(kReadSound, path);
  EXPECT_EQ(edited["audio"], made["audio"]);
  EXPECT_EQ(edited["tags"]["TIT2"], json::array({"Fresh"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContainerTags,
                         testing::Values(Sound{"wav"}, Sound{"aiff"}, Sound{"aifc"}),
                         [](const testing::TestParamInfo<Sound>& info) {
                           return std::string(info.param.kind);
                         });

TEST(ForeignFilesTool, EveryValueOfAMultiValueFrameIsShownAndKept) {
  TempDir dir;
  const std::string mp3 = dir.File("m.mp3");
  WriteFileBytes(mp3, Bytes(600, 0x55));
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT2, TCOM, TXXX\n"
                                  "t = ID3(); t.add(TIT2(encoding=1, text=['One', 'Two']))\n"
                                  "t.add(TCOM(encoding=3, text=['C', 'D', 'E']))\n"
                                  "t.add(TXXX(encoding=1, desc='Artists', text=['X', 'Y']))\n"
                                  "t.save(sys.argv[1])") +
                       " " + ShellQuote(mp3)),
            0);
  EXPECT_EQ(RunVarloTag("get --title " + ShellQuote(mp3), dir).out, "One; Two\n");
  json d = json::parse(RunVarloTag("dump " + ShellQuote(mp3), dir).out);
  json tit2, tcom, txxx;
  for (const json& f : d[0]["frames"]) (f["id"] == "TIT2" ? tit2 : f["id"] == "TXXX" ? txxx : tcom) = f;
  EXPECT_EQ(txxx["values"], json::array({"X", "Y"}));
  EXPECT_EQ(tit2["text"], "One");
  EXPECT_EQ(tit2["values"], json::array({"One", "Two"}));
  EXPECT_EQ(tcom["items"], json::array({"C", "D", "E"}));

  // An unchanged dump changes nothing; a changed value list is written.
  const Bytes before = ReadFileBytes(mp3);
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

TEST(ForeignFilesTool, RemoveEmptiesATagOnlySidecar) {
  TempDir dir;
  const std::string sidecar = dir.File("a.id3");
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT2\n"
                                  "t = ID3(); t.add(TIT2(text=['x'])); t.save(sys.argv[1])") +
                       " " + ShellQuote(sidecar)),
            0);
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
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c " +
                       ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT2, TYER, TDAT, TSIZ\n"
                                  "t = ID3(); t.add(TIT2(text=['T'])); t.add(TYER(text=['1999']))\n"
                                  "t.add(TDAT(text=['3112'])); t.add(TSIZ(text=['1234']))\n"
                                  "t.save(sys.argv[1], v2_version=3)") +
                       " " + ShellQuote(mp3)),
            0);
  const Bytes before = ReadFileBytes(mp3);
  ToolResult r = RunVarloTag("convert --to 2.4 --dry-run " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, mp3 + ": would convert version 2.3 to 2.4\n  translated: TDAT, TYER -> TDRC\n"
                         "  left out: TSIZ\n");
  EXPECT_EQ(ReadFileBytes(mp3), before);
  r = RunVarloTag("convert --to 2.4 " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  json m = MutagenFrames(mp3);
  EXPECT_EQ(m["version"], "2.4");
  EXPECT_EQ(m["TDRC"]["text"], json::array({"1999-12-31"}));
  EXPECT_EQ(m["TIT2"]["text"], json::array({"T"}));
  r = RunVarloTag("convert --to 2.4 " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.out, mp3 + ": already version 2.4; left as it is\n");
  EXPECT_EQ(RunVarloTag("convert --to 2.2 " + ShellQuote(mp3), dir).status, 2);
}

}  // namespace
}  // namespace varlo::test
