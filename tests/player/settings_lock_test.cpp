/*
 * Tests TSettingsFileLock and how TSettingsStorage uses it across processes. A second writer must
 * block while the lock is held. The lock file beside the settings file is created private, and a
 * symbolic link in its place is not followed. A linked settings file is locked and replaced where
 * its target lies. Two processes writing full rounds of keys must never let a reader see a mixed
 * or partial file. Children come from StartChild, and a blocked child is found by polling
 * /proc/locks rather than by sleeping for fixed times.
 */
#include "player/settings_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "player/settings_paths.h"
#include "player/settings_storage.h"
#include "settings_test_support.h"
#include "support/test_files.h"
#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using test::BytesOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// True when the process waits for an flock (a "->" line of /proc/locks).
bool WaitsForLock(pid_t pid) {
  // Reads /proc/locks line by line and returns true at the first line whose pid field equals pid
  // and which carries a "->" marker.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream in(line);
    std::string number, arrow, kind, advisory, mode;
    long owner = 0;
    // A blocked request carries "->" as its second field, followed by kind, advisory flag, mode
    // and owner pid. A held lock has no arrow, so its fields shift: the arrow test fails or the
    // owner does not parse.
    if (in >> number >> arrow >> kind >> advisory >> mode >> owner && arrow == "->" && owner == pid)
      return true;
  }
  return false;
}

// Polls for a state rather than waiting for time to pass; the bound only ends a failing test.
bool BecomesBlocked(pid_t pid) {
  // The 30-second bound only ends a test whose child never blocks. A passing run returns as soon
  // as the wait appears, polling each millisecond.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (WaitsForLock(pid)) return true;
    ::usleep(1000);
  }
  return false;
}

std::string RealPath(const std::string& path) {
  // realpath with a null buffer allocates its result, which is freed below. When resolution fails,
  // the path is returned unchanged.
  char* real = ::realpath(path.c_str(), nullptr);
  std::string s = real ? real : path;
  std::free(real);
  return s;
}

TEST(SettingsLockTest, AnotherProcessWaitsWhileTheLockIsHeld) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  WriteFileBytes(path, BytesOf("[frmMP3Player]\nA=old\n"));
  // The child is started first: a child forked while the lock is held would hold it too.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = StartChild([&] {
    ::close(go[1]);
    char c;
    // The child waits for one byte, sent only once the parent holds the lock. A pipe closed with
    // no byte gives exit code 98, and the child never writes.
    if (::read(go[0], &c, 1) != 1) return 98;
    TSettingsStorage st(path);
    st.WriteString(u"frmMP3Player\\A", u"child");
    // LastWriteError becomes the exit code, so 0 means the write succeeded once the wait ended.
    return st.LastWriteError();
  });
  ::close(go[0]);
  auto held = std::make_unique<TSettingsFileLock>(path, TSettingsFileLock::lmExclusive);
  const bool locked = held->Locked();
  // Closed in any case, so that the child never waits for ever.
  if (locked) {
    EXPECT_EQ(::write(go[1], "x", 1), 1);
  }
  ::close(go[1]);
  // Without the lock, the child reads end of file from the closed pipe and exits, so it is reaped
  // before the test fails.
  if (!locked) {
    WaitChild(child);
    FAIL() << "no lock";
  }
  EXPECT_TRUE(BecomesBlocked(child));
  // While the child is blocked, the file must still hold the old bytes exactly.
  EXPECT_EQ(ReadFileBytes(path), BytesOf("[frmMP3Player]\nA=old\n"));
  // Dropping the lock lets the child save. Its output gains the blank line that closes each
  // section.
  held.reset();
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_EQ(ReadFileBytes(path), BytesOf("[frmMP3Player]\nA=child\n\n"));
}

TEST(SettingsLockTest, LockFileIsPrivateAndPlantedLinksAreNotFollowed) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  const std::string lockFile = path + ".lock";
  // The lock file is the settings path with ".lock" appended.
  EXPECT_EQ(TSettingsFileLock::LockFileFor(path), lockFile);

  // A link planted where the lock file goes is neither followed nor fatal.
  ASSERT_EQ(symlink(dir.File("victim").c_str(), lockFile.c_str()), 0);
  {
    // A link sits where the lock file goes. Saving must still succeed, must not create the file
    // the link names, and must leave the link in place.
    TSettingsStorage st(path);
    st.WriteInteger(u"frmMP3Player\\TrackBar1_Position", 5);
  }
  EXPECT_EQ(ReadFileBytes(path), BytesOf("[frmMP3Player]\nTrackBar1_Position=5\n\n"));
  EXPECT_FALSE(Exists(dir.File("victim")));
  EXPECT_TRUE(S_ISLNK(StatOf(lockFile).st_mode));

  // With the link removed, the next save creates a regular lock file with mode 0600, and nothing
  // else is left in the folder.
  ASSERT_EQ(unlink(lockFile.c_str()), 0);
  {
    TSettingsStorage st(path);
    st.WriteInteger(u"frmMP3Player\\TrackBar1_Position", 6);
  }
  EXPECT_TRUE(S_ISREG(StatOf(lockFile).st_mode));
  EXPECT_EQ(StatOf(lockFile).st_mode & 07777, 0600u);
  EXPECT_EQ(FolderEntries(dir.Path()),
            (std::set<std::string>{"VarloPlayer.ini", "VarloPlayer.ini.lock"}));
}

