// Each kind of rewrite varlo-tag makes (a rebuild moved over the file with a
// rename; a tag written in place behind its record; a file with two names,
// overwritten behind a copy; the ID3 chunk of a WAVE and of an AIFF file),
// cut off at every call that changes the folder:
// - by a power cut: the write recorder logs the run, and every folder the disk
//   may hold after a cut there (see crash_states.h) is made and read;
// - by SIGKILL just before that call, and `varlo-tag dump` run next.
// After the read the song must be the old one or the new one, whole, with its
// attributes (the ACL among them) and its second name, and nothing of the
// rewrite may be left beside it.
//
// VARLO_POWER_CUT_LARGE=1 takes songs of a few hundred KiB with a tag area
// near the 64 KiB limit of a change in place; VARLO_POWER_CUT_SAMPLES sets
// the random mixes of unsettled pages per cut when there are too many to
// build them all (32 by default). scripts/crash-trials runs both large.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "crash_states.h"
#include "recorded_writes.h"
#include "support/test_files.h"
#include "tags/controller.h"
#include "tags/tag_bytes.h"

namespace varlo::test {
namespace {

bool Large() {
  const char* v = std::getenv("VARLO_POWER_CUT_LARGE");
  return v && std::strcmp(v, "1") == 0;
}

int Samples() {
  const char* v = std::getenv("VARLO_POWER_CUT_SAMPLES");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 32;
}

Bytes Le(std::uint32_t v, int bytes) {
  Bytes b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

Bytes Chunk(const char* id, const Bytes& body, bool littleEndian) {
  const auto size = static_cast<std::uint32_t>(body.size());
  return Concat({BytesOf(id), littleEndian ? Le(size, 4) : BigEndian(size, 4), body,
                 body.size() % 2 ? Bytes{0} : Bytes{}});
}

// A 2.3 tag with a title, an artist and a user text that fills it to about
// 16 KiB (60 KiB for a large run), and 2000 bytes of padding. The text's
// letters run through the alphabet, so that a shorter title changes every
// page of the tag.
Bytes TagBytes() {
  Bytes text(Large() ? 60000 : 14000);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
  const Bytes filler = Concat({Bytes{0}, BytesOf("filler"), Bytes{0}, text});
  return Tag(3,
             Concat({Frame(3, "TIT2", Latin1Text("A title that is long enough to shrink")),
                     Frame(3, "TPE1", Latin1Text("A band")), Frame(3, "TXXX", filler)}),
             2000);
}

std::size_t AudioBytes() { return Large() ? 256 << 10 : 8 << 10; }

Bytes Mp3() { return Concat({TagBytes(), FakeAudio(AudioBytes()), ID3v1Block()}); }

Bytes Wave() {
  const Bytes fmt = Concat({Le(1, 2), Le(1, 2), Le(8000, 4), Le(8000, 4), Le(1, 2), Le(8, 2)});
  const Bytes chunks =
      Concat({Chunk("fmt ", fmt, true), Chunk("data", FakeAudio(AudioBytes()), true),
              Chunk("id3 ", TagBytes(), true)});
  return Concat({BytesOf("RIFF"), Le(static_cast<std::uint32_t>(4 + chunks.size()), 4),
                 BytesOf("WAVE"), chunks});
}

Bytes Aiff() {
  // One channel, frames, 8 bits, 8000 Hz as an 80-bit float.
  const Bytes comm =
      Concat({BigEndian(1, 2), BigEndian(static_cast<std::uint32_t>(AudioBytes()), 4),
              BigEndian(8, 2), Bytes{0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}});
  const Bytes ssnd = Concat({BigEndian(0, 4), BigEndian(0, 4), FakeAudio(AudioBytes())});
  const Bytes chunks = Concat(
      {Chunk("COMM", comm, false), Chunk("SSND", ssnd, false), Chunk("ID3 ", TagBytes(), false)});
  return Concat({BytesOf("FORM"), BigEndian(static_cast<std::uint32_t>(4 + chunks.size()), 4),
                 BytesOf("AIFF"), chunks});
}

const std::string kLongTitle(5000, 'L');

struct RewriteKind {
  const char* name;
  Bytes (*song)();
  const char* file;
  std::vector<std::string> command;  // varlo-tag's arguments before the file
  bool secondName = false;
};

const RewriteKind kKinds[] = {
    {"Rename", Mp3, "song.mp3", {"set", "--title", kLongTitle}},
    {"InPlace", Mp3, "song.mp3", {"set", "--title", "Short"}},
    {"HardLink", Mp3, "song.mp3", {"set", "--title", kLongTitle}, true},
    {"WaveChunk", Wave, "song.wav", {"set", "--title", "Short"}},
    {"AiffChunk", Aiff, "song.aif", {"set", "--title", "Short"}},
};

void PrintTo(const RewriteKind& k, std::ostream* os) { *os << k.name; }

const char kSecondName[] = "second name";

// An access ACL as the kernel takes it: owner rw, another user rw, owning
// group r, mask rw, others r.
std::string Acl() {
  std::string acl;
  auto add = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(v >> (8 * i)));
  };
  add(2, 4);
  const std::uint32_t anyone = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 6, anyone}, {0x02, 6, 4242}, {0x04, 4, anyone}, {0x10, 6, anyone}, {0x20, 4, anyone}};
  for (const auto& e : entries) {
    add(e[0], 2);
    add(e[1], 2);
    add(e[2], 4);
  }
  return acl;
}

