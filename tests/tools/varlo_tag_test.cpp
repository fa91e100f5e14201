// The varlo-tag tool run as a user runs it, on files made by real tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/test_files.h"

using namespace varlo::test;
using nlohmann::json;

namespace {

struct Result {
  int status;
  std::string out, err;
};

// Under timeout(1), so that a hang fails the test (status 124) instead of stalling it.
Result Tool(const std::string& args, const TempDir& dir) {
  Result r;
  const std::string errFile = dir.File("stderr.txt");
  r.status = RunCommand(
      "timeout 120 " + std::string(VARLO_TAG_BIN) + " " + args + " 2>" + ShellQuote(errFile),
      &r.out);
  const Bytes e = ReadFileBytes(errFile);
  r.err.assign(e.begin(), e.end());
  return r;
}

const char* kTag = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, TCON, COMM, TXXX, WXXX, WOAR, POPM, PCNT, GEOB, IPLS
t = ID3()
t.add(TIT2(encoding=3, text=["\u05e9\u05dc\u05d5\u05dd"]))
t.add(TPE1(encoding=1, text=["A", "B"]))
t.add(TCON(encoding=0, text=["Rock"]))
t.add(COMM(encoding=0, lang="eng", desc="d", text=["c"]))
t.add(TXXX(encoding=1, desc="k", text=["v"]))
t.add(WXXX(encoding=0, desc="w", url="http://example.org/w"))
t.add(WOAR(url="http://example.org/a"))
t.add(POPM(email="me@example.org", rating=128, count=3))
t.add(PCNT(count=9))
t.add(GEOB(encoding=0, mime="text/plain", filename="f.txt", desc="obj", data=b"hello"))
t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="front", data=b"\xff\xd8\xff" + b"x" * 100))
t.save(sys.argv[1], v1=2, v2_version=int(sys.argv[2]))
)";

json FrameOf(const json& file, const std::string& id) {
  for (const auto& f : file["frames"])
    if (f["id"] == id) return f;
  return json();
}

}  // namespace

