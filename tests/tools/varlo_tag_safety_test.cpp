// varlo-tag on files it must not or cannot rewrite: run as a plain user, it
// leaves the file as it was and says why, in the system's words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/other_user.h"
#include "support/test_files.h"
#include "tags/tag_bytes.h"

using namespace varlo::test;

namespace {

// A tagged song whose tag, even without its picture, is larger than 4 KiB.
Bytes Song() {
  const Bytes picture = Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3, 0}, Bytes(3000, 9)});
  const Bytes body =
      Concat({Frame(3, "TIT2", Latin1Text(std::string(8000, 't'))), Frame(3, "APIC", picture)});
  return Concat({Tag(3, body, 100), FakeAudio(20000), ID3v1Block()});
}

struct ToolRun {
  int status;
  std::string err;
};

// Runs the tool as user, its files limited to fileLimit bytes (0: no limit),
// as on a full disk.
ToolRun ToolAs(uid_t user, rlim_t fileLimit, const std::vector<std::string>& args,
               const TempDir& dir) {
  const std::string errFile = dir.File("stderr.txt");
  const int status = RunAsUser(user, [&] {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0) return 120;
    if (fileLimit) {
      signal(SIGXFSZ, SIG_IGN);  // stays ignored in the tool
      const rlimit r = {fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    std::vector<char*> argv = {const_cast<char*>(VARLO_TAG_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VARLO_TAG_BIN, argv.data());
    return 121;
  });
  const Bytes e = ReadFileBytes(errFile);
  ::unlink(errFile.c_str());
  return {status, std::string(e.begin(), e.end())};
}

struct Case {
  const char* name;
  const char* command;
  unsigned mode;
  bool asPlainUser;  // needed where root's rights would let the write happen
  rlim_t fileLimit;
  const char* reason;  // as the system words it
};

class VarloTagRefusal : public ::testing::TestWithParam<Case> {};

TEST_P(VarloTagRefusal, FileStaysAndTheMessageSaysWhy) {
  const Case& c = GetParam();
  const uid_t user = c.asPlainUser ? PlainUser() : geteuid();
  if (!CanReach(user, VARLO_TAG_BIN)) GTEST_SKIP() << "a plain user cannot reach the tool";
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  const std::string song = dir.File("song.mp3");
  WriteFileBytes(song, Song());
  if (CanActAsAnyUser()) {
    ASSERT_EQ(chown(song.c_str(), user, user), 0);
  }
  ASSERT_EQ(chmod(song.c_str(), c.mode), 0);

  const ToolRun r = ToolAs(user, c.fileLimit, {c.command, song}, dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("song.mp3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(song), Song());
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

const Case kCases[] = {
    {"RemoveReadOnly", "remove", 0444, true, 0, "Permission denied"},
    {"StripReadOnly", "strip-pictures", 0444, true, 0, "Permission denied"},
    {"RemoveFullDisk", "remove", 0644, false, 4096, "File too large"},
    {"StripFullDisk", "strip-pictures", 0644, false, 4096, "File too large"},
};

INSTANTIATE_TEST_SUITE_P(All, VarloTagRefusal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A change of a file with two names, killed mid-write, leaves the file torn
// and a whole copy of it beside it, and maybe a temporary copy. Every command
// that reads the file first puts the copy back and clears the rest.
TEST(VarloTagReadRepair, EveryReadingCommandPutsBackATornFileFirst) {
  for (const char* command : {"dump", "get", "remove"}) {
    TempDir dir;
    const std::string song = dir.File("song.mp3");
    const Bytes whole = Song();
    WriteFileBytes(song, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    ASSERT_EQ(link(song.c_str(), dir.File("second name.mp3").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(song.c_str(), &st), 0);
    WriteFileBytes(dir.File(".song.mp3." + std::to_string(st.st_ino) + ".varlo-bak"), whole);
    WriteFileBytes(dir.File(".song.mp3.Ab12Cd.varlo-tmp"), BytesOf("half a copy"));

    std::string out;
    const int status = RunCommand(
        std::string(VARLO_TAG_BIN) + " " + command + " " + ShellQuote(song) + " 2>/dev/null", &out);
    EXPECT_EQ(status, 0) << command;
    const Bytes now = ReadFileBytes(song);
    // remove takes the tags off the whole file, not off the torn one.
    if (std::string(command) == "remove") {
      EXPECT_EQ(now, Bytes(whole.end() - 128 - 20000, whole.end() - 128)) << command;
    } else {
      EXPECT_EQ(now, whole) << command;
    }
    EXPECT_EQ(ReadFileBytes(dir.File("second name.mp3")), now) << command;
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"song.mp3", "second name.mp3"}))
        << command;
    if (std::string(command) == "dump") {
      EXPECT_NE(out.find(std::string(8000, 't')), std::string::npos) << "the whole title";
    }
  }
}

}  // namespace