// The song as it was, in an empty folder, with an extended attribute and an
// ACL where the file system has them; false when it has none.
bool PutSong(const RewriteKind& kind, const std::string& folder) {
  const std::string path = folder + "/" + kind.file;
  WriteFileBytes(path, kind.song());
  ::chmod(path.c_str(), 0640);
  const std::string acl = Acl();
  const bool attributes =
      ::setxattr(path.c_str(), "user.note", "mine", 4, 0) == 0 &&
      ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  if (kind.secondName) {
    EXPECT_EQ(::link(path.c_str(), (folder + "/" + kSecondName).c_str()), 0);
  }
  return attributes;
}

// Runs a program with more environment; its output goes nowhere. Answers the wait status.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const std::string& e : environment) ::putenv(::strdup(e.c_str()));
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::vector<std::string> Command(const RewriteKind& kind, const std::string& folder) {
  std::vector<std::string> args = {VARLO_TAG_BIN};
  args.insert(args.end(), kind.command.begin(), kind.command.end());
  args.push_back("--");
  args.push_back(folder + "/" + kind.file);
  return args;
}

std::vector<std::string> Recording(const std::string& folder, const std::string& log,
                                   long killAt = 0) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> env = {
      std::string("LD_PRELOAD=") + VARLO_WRITE_RECORDER, "VARLO_WRITE_DIR=" + folder,
      "VARLO_WRITE_LOG=" + log,
      // A sanitised program would refuse a library loaded before its runtime.
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
  if (killAt > 0) env.push_back("VARLO_KILL_AT=" + std::to_string(killAt));
  return env;
}

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string out = real ? real : path;
  std::free(real);
  return out;
}

// A run recorded from the song as it was; the folder holds the new song after it.
struct Recorded {
  FolderImage before;
  FolderImage after;
  WriteLog log;
  bool attributes = false;
};