TEST(SettingsLockTest, LinkedSettingsFileIsReplacedAndLockedWhereItLies) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
  const std::string real = dir.File("real/VarloPlayer.ini");
  const std::string link = dir.File("VarloPlayer.ini");
  WriteFileBytes(real, BytesOf("[frmMP3Player]\nA=1\n"));
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  // The lock file comes from the resolved path, so a link and its target share one lock. RealPath
  // also resolves the temporary folder itself, in case that is reached through a link.
  EXPECT_EQ(TSettingsFileLock::LockFileFor(link), RealPath(real) + ".lock");
  TSettingsStorage st(link);
  st.WriteString(u"frmMP3Player\\A", u"2");
  // The save goes through to the target: the link stays a link, and the real file gets the new
  // bytes.
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_EQ(ReadFileBytes(real), BytesOf("[frmMP3Player]\nA=2\n\n"));
  EXPECT_TRUE(Exists(real + ".lock"));
  EXPECT_FALSE(Exists(link + ".lock"));
}

// Thirty keys of over 200 bytes each make one round about six kilobytes of file.
constexpr int kKeys = 30;
constexpr int kRounds = 100;

std::u16string KeyPath(int k) { return u"frmMP3Player\\Key" + IntegerToStr(k); }

// ValueOf(1, 0, 2) is "w1-r0-k2-" followed by 200 'b' characters, so each value names its writer,
// round and key.
std::string ValueOf(int writer, int round, int k) {
  return "w" + std::to_string(writer) + "-r" + std::to_string(round) + "-k" + std::to_string(k) +
         "-" + std::string(200, static_cast<char>('a' + writer));
}

// True when every key holds the value of one writer's same round.
bool CompleteSet(const TSettingsIniFile& ini) {
  // A complete file holds exactly kKeys keys. Key0 tells which writer and round to expect, and
  // every key must then match that same pair.
  if (ini.Keys(u"frmMP3Player").size() != kKeys) return false;
  int writer = -1, round = -1;
  const std::string first = tags::ToUtf8(ini.ReadString(u"frmMP3Player", u"Key0", u""));
  if (std::sscanf(first.c_str(), "w%d-r%d-", &writer, &round) != 2) return false;
  for (int k = 0; k < kKeys; ++k) {
    std::u16string section, key;
    // SplitPath turns the storage path into the section and key that ReadString takes.
    SplitPath(KeyPath(k), section, key);
    if (tags::ToUtf8(ini.ReadString(section, key, u"")) != ValueOf(writer, round, k)) return false;
  }
  return true;
}

// Parses bytes read straight from disk, with no storage or lock involved.
bool CompleteFile(const test::Bytes& bytes) {
  TSettingsIniFile ini;
  ini.LoadFromBytes(bytes.data(), bytes.size());
  return CompleteSet(ini);
}

TEST(SettingsLockTest, TwoWritingProcessesNeverTearTheFile) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  auto writer = [&path](int id) {
    return [&path, id] {
      TSettingsStorage st(path);
      for (int round = 0; round < kRounds; ++round) {
        {
          // TSettingsUpdate groups the thirty writes into one save when it leaves scope. Readers
          // must therefore see whole rounds only.
          TSettingsUpdate update(st);
          for (int k = 0; k < kKeys; ++k)
            st.WriteString(KeyPath(k), tags::FromUtf8(ValueOf(id, round, k)));
        }
        // Any failed save ends the child with 1.
        if (st.LastWriteError() != 0) return 1;
      }
      return 0;
    };
  };
  const pid_t children[] = {StartChild(writer(1)), StartChild(writer(2))};
  ASSERT_GT(children[0], 0);
  ASSERT_GT(children[1], 0);

  // Meanwhile every look at the file, raw or through a storage, finds one complete set.
  TSettingsStorage reader(path);
  int looks = 0, torn = 0;
  int exits[2] = {-2, -2};
  // Only a failing test meets the bound; it must not hang the whole suite.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (exits[0] == -2 || exits[1] == -2) {
    // Past the bound, each unreaped child is killed. The next waitpid then reaps it as not exited
    // normally, which ends the loop.
    if (std::chrono::steady_clock::now() > giveUp) {
      for (int i = 0; i < 2; ++i)
        if (exits[i] == -2) ::kill(children[i], SIGKILL);
    }
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      if (exits[i] == -2 && ::waitpid(children[i], &status, WNOHANG) == children[i])
        exits[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const test::Bytes bytes = ReadFileBytes(path);
    // Before the first save there is nothing to check, so empty reads are not counted as looks.
    if (bytes.empty()) continue;
    ++looks;
    if (!CompleteFile(bytes)) ++torn;
    // Every eighth look also reads through the storage, so its view of the file is checked without
    // slowing the raw reads.
    if (looks % 8 == 0 && !CompleteSet(reader.Ini())) ++torn;
  }
  EXPECT_EQ(exits[0], 0);
  EXPECT_EQ(exits[1], 0);
  EXPECT_GT(looks, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(CompleteFile(ReadFileBytes(path)));
  // Only the settings file and its lock file remain, so no temporary file outlived a save.
  EXPECT_EQ(FolderEntries(dir.Path()),
            (std::set<std::string>{"VarloPlayer.ini", "VarloPlayer.ini.lock"}));
}

}  // namespace
}  // namespace varlo::player
