// Rewrites of a song, killed at random moments: the file is always one of the
// states the rewrite passes through (the old one or the new one, whole), or,
// for a file with a second name, which is changed in place, a torn one beside
// a whole copy of the old that the next rewrite puts back; and the next
// rewrite of the song leaves no copy of it behind.
// VARLO_CRASH_TRIALS sets the number of kills per kind of rewrite (20 by
// default); scripts/crash-trials runs many more and prints the figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tags/controller.h"
#include "tags/id3_error.h"
#include "tags/picture_stripping.h"
#include "tags/tag_removal.h"
#include "tags/text_frames.h"

namespace varlo::tags {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;
using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Clock = std::chrono::steady_clock;

// Real audio when lame is there; then a 3 MB picture makes a few-MB song.
const Bytes& Audio() {
  static const Bytes audio = [] {
    TempDir dir;
    const std::string path = dir.File("audio.mp3");
    return test::MakeMp3(path, 5.0) ? ReadFileBytes(path) : test::FakeAudio(80000);
  }();
  return audio;
}

Bytes BigSong() {
  const Bytes picture =
      Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3, 0}, Bytes(3 << 20, 0x5A)});
  const Bytes body =
      Concat({test::Frame(3, "TIT2", test::Latin1Text("A title")),
              test::Frame(3, "TPE1", test::Latin1Text("A band")), test::Frame(3, "APIC", picture)});
  return Concat({test::Tag(3, body, 2000), Audio(), test::ID3v1Block()});
}

// A tag area of about 24 KiB: a commit that fits writes it over the old one.
Bytes SongWithSmallTag() {
  const Bytes picture =
      Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3, 0}, Bytes(20 << 10, 0x5A)});
  const Bytes body =
      Concat({test::Frame(3, "TIT2", test::Latin1Text("A title")),
              test::Frame(3, "TPE1", test::Latin1Text("A band")), test::Frame(3, "APIC", picture)});
  return Concat({test::Tag(3, body, 4000), Audio(), test::ID3v1Block()});
}

void Commit(const std::string& path, std::size_t titleLength) {
  TID3Controller tag;
  tag.SetFileName(path);
  tag.Open();
  TID3Frame* f = nullptr;
  tag.FindFirstFrame(fiTitle, f);
  dynamic_cast<TID3CustomTextFrame&>(*f).SetText(std::u16string(titleLength, u'x'));
  tag.Commit();
}

using Step = std::function<void(const std::string&)>;

struct Operation {
  const char* name;
  std::vector<Step> steps;  // each leaves a whole file behind
  Bytes (*song)() = BigSong;
  bool secondName = false;  // the song has another name beside it
};

const Operation kOperations[] = {
    {"StripPictures", {[](const std::string& p) {
       TID3Controller tag;
       StripPictureFrames(tag, p);
     }}},
    {"RemoveTags",
     {[](const std::string& p) { StripTrailingID3v1Tag(p); },
      [](const std::string& p) { StripID3v2Tag(p); }}},
    {"GrowingCommit", {[](const std::string& p) { Commit(p, 10000); }}},
    {"LargeTagCommit", {[](const std::string& p) { Commit(p, 3); }}},
    {"InPlaceCommit", {[](const std::string& p) { Commit(p, 3); }}, SongWithSmallTag},
    {"StripPicturesOfLinkedFile",
     {[](const std::string& p) {
       TID3Controller tag;
       StripPictureFrames(tag, p);
     }},
     BigSong,
     true},
};

const char kSecondName[] = "second name.mp3";

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

int Trials() {
  const char* n = std::getenv("VARLO_CRASH_TRIALS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 20;
}

// Puts bytes in place the way the test itself may: without the library.
void PutFile(const std::string& path, const Bytes& bytes) {
  const std::string part = path + ".part";
  WriteFileBytes(part, bytes);
  ASSERT_EQ(std::rename(part.c_str(), path.c_str()), 0);
}

void RunSteps(const Operation& op, const std::string& path) {
  for (const Step& s : op.steps) s(path);
}

// The song as it was, with its second name when the operation wants one.
void PutSong(const Operation& op, const std::string& path, const Bytes& bytes) {
  PutFile(path, bytes);
  if (!op.secondName) return;
  const std::string other = path.substr(0, path.rfind('/') + 1) + kSecondName;
  std::remove(other.c_str());
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
}

std::set<std::string> SongNames(const Operation& op) {
  if (op.secondName) return {"song.mp3", kSecondName};
  return {"song.mp3"};
}

// The backup copies a change in place keeps beside the song.
std::vector<std::string> Backups(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FolderEntries(folder))
    if (name.size() > 10 && name.compare(name.size() - 10, 10, ".varlo-bak") == 0)
      found.push_back(folder + "/" + name);
  return found;
}

// Starts the operation in a child and returns once it is about to begin.
pid_t Start(const Operation& op, const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const char go = 1;
    (void)!write(ready[1], &go, 1);
    try {
      RunSteps(op, path);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(ready[1]);
  char go;
  (void)!read(ready[0], &go, 1);
  close(ready[0]);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class KillTest : public ::testing::TestWithParam<Operation> {};

TEST_P(KillTest, FileIsOldOrNewAndNextRewriteLeavesNoCopy) {
  const Operation& op = GetParam();
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const Bytes old = op.song();

  // Every state the file may be in: before, and after each step.
  std::vector<Bytes> states = {old};
  PutSong(op, path, old);
  for (const Step& s : op.steps) {
    s(path);
    states.push_back(ReadFileBytes(path));
  }
  ASSERT_NE(states.back(), old);

  // Kills fall anywhere from the start to a little past the usual end.
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    PutSong(op, path, old);
    const auto start = Clock::now();
    ASSERT_EQ(Wait(Start(op, path)), 0);
    runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  const double window = runs[1] * 1.1;

  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> moment(0, window);
  std::vector<int> seen(states.size(), 0);
  int killed = 0, torn = 0, putBack = 0, copiesLeft = 0, copiesAfterNext = 0;
  for (int trial = 0; trial < Trials(); ++trial) {
    PutSong(op, path, old);
    const pid_t pid = Start(op, path);
    ASSERT_GT(pid, 0);
    const auto ns = static_cast<long>(moment(random) * 1000);
    const timespec delay = {ns / 1000000000L, ns % 1000000000L};
    nanosleep(&delay, nullptr);
    kill(pid, SIGKILL);
    const int status = Wait(pid);
    if (WIFSIGNALED(status)) ++killed;

    const Bytes now = ReadFileBytes(path);
    const auto match = std::find(states.begin(), states.end(), now);
    const std::vector<std::string> backups = Backups(dir.Path());
    if (match != states.end()) {
      ++seen[match - states.begin()];
    } else if (op.secondName && backups.size() == 1 && ReadFileBytes(backups[0]) == old) {
      ++putBack;  // torn in place, but the whole old file waits beside it
    } else {
      ++torn;
      ADD_FAILURE() << "trial " << trial << ": a torn file of " << now.size() << " bytes";
    }
    if (FolderEntries(dir.Path()) != SongNames(op)) ++copiesLeft;

    // The next rewrite of the song clears what the killed one left. A file
    // changed in place is taken as the kill left it: a rewrite first puts
    // back a backup, says so and changes nothing, so it is run again.
    if (op.secondName) {
      try {
        RunSteps(op, path);
      } catch (const EID3Error& e) {
        EXPECT_FALSE(backups.empty()) << e.what();
        RunSteps(op, path);
      }
    } else {
      PutSong(op, path, old);
      RunSteps(op, path);
    }
    EXPECT_EQ(ReadFileBytes(path), states.back());
    if (op.secondName) {
      EXPECT_EQ(ReadFileBytes(dir.File(kSecondName)), states.back());
    }
    if (FolderEntries(dir.Path()) != SongNames(op)) {
      ++copiesAfterNext;
      std::string names;
      for (const std::string& n : FolderEntries(dir.Path()))
        if (!SongNames(op).count(n)) names += " " + n;
      ADD_FAILURE() << "trial " << trial << ": left behind after the next rewrite:" << names;
    }
  }

  std::string states_text;
  for (std::size_t i = 0; i < seen.size(); ++i)
    states_text += (i ? " " : "") + std::to_string(seen[i]);
  std::printf(
      "[ figures  ] %s: %d trials of %.1f MB, kill window %.1f ms; killed mid-run %d; "
      "file old..new %s; torn and put back by the next rewrite %d; torn %d; copies left by the "
      "kill %d; after the next rewrite %d\n",
      op.name, Trials(), old.size() / 1048576.0, window / 1000, killed, states_text.c_str(),
      putBack, torn, copiesLeft, copiesAfterNext);
}

INSTANTIATE_TEST_SUITE_P(All, KillTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace varlo::tags