TEST(VarloTag, DumpDescribesEveryFrameClass) {
  TempDir dir;
  const std::string mp3 = dir.File("a.mp3"), plain = dir.File("b.mp3");
  if (!MakeMp3(mp3) || !MakeMp3(plain)) GTEST_SKIP() << "lame is missing";
  ASSERT_EQ(
      RunCommand(std::string(kPython) + " -c " + ShellQuote(kTag) + " " + ShellQuote(mp3) + " 3"),
      0);
  Result r = Tool("dump " + ShellQuote(mp3) + " " + ShellQuote(plain), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const json all = json::parse(r.out);
  ASSERT_EQ(all.size(), 2u);
  const json& a = all[0];
  EXPECT_EQ(a["file"], mp3);
  EXPECT_EQ(a["version"], "2.3");
  EXPECT_GT(a["tag_size"].get<int>(), 10);
  EXPECT_EQ(a["has_id3v1"], true);
  EXPECT_FALSE(a.contains("error"));
  EXPECT_EQ(
      FrameOf(a, "TIT2"),
      (json{{"id", "TIT2"}, {"class", "text"}, {"text", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}}));
  EXPECT_EQ(FrameOf(a, "TPE1")["items"], (json{"A", "B"}));
  EXPECT_EQ(FrameOf(a, "TPE1")["class"], "list");
  EXPECT_EQ(FrameOf(a, "COMM")["class"], "content");
  EXPECT_EQ(FrameOf(a, "COMM")["language"], "eng");
  EXPECT_EQ(FrameOf(a, "TXXX")["value"], "v");
  EXPECT_EQ(FrameOf(a, "WXXX")["url"], "http://example.org/w");
  EXPECT_EQ(FrameOf(a, "WOAR")["class"], "url");
  EXPECT_EQ(FrameOf(a, "POPM")["rating"], 128);
  EXPECT_EQ(FrameOf(a, "PCNT")["counter"], 9);
  EXPECT_EQ(FrameOf(a, "GEOB")["data_size"], 5);
  EXPECT_EQ(FrameOf(a, "APIC")["mime"], "image/jpeg");
  EXPECT_EQ(FrameOf(a, "APIC")["picture_type"], 3);
  EXPECT_EQ(FrameOf(a, "APIC")["data_size"], 103);
  EXPECT_EQ(all[1]["version"], nullptr);
  EXPECT_EQ(all[1]["tag_size"], 0);
  EXPECT_EQ(all[1]["frames"], json::array());
}

TEST(VarloTag, FailuresAreReportedPerFile) {
  TempDir dir;
  const std::string broken = dir.File("broken.mp3");
  // A tag whose declared size runs past the end of the file.
  WriteFileBytes(broken, Concat({BytesOf("ID3"), Bytes{3, 0, 0, 0, 0, 0x7F, 0x7F}, Bytes(20, 1)}));
  Result r = Tool("dump " + ShellQuote(broken) + " " + ShellQuote(dir.File("none.mp3")), dir);
  EXPECT_EQ(r.status, 1);
  const json all = json::parse(r.out);
  const std::string why =
      "Truncated ID3v2 tag: the tag claims 16393 bytes but the file ends after 30 bytes";
  EXPECT_EQ(all[0]["error"], why);
  EXPECT_TRUE(all[1].contains("error"));
  EXPECT_NE(r.err.find(broken + ": " + why), std::string::npos) << r.err;

  // remove says what it did and what it left, and fails.
  const Bytes cut = ReadFileBytes(broken);
  Result removed = Tool("remove " + ShellQuote(broken), dir);
  EXPECT_EQ(removed.status, 1);
  EXPECT_NE(removed.err.find(broken + ": the ID3v2 tag was left as it is: " + why),
            std::string::npos)
      << removed.err;
  EXPECT_EQ(ReadFileBytes(broken), cut);
  const std::string withV1 = dir.File("with v1.mp3");
  WriteFileBytes(withV1, Concat({cut, Bytes(200, 0), BytesOf("TAG"), Bytes(125, 0)}));
  removed = Tool("remove " + ShellQuote(withV1), dir);
  EXPECT_EQ(removed.status, 1);
  EXPECT_NE(removed.err.find("the ID3v1 tag was removed, but the ID3v2 tag was left as it is"),
            std::string::npos)
      << removed.err;
  EXPECT_EQ(ReadFileBytes(withV1), Concat({cut, Bytes(200, 0)}));

  Result strip = Tool("strip-pictures " + ShellQuote(dir.File("none.mp3")), dir);
  EXPECT_EQ(strip.status, 1);
  EXPECT_NE(strip.err.find("none.mp3: no such file"), std::string::npos) << strip.err;
  Result help = Tool("--help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("strip-pictures"), std::string::npos);

  // A folder gets the same reason from every command.
  for (const char* command : {"dump", "strip-pictures", "remove"}) {
    Result r = Tool(std::string(command) + " " + ShellQuote(dir.Path()), dir);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find(dir.Path() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << command << ": " << r.err;
  }
}

TEST(VarloTag, CommandLine) {
  TempDir dir;
  // Usage errors: status 2 and one line on standard error.
  for (const char* args : {"", "frobnicate x", "dump", "dump -x a.mp3", "--frob", "remove --"}) {
    Result r = Tool(args, dir);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
  Result version = Tool("--version", dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("varlo-tag (VarloPlayer) ", 0), 0u) << version.out;
  for (const char* command : {"dump", "strip-pictures", "remove"}) {
    Result help = Tool(std::string(command) + " --help", dir);
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("Usage: varlo-tag ") + command, 0), 0u) << help.out;
  }
  // After "--" a name that begins with a dash is a file.
  Result r = Tool("dump -- --help", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(json::parse(r.out)[0]["file"], "--help");
}

// A FIFO would block a plain open() until a writer comes; every command must
// refuse it (and a folder) at once.
TEST(VarloTag, FifosAndFoldersAreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string pipe = dir.File("pipe.mp3");
  const std::string folder = dir.File("album.mp3");
  ASSERT_EQ(RunCommand("mkfifo " + ShellQuote(pipe)), 0);
  ASSERT_EQ(RunCommand("mkdir " + ShellQuote(folder)), 0);
  const struct {
    std::string path, reason;
  } cases[] = {{pipe, "Not a regular file"}, {folder, "Is a directory"}};
  for (const auto& c : cases) {
    for (const char* command : {"dump", "strip-pictures", "remove"}) {
      const Result r = Tool(std::string(command) + " " + ShellQuote(c.path), dir);
      EXPECT_EQ(r.status, 1) << command << " " << c.path << " (124: it hung)";
      EXPECT_NE(r.err.find(c.path + ": "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << command << ": " << r.err;
    }
  }
}

TEST(VarloTag, StripPicturesAndRemove) {
  TempDir dir;
  const std::string mp3 = dir.File("a.mp3");
  if (!MakeMp3(mp3)) GTEST_SKIP() << "lame is missing";
  const Bytes audio = ReadFileBytes(mp3);
  ASSERT_EQ(
      RunCommand(std::string(kPython) + " -c " + ShellQuote(kTag) + " " + ShellQuote(mp3) + " 4"),
      0);
  Result r = Tool("strip-pictures " + ShellQuote(mp3), dir);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  json a = json::parse(Tool("dump " + ShellQuote(mp3), dir).out)[0];
  EXPECT_TRUE(FrameOf(a, "APIC").is_null());
  EXPECT_FALSE(FrameOf(a, "GEOB").is_null());
  EXPECT_EQ(a["frames"].size(), 10u);
  EXPECT_EQ(a["has_id3v1"], false);

  // Nothing of the kind asked for: said on standard error, and a success.
  r = Tool("strip-pictures " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "varlo-tag: " + mp3 + ": no attached pictures; left as it is\n");

  r = Tool("remove " + ShellQuote(mp3), dir);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(mp3), audio);
  r = Tool("remove " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0) << "nothing left to remove is fine";
  EXPECT_EQ(r.err, "varlo-tag: " + mp3 + ": no ID3 tag; left as it is\n");
  r = Tool("strip-pictures " + ShellQuote(mp3), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "varlo-tag: " + mp3 + ": no ID3v2 tag; left as it is\n");
  EXPECT_EQ(ReadFileBytes(mp3), audio);
  // A failure still fails.
  r = Tool("remove " + ShellQuote(mp3) + " " + ShellQuote(dir.File("missing.mp3")), dir);
  EXPECT_EQ(r.status, 1);

  // A WAVE file loses exactly its ID3 chunk.
  const std::string wav = dir.File("a.wav");
  Bytes pcm(4000, 0x11);
  Bytes riff =
      Concat({BytesOf("RIFF"), Bytes{0, 0, 0, 0}, BytesOf("WAVEfmt "),
              Bytes{16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0},
              BytesOf("data"), Bytes{0xA0, 0x0F, 0, 0}, pcm});
  const std::uint32_t size = static_cast<std::uint32_t>(riff.size() - 8);
  riff[4] = size & 0xFF, riff[5] = (size >> 8) & 0xFF;
  WriteFileBytes(wav, riff);
  ASSERT_EQ(RunCommand(
                std::string(kPython) + " -c " +
                ShellQuote("import sys, mutagen.wave as w\nf = w.WAVE(sys.argv[1]); f.add_tags()\n"
                           "from mutagen.id3 import TIT2\nf.tags.add(TIT2(text=['t'])); f.save()") +
                " " + ShellQuote(wav)),
            0);
  ASSERT_NE(ReadFileBytes(wav), riff);
  ASSERT_EQ(Tool("remove " + ShellQuote(wav), dir).status, 0);
  EXPECT_EQ(ReadFileBytes(wav), riff);
}

namespace {

// A rewriting command over a whole folder of files at once, and what it makes
// of a good file: the bytes before the audio.
struct BatchCase {
  const char* name;
  const char* command;
  // Whether the tag left on a rewritten file is right.
  std::function<bool(const json& dumped)> done;
  bool keepsID3v1;
};

const BatchCase kBatchCases[] = {
    {"StripPictures", "strip-pictures",
     [](const json& d) { return FrameOf(d, "APIC").is_null() && d["frames"].size() == 11; }, false},
    {"Remove", "remove", [](const json& d) { return d["version"].is_null(); }, false},
    {"Convert", "convert --to 2.4", [](const json& d) { return d["version"] == "2.4"; }, true},
    {"Recode", "recode --from 1255",
     [](const json& d) { return FrameOf(d, "TIT3")["text"] == "\xD7\xA9\xD7\x99\xD7\xA8"; }, true},
};

class VarloTagBatch : public ::testing::TestWithParam<BatchCase> {};

// The bytes of a file without its ID3v2 tag at the start and its ID3v1 tag.
Bytes AudioOf(const Bytes& file) {
  std::size_t start = 0, end = file.size();
  if (file.size() >= 10 && std::equal(file.begin(), file.begin() + 3, "ID3"))
    start = 10 + (std::size_t{file[6]} << 21 | std::size_t{file[7]} << 14 |
                  std::size_t{file[8]} << 7 | file[9]);
  if (end >= 128 && std::equal(file.end() - 128, file.end() - 125, "TAG")) end -= 128;
  return start <= end ? Bytes(file.begin() + static_cast<std::ptrdiff_t>(start),
                              file.begin() + static_cast<std::ptrdiff_t>(end))
                      : Bytes();
}

}  // namespace

// Files go several at a time, each whole: a rewritten file keeps its audio byte
// for byte, one that fails stays as it was, two names of one file are not
// rewritten at once, nothing is left behind, and what each says comes in the
// order the files were named.
TEST_P(VarloTagBatch, ManyFilesAtOnceEachWholeAndToldInOrder) {
  TempDir dir;
  const std::string base = dir.File("base.mp3");
  if (!MakeMp3(base)) GTEST_SKIP() << "lame is missing";
  const Bytes audio = ReadFileBytes(base);
  // Version 2.3 with Hebrew written by an old tagger: Windows-1255 bytes in Latin-1.
  ASSERT_EQ(
      RunCommand(
          std::string(kPython) + " -c " + ShellQuote(kTag) + " " + ShellQuote(base) + " 3 && " +
          kPython + " -c " +
          ShellQuote("import sys\nfrom mutagen.id3 import ID3, TIT3\n"
                     "t = ID3(sys.argv[1]); t.add(TIT3(encoding=0, text=['\\xf9\\xe9\\xf8']))\n"
                     "t.save(v1=2, v2_version=3)") +
          " " + ShellQuote(base)),
      0);
  const Bytes tagged = ReadFileBytes(base);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.mp3", i);
    names.push_back(dir.File(name));
    WriteFileBytes(names.back(), tagged);
  }
  // What fails, among the rest: a name that is not there, tags that run past
  // the file's end, a folder; and names given twice: the same name, a link.
  const std::string broken = names[12], alsoBroken = names[25];
  const Bytes cut(tagged.begin(), tagged.begin() + 200),
      alsoCut(tagged.begin(), tagged.begin() + 300);
  WriteFileBytes(broken, cut);
  WriteFileBytes(alsoBroken, alsoCut);
  names[5] = dir.File("missing.mp3");
  names[20] = dir.File("folder.mp3");
  ASSERT_EQ(mkdir(names[20].c_str(), 0700), 0);
  names[31] = names[3];
  ASSERT_EQ(link(names[7].c_str(), dir.File("link.mp3").c_str()), 0);
  names[33] = dir.File("link.mp3");
  std::string args;
  for (const std::string& n : names) args += " " + ShellQuote(n);

  const Result r = Tool(std::string(GetParam().command) + " --" + args, dir);
  EXPECT_EQ(r.status, 1);
  // Failures, in the order the files were named.
  const std::size_t missing = r.err.find(names[5] + ": ");
  const std::size_t cutShort = r.err.find(broken + ": ");
  const std::size_t alsoCutShort = r.err.find(alsoBroken + ": ");
  EXPECT_NE(missing, std::string::npos) << r.err;
  EXPECT_LT(missing, cutShort) << r.err;
  EXPECT_LT(cutShort, alsoCutShort) << r.err;
  EXPECT_NE(alsoCutShort, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(names[20] + ": "), std::string::npos) << r.err;

  EXPECT_EQ(ReadFileBytes(broken), cut);
  EXPECT_EQ(ReadFileBytes(alsoBroken), alsoCut);
  const json dumped = json::parse(Tool("dump --" + args, dir).out);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == 5 || i == 12 || i == 20 || i == 25) continue;
    const Bytes now = ReadFileBytes(names[i]);
    EXPECT_EQ(AudioOf(now), audio) << names[i];
    EXPECT_EQ(now.size() >= 128 && std::equal(now.end() - 128, now.end() - 125, "TAG"),
              GetParam().keepsID3v1)
        << names[i];
    EXPECT_TRUE(GetParam().done(dumped[i])) << dumped[i].dump(1);
  }
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(names[7].c_str(), &a), 0);
  ASSERT_EQ(stat(names[33].c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino) << "a file's other name is kept";
  for (const std::string& left : FolderEntries(dir.Path()))
    EXPECT_EQ(left.find(".varlo-"), std::string::npos) << left;
}

INSTANTIATE_TEST_SUITE_P(Commands, VarloTagBatch, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });
