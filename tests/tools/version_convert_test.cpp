// varlo-tag convert on tags made the way taggers make them: what every frame
// becomes in the other version, set beside what mutagen makes of the same tag.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "support/test_files.h"
#include "tags/tag_bytes.h"
#include "varlo_tag_runner.h"

namespace varlo::test {
namespace {

using json = nlohmann::json;

// Every frame as mutagen reads it, without converting anything: its key
// (TIT2, TXXX:desc, COMM:desc:eng ...) and its fields but the encoding, a
// field alone as its bare value. mutagen shows a timestamp with a space
// where the file has a T.
constexpr const char* kReadFrames = R"(
import sys, json
from mutagen.id3 import ID3
def plain(v):
    if isinstance(v, bytes): return v.hex()
    if isinstance(v, (list, tuple)): return [plain(x) for x in v]
    if isinstance(v, (bool, int, str)): return v
    return str(v)
t = ID3(sys.argv[1], translate=False)
out = {"version": "2.%d" % t.version[1]}
for key, f in sorted(t.items()):
    specs = list(f._framespec) + list(getattr(f, "_optionalspec", []))
    fields = {s.name: plain(getattr(f, s.name)) for s in specs
              if s.name != "encoding" and hasattr(f, s.name)}
    out[key] = next(iter(fields.values())) if len(fields) == 1 else fields
print(json.dumps(out))
)";

// mutagen's own conversion: the tag read without translation, brought to the
// version and saved in it.
constexpr const char* kMutagenConvert = R"(
import sys
from mutagen.id3 import ID3
src, dst, version = sys.argv[1], sys.argv[2], int(sys.argv[3])
t = ID3(src, translate=False)
t.update_to_v23() if version == 3 else t.update_to_v24()
t.save(dst, v2_version=version)
)";

json ReadFrames(const std::string& path) {
  std::string out;
  if (RunCommand(std::string(kPython) + " -W ignore -c " + ShellQuote(kReadFrames) + " " +
                     ShellQuote(path),
                 &out) != 0)
    return json();
  return json::parse(out);
}

// Makes a fixture at the path: "" when made, else why not.
using Maker = std::function<std::string(const std::string&)>;
const std::string kToolMissing = "a tool that makes it is missing";

// A tag made by mutagen: Python lines that add frames to t, saved in the version.
Maker Mutagen(const std::string& frames, int version) {
  return [=](const std::string& path) -> std::string {
    WriteFileBytes(path, FakeAudio(2000));
    const std::string script =
        "import sys\nfrom mutagen.id3 import ID3, Frames\nglobals().update(Frames)\nt = ID3()\n" +
        frames + "\nt.save(sys.argv[1], v2_version=" + std::to_string(version) + ")\n";
    return RunCommand(std::string(kPython) + " -c " + ShellQuote(script) + " " +
                      ShellQuote(path)) == 0
               ? ""
               : "mutagen failed";
  };
}

// A tag made by a command-line tagger on a real MP3; % stands for the file.
Maker Tagger(const std::string& command) {
  return [=](const std::string& path) -> std::string {
    const std::string tool = command.substr(0, command.find(' '));
    if (RunCommand("command -v " + tool + " >/dev/null 2>&1") != 0 || !MakeMp3(path))
      return kToolMissing;
    std::string c = command;
    c.replace(c.find('%'), 1, ShellQuote(path));
    return RunCommand(c + " >/dev/null 2>&1") == 0 ? "" : tool + " failed";
  };
}

Maker Crafted(const Bytes& tag) {
  return [=](const std::string& path) -> std::string {
    WriteFileBytes(path, Concat({tag, FakeAudio(2000)}));
    return "";
  };
}

Bytes Utf16Text(const std::u16string& text) {
  Bytes b{1, 0xFF, 0xFE};
  for (char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

// Shaped as iTunes writes a version 2.2 tag: its sort orders, compilation
// flag and grouping under three-letter identifiers, a JPG cover, and an
// identifier no version knows.
Bytes ITunes22() {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4};
  return Tag(
      2,
      Concat({Frame(2, "TT2", Utf16Text(u"Song")), Frame(2, "TP1", Latin1Text("Band")),
              Frame(2, "TAL", Latin1Text("Album")), Frame(2, "TYE", Latin1Text("2004")),
              Frame(2, "TCP", Latin1Text("1")), Frame(2, "TST", Latin1Text("Song, The")),
              Frame(2, "TSA", Latin1Text("Album, The")), Frame(2, "TSP", Latin1Text("Band, The")),
              Frame(2, "TS2", Latin1Text("Various")), Frame(2, "TSC", Latin1Text("Writer")),
              Frame(2, "GP1", Latin1Text("Live")),
              Frame(2, "COM",
                    Concat({Bytes{0}, BytesOf("eng"), BytesOf("iTunNORM"), Bytes{0},
                            BytesOf(" 0000020C 0000021E")})),
              Frame(2, "PIC", Concat({Bytes{0}, BytesOf("JPG"), Bytes{3, 0}, jpeg})),
              Frame(2, "ZZZ", Latin1Text("unknown"))}),
      64);
}

// What the iTunes tag above holds in 2.3 or 2.4, its year in yearID.
json ITunesFrames(const char* yearID) {
  return {
      {"TIT2", {"Song"}},
      {"TPE1", {"Band"}},
      {"TALB", {"Album"}},
      {yearID, {"2004"}},
      {"TCMP", {"1"}},
      {"TSOT", {"Song, The"}},
      {"TSOA", {"Album, The"}},
      {"TSOP", {"Band, The"}},
      {"TSO2", {"Various"}},
      {"TSOC", {"Writer"}},
      {"GRP1", {"Live"}},
      {"COMM:iTunNORM:eng",
       {{"desc", "iTunNORM"}, {"lang", "eng"}, {"text", {" 0000020C 0000021E"}}}},
      {"APIC:", {{"data", "ffd8ffe001020304"}, {"desc", ""}, {"mime", "image/jpeg"}, {"type", 3}}}};
}

// Shaped as TagLib writes several artists in a version 2.3 tag: each value
// after a null.
Bytes TagLib23() {
  return Tag(3,
             Concat({Frame(3, "TIT2", Latin1Text("Song")),
                     Frame(3, "TPE1", Concat({Latin1Text("A"), Bytes{0}, BytesOf("B")})),
                     Frame(3, "TCOM", Concat({Latin1Text("C"), Bytes{0}, BytesOf("D")}))}),
             64);
}

struct ConvertCase {
  const char* name;
  Maker make;
  int to;
  json expected;        // every frame after the conversion, as ReadFrames gives it
  std::string leftOut;  // the "left out" line, or empty
  // Where mutagen's own conversion differs, and why ours is right.
  std::map<std::string, std::string> unlikeMutagen;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

const ConvertCase kCases[] = {
    // A date is carried as far as it goes, no further.
    {"YearOfTDRC",
     Mutagen("t.add(TIT2(text=['T'])); t.add(TDRC(text=['2020']))", 4),
     3,
     {{"TIT2", {"T"}}, {"TYER", {"2020"}}},
     "",
     {}},
    {"DayOfTDRC",
     Mutagen("t.add(TDRC(text=['2020-05-17']))", 4),
     3,
     {{"TYER", {"2020"}}, {"TDAT", {"1705"}}},
     "",
     {}},
    {"MinuteOfTDRC",
     Mutagen("t.add(TDRC(text=['2020-05-17T18:00'])); t.add(TDOR(text=['1987-02']))", 4),
     3,
     {{"TYER", {"2020"}}, {"TDAT", {"1705"}}, {"TIME", {"1800"}}, {"TORY", {"1987"}}},
     "",
     // mutagen writes TIME only when neither the hour nor the minute is 0.
     {{"TIME", "mutagen drops a time of 18:00 (it asks hour and minute to be other than 0)"}}},
    {"YearOfTYERById3v2",
     Tagger("id3v2 -t Title -y 1999 %"),
     4,
     {{"TIT2", {"Title"}}, {"TDRC", {"1999"}}},
     "",
     {}},
    {"DateOfEyeD3",
     Tagger(
         "eyeD3 -Q --no-color --no-config --to-v2.3 -a Band --recording-date 1999-05-17T18:30 %"),
     4,
     {{"TPE1", {"Band"}}, {"TDRC", {"1999-05-17 18:30:00"}}},
     "",
     {}},
    {"DayWithoutAYear",
     Mutagen("t.add(TDAT(text=['1705'])); t.add(TIME(text=['1830'])); "
             "t.add(TORY(text=['1987']))",
             3),
     4,
     {{"TDOR", {"1987"}}},
     "TDAT, TIME",
     {}},
    {"DayThatIsNoDay",
     Mutagen("t.add(TYER(text=['2020'])); t.add(TDAT(text=['3201']))", 3),
     4,
     {{"TDRC", {"2020"}}},
     "TDAT",
     {{"TDRC",
       "mutagen takes any four digits for the day and writes 2020-01-32, which no "
       "reader takes for a date; the year alone is what the tag holds"}}},
    {"VolumeAdjustmentStays",
     Crafted(Tag(3, Concat({Frame(3, "RVAD", Bytes{3, 16, 0, 1, 0, 1, 0, 0, 0, 0}),
                            Frame(3, "TSIZ", Latin1Text("1234"))}))),
     4,
     {{"RVAD", {1, 1, 0, 0}}},
     "TSIZ",
     {{"RVAD",
       "2.4 replaced RVAD with RVA2 but players still read it there; the frame is kept "
       "byte for byte, as a commit never drops a frame it read unasked, where mutagen "
       "deletes it"}}},
    // People lists meet in one IPLS.
    {"PeopleLists",
     Mutagen("t.add(TIPL(people=[['producer', 'P'], ['engineer', 'E']])); "
             "t.add(TMCL(people=[['guitar', 'G']]))",
             4),
     3,
     {{"IPLS", json::array({json::array({"producer", "P"}), json::array({"engineer", "E"}),
                            json::array({"guitar", "G"})})}},
     "",
     {}},
    {"PeopleListTo24",
     Mutagen("t.add(IPLS(people=[['producer', 'P']]))", 3),
     4,
     {{"TIPL", json::array({json::array({"producer", "P"})})}},
     "",
     {}},
    // Several values stay several in 2.4 and are joined in 2.3.
    {"ValuesOfTagLib",
     Crafted(TagLib23()),
     4,
     {{"TIT2", {"Song"}}, {"TPE1", {"A", "B"}}, {"TCOM", {"C", "D"}}},
     "",
     {}},
    {"ValuesJoined",
     Mutagen("t.add(TPE1(text=['A', 'B'])); t.add(TALB(text=['X', 'Y'])); "
             "t.add(TXXX(desc='k', text=['1', '2'])); t.add(TCON(text=['Rock', 'Pop']))",
             4),
     3,
     {{"TPE1", {"A/B"}},
      {"TALB", {"X/Y"}},
      {"TXXX:k", {{"desc", "k"}, {"text", {"1/2"}}}},
      {"TCON", {"Rock", "Pop"}}},
     "",
     {{"TCON",
       "a genre list keeps a null after each genre in every version, as we and mutagen "
       "read it; mutagen joins it into one genre \"Rock/Pop\""}}},
    {"SlashStaysASlash",
     Mutagen("t.add(TPE1(text=['AC/DC']))", 3),
     4,
     {{"TPE1", {"AC/DC"}}},
     "",
     {}},
    // iTunes frames keep their meaning across the 2.2 boundary.
    {"ITunes22To23",
     Crafted(ITunes22()),
     3,
     ITunesFrames("TYER"),
     "ZZZ",
     {{"TSOT",
       "iTunes writes its sort orders in 2.2 and 2.3 tags alike; mutagen drops them as "
       "frames new in 2.4"},
      {"TSOA", "as TSOT"},
      {"TSOP", "as TSOT"}}},
    {"ITunes22To24", Crafted(ITunes22()), 4, ITunesFrames("TDRC"), "ZZZ", {}},
};

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, CarriesWhatTheTagHoldsAndNothingMore) {
  const ConvertCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("song.mp3"), theirs = dir.File("mutagen.mp3");
  const std::string made = c.make(path);
  if (made == kToolMissing) GTEST_SKIP() << made;
  ASSERT_EQ(made, "");
  const std::string to = "2." + std::to_string(c.to);
  const Bytes before = ReadFileBytes(path);
  const ToolResult r = RunVarloTag("convert --to " + to + " " + ShellQuote(path), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t left = r.out.find("  left out: ");
  EXPECT_EQ(left == std::string::npos ? "" : r.out.substr(left + 12, r.out.size() - left - 13),
            c.leftOut)
      << r.out;

  json expected = c.expected;
  expected["version"] = to;
  const json ours = ReadFrames(path);
  EXPECT_EQ(ours, expected) << r.out;

  // mutagen's conversion of the same tag, frame by frame.
  WriteFileBytes(theirs, before);
  ASSERT_EQ(RunCommand(std::string(kPython) + " -W ignore -c " + ShellQuote(kMutagenConvert) + " " +
                       ShellQuote(theirs) + " " + ShellQuote(theirs) + " " + std::to_string(c.to)),
            0);
  const json mutagens = ReadFrames(theirs);
  std::set<std::string> differing, explained;
  for (const auto& [key, value] : ours.items())
    if (!mutagens.contains(key) || mutagens[key] != value) differing.insert(key);
  for (const auto& [key, value] : mutagens.items())
    if (!ours.contains(key)) differing.insert(key);
  for (const auto& [key, why] : c.unlikeMutagen) explained.insert(key);
  EXPECT_EQ(differing, explained) << "ours: " << ours.dump() << "\nmutagen's: " << mutagens.dump();
}

INSTANTIATE_TEST_SUITE_P(Tags, ConvertTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                           return std::string(info.param.name);
                         });

// What the tool says names every frame that goes, translated or left out.
TEST(ConvertReport, NamesWhatIsTranslatedAndWhatIsLeftOut) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  ASSERT_EQ(Mutagen("t.add(TIPL(people=[['producer', 'P']])); t.add(TMCL(people=[['bass', 'B']]));"
                    " t.add(TDRC(text=['2020'])); t.add(TMOO(text=['calm']))",
                    4)(path),
            "");
  ToolResult r = RunVarloTag("convert --to 2.3 --dry-run " + ShellQuote(path), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  translated: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -> IPLS, TYER\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  left out: TMOO\n"), std::string::npos) << r.out;
  for (const char* id : {"TIPL", "TMCL", "TDRC"})
    EXPECT_EQ(r.out.find("left out: " + std::string(id)), std::string::npos) << r.out;

  ASSERT_EQ(Crafted(ITunes22())(path), "");
  r = RunVarloTag("convert --to 2.4 --dry-run " + ShellQuote(path), dir);
  EXPECT_EQ(r.out, path +
                       ": would convert version 2.2 to 2.4\n  translated: TYE -> TDRC\n"
                       "  left out: ZZZ\n");
}

}  // namespace
}  // namespace varlo::test