Recorded Record(const RewriteKind& kind, const std::string& work) {
  Recorded r;
  const std::string folder = work + "/recorded";
  ::mkdir(folder.c_str(), 0700);
  r.attributes = PutSong(kind, folder);
  r.before = ImageOf(folder);
  const int status = RunProgram(Command(kind, folder), Recording(folder, work + "/write.log"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  r.after = ImageOf(folder);
  r.log = ReadWriteLog(work + "/write.log");
  return r;
}

struct Tally {
  int states = 0, old = 0, fresh = 0, neither = 0, readFailed = 0, leftovers = 0;
  std::vector<std::string> examples;
  void Note(const std::string& what) {
    if (examples.size() < 5) examples.push_back(what);
  }
  std::string Examples() const {
    std::string all;
    for (const std::string& e : examples) all += "\n  " + e;
    return all;
  }
};

// The song after a read: old or new, whole, with its attributes and names,
// and alone in its folder.
void Judge(const RewriteKind& kind, const Recorded& r, const std::string& folder,
           const std::string& where, Tally& t) {
  ++t.states;
  const std::string path = folder + "/" + kind.file;
  const FileKey song = r.before.names.at(kind.file);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    ++t.neither;
    t.Note(where + ": the song is gone");
    return;
  }
  const Bytes now = ReadFileBytes(path);
  const bool old = now == r.before.bytes.at(song);
  const bool fresh = now == r.after.bytes.at(r.after.names.at(kind.file));
  bool whole = old || fresh;
  std::string why = whole ? "" : "torn bytes";
  if (AttributesOf(path) != r.before.attributes.at(song)) {
    whole = false;
    why += " other attributes";
  }
  if (kind.secondName) {
    struct stat other {};
    if (::stat((folder + "/" + kSecondName).c_str(), &other) != 0 || other.st_ino != st.st_ino) {
      whole = false;
      why += " the second name parted";
    }
  }
  if (!whole) {
    ++t.neither;
    t.Note(where + ":" + why);
  } else if (old) {
    ++t.old;
  } else {
    ++t.fresh;
  }
  std::set<std::string> expected = {kind.file};
  if (kind.secondName) expected.insert(kSecondName);
  const std::set<std::string> names = FolderEntries(folder);
  if (names != expected) {
    ++t.leftovers;
    std::string left;
    for (const std::string& n : names)
      if (!expected.count(n)) left += " " + n;
    t.Note(where + ": left beside the song:" + left);
  }
}

void RemoveFolder(const std::string& folder) {
  for (const std::string& name : FolderEntries(folder)) ::unlink((folder + "/" + name).c_str());
  ::rmdir(folder.c_str());
}

class PowerCutTest : public ::testing::TestWithParam<RewriteKind> {};

TEST_P(PowerCutTest, EveryFolderACutLeavesReadsAsOldOrNew) {
  const RewriteKind& kind = GetParam();
  TempDir dir;
  const std::string work = RealPath(dir.Path());
  const Recorded r = Record(kind, work);
  ASSERT_FALSE(r.log.writes.empty());
  ASSERT_NE(r.before.bytes.at(r.before.names.at(kind.file)),
            r.after.bytes.at(r.after.names.at(kind.file)));
  // The log holds every change: played over the old folder it gives the new one.
  FolderImage replayed = r.before;
  for (const RecordedWrite& w : r.log.writes) Apply(w, replayed);
  ASSERT_TRUE(replayed.SameAs(r.after)) << "the write log misses a change";

  CrashStateLimits limits;
  limits.Samples = Samples();
  Tally t;
  std::size_t n = 0;
  ForEachCrashState(r.before, r.log.writes, limits, [&](std::size_t cut, const FolderImage& image) {
    const std::string folder = work + "/state" + std::to_string(n++);
    ::mkdir(folder.c_str(), 0700);
    Materialise(image, folder);
    try {
      tags::TID3Controller tag;
      tag.SetFileName(folder + "/" + kind.file);
      tag.Open();
    } catch (const std::exception& e) {
      ++t.readFailed;
      t.Note("cut " + std::to_string(cut) + ": the read failed: " + e.what());
    }
    Judge(kind, r, folder, "cut " + std::to_string(cut), t);
    RemoveFolder(folder);
  });
  std::printf(
      "[ figures  ] %s: %zu calls that change the folder, %d folders a power cut may leave; "
      "read as the old song %d, as the new %d, neither %d; read failed %d; left beside the song "
      "%d%s\n",
      kind.name, r.log.writes.size(), t.states, t.old, t.fresh, t.neither, t.readFailed,
      t.leftovers, r.attributes ? "" : " (no extended attributes here)");
  EXPECT_EQ(t.neither, 0) << t.Examples();
  EXPECT_EQ(t.readFailed, 0) << t.Examples();
  EXPECT_EQ(t.leftovers, 0) << t.Examples();
  EXPECT_GT(t.old, 0);
  EXPECT_GT(t.fresh, 0);
}

class KillAtEachCallTest : public ::testing::TestWithParam<RewriteKind> {};

TEST_P(KillAtEachCallTest, DumpAfterTheKillShowsTheOldOrTheNewSong) {
  const RewriteKind& kind = GetParam();
  TempDir dir;
  const std::string work = RealPath(dir.Path());
  const Recorded r = Record(kind, work);
  ASSERT_GT(r.log.calls, 0);
  Tally t;
  int killed = 0, dumpFailed = 0;
  for (long at = 1; at <= r.log.calls; ++at) {
    const std::string folder = work + "/kill" + std::to_string(at);
    ::mkdir(folder.c_str(), 0700);
    PutSong(kind, folder);
    const int status = RunProgram(Command(kind, folder), Recording(folder, work + "/kill.log", at));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killed;
    const int dump = RunProgram({VARLO_TAG_BIN, "dump", "--", folder + "/" + kind.file}, {});
    if (!WIFEXITED(dump) || WEXITSTATUS(dump) != 0) {
      ++dumpFailed;
      t.Note("kill " + std::to_string(at) + ": dump failed");
    }
    Judge(kind, r, folder, "kill " + std::to_string(at), t);
    RemoveFolder(folder);
  }
  std::printf(
      "[ figures  ] %s: killed before each of %ld calls that change the folder (%d died); after "
      "varlo-tag dump: the old song %d, the new %d, neither %d; dump failed %d; left beside the "
      "song %d\n",
      kind.name, r.log.calls, killed, t.old, t.fresh, t.neither, dumpFailed, t.leftovers);
  EXPECT_EQ(killed, r.log.calls);
  EXPECT_EQ(t.neither, 0) << t.Examples();
  EXPECT_EQ(dumpFailed, 0) << t.Examples();
  EXPECT_EQ(t.leftovers, 0) << t.Examples();
}

std::string NameOf(const ::testing::TestParamInfo<RewriteKind>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(All, PowerCutTest, ::testing::ValuesIn(kKinds), NameOf);
INSTANTIATE_TEST_SUITE_P(All, KillAtEachCallTest, ::testing::ValuesIn(kKinds), NameOf);

}  // namespace
}  // namespace varlo::test
