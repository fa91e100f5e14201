/*
 * Tests AtomicFile, which writes a hidden, locked temporary copy beside a target and renames it
 * into place on Commit, and TempNameStem, which derives that copy's name. The tests check content
 * and mode after Commit, umask-based mode for new files, and that an exception, Abort or failed
 * rename leaves the target alone with no temporary behind. Others cover cutting long UTF-8 names,
 * and recovery at construction: unlocked copies left by killed writers are removed, and a
 * ".varlo-bak" backup of an interrupted in-place change is put back with an EID3Error. Locks are
 * probed with flock from a second descriptor.
 */
#include "tags/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <set>
#include <stdexcept>

#include "support/test_files.h"
#include "tags/id3_error.h"

namespace varlo::tags {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using test::FolderEntries;

// Permission bits only (07777), as the tests compare them with chmod and umask values.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Writes go to the temporary copy's stream; the target is untouched until Commit.
void Write(AtomicFile& f, const std::string& text) {
  f.Stream().WriteBuffer(text.data(), std::int64_t(text.size()));
}

// A separate open makes a new open file description, so this flock contends with AtomicFile's lock
// even in the same process; EWOULDBLOCK means someone else holds it, and on success close releases
// the probe's lock.
bool LockedByOthers(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

TEST(AtomicFileTest, CommitPutsNewContentInPlaceWithOldMode) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  AtomicFile f(target);
  // Hidden, named after its song, and locked while it is written.
  const std::string name = f.TempPath().substr(dir.Path().size() + 1);
  // The ".song.mp3." stem, six letters or digits, then ".varlo-tmp".
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\.song\.mp3\.[A-Za-z0-9]{6}\.varlo-tmp)")))
      << name;
  EXPECT_TRUE(LockedByOthers(f.TempPath()));
  // The copy is 0600 while pending, whatever the target's mode; the target's 0604 is checked only
  // after Commit.
  EXPECT_EQ(ModeOf(f.TempPath()), 0600u);
  Write(f, "new");
  EXPECT_EQ(ReadFileBytes(target), BytesOf("old"));
  EXPECT_EQ(f.Commit(), 0);
  EXPECT_FALSE(f.Pending());
  // After Commit the stream is gone and asking for it throws logic_error.
  EXPECT_THROW(f.Stream(), std::logic_error);
  EXPECT_EQ(ReadFileBytes(target), BytesOf("new"));
  EXPECT_EQ(ModeOf(target), 0604u);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST(AtomicFileTest, NewFileGetsModeOfUmask) {
  TempDir dir;
  // Expects 0640 below, the result of masking 0666 with umask 027.
  mode_t saved = umask(027);
  {
    AtomicFile f(dir.File("new.mp3"));
    Write(f, "data");
    EXPECT_EQ(f.Commit(), 0);
  }
  // Restored right after the block so later tests run under the old umask.
  umask(saved);
  EXPECT_EQ(ModeOf(dir.File("new.mp3")), 0640u);
}

TEST(AtomicFileTest, ExceptionBeforeCommitLeavesTargetAlone) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  try {
    AtomicFile f(target);
    Write(f, "half");
    // The throw unwinds f before any Commit; its destructor must remove the temporary.
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadFileBytes(target), BytesOf("old"));
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST(AtomicFileTest, FailedRenameReportsErrorAndRemovesTemp) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  AtomicFile f(target);
  Write(f, "new");
  // A folder with content now has the name: rename(2) must refuse.
  ASSERT_EQ(unlink(target.c_str()), 0);
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  WriteFileBytes(target + "/keep", BytesOf("x"));
  // Commit reports rename's errno, EISDIR for a file renamed over a folder, instead of throwing.
  EXPECT_EQ(f.Commit(), EISDIR);
  EXPECT_EQ(ReadFileBytes(target + "/keep"), BytesOf("x"));
  // The temporary is gone even though the rename failed.
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST(AtomicFileTest, EachTempFileIsNew) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  AtomicFile a(target);
  AtomicFile b(target);
  EXPECT_NE(a.TempPath(), b.TempPath());
  // Both copies exist at once beside the target: three entries.
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 3u);
}

TEST(AtomicFileTest, LongNameCutAtCharacterBoundary) {
  TempDir dir;
  std::string name = "a";
  // "a", 120 two-byte é and ".mp3" make 245 bytes; with a dot, a dot, six unique characters and
  // ".varlo-tmp" that is 263, over 255, so the stem must be cut.
  for (int i = 0; i < 120; ++i) name += "\xC3\xA9";  // é
  std::string target = dir.File(name + ".mp3");
  WriteFileBytes(target, BytesOf("old"));
  AtomicFile f(target);
  std::string tempName = f.TempPath().substr(dir.Path().size() + 1);
  EXPECT_LE(tempName.size(), 255u);
  // A dot, the cut name, a dot, the unique part and ".varlo-tmp".
  std::string cutName = tempName.substr(1, tempName.size() - 1 - 1 - 6 - 10);
  EXPECT_EQ(name.rfind(cutName, 0), 0u);
  // Ending on 0xA9, the second byte of é, shows the cut fell between characters, not inside one.
  EXPECT_EQ(static_cast<unsigned char>(cutName.back()), 0xA9);
  // TempNameStem gives the same cut name, with both dots around it.
  EXPECT_EQ(TempNameStem(target), "." + cutName + ".");
}

TEST(AtomicFileTest, StemFromFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/music/song.mp3", ".song.mp3."},
      {"song", ".song."},
      {"dir/.hidden", "..hidden."},
  };
  // Only the last path part counts: the folder goes, and a leading dot is kept, so a hidden name
  // gets two dots.
  for (const auto& [path, stem] : cases) EXPECT_EQ(TempNameStem(path), stem) << path;
}

// A writer killed before Commit leaves its copy, unlocked; the next rewrite
// of the same file takes it away, and one still being written stays.
TEST(AtomicFileTest, CopyOfAKilledWriterGoesWithTheNextRewrite) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  // The child makes a copy and exits without unwinding; its flock lock ends with the process,
  // leaving an unlocked leftover.
  const pid_t pid = fork();
  if (pid == 0) {
    AtomicFile f(target);
    f.Stream().WriteBuffer("half", 4);
    _exit(0);  // no destructor runs, as after a kill
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The target plus the killed child's copy.
  ASSERT_EQ(FolderEntries(dir.Path()).size(), 2u);

  // busy holds its lock while f is made: f's constructor must remove the unlocked leftover yet
  // keep busy's copy.
  AtomicFile busy(target);
  AtomicFile f(target);
  EXPECT_EQ(FolderEntries(dir.Path()),
            (std::set<std::string>{"song.mp3", busy.TempPath().substr(dir.Path().size() + 1),
                                   f.TempPath().substr(dir.Path().size() + 1)}));
  Write(f, "new");
  EXPECT_EQ(f.Commit(), 0);
  // Abort removes busy's copy, leaving only the target.
  busy.Abort();
  EXPECT_EQ(ReadFileBytes(target), BytesOf("new"));
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

// A backup name built by hand from the target's inode number, as the recovery tests need.
std::string BackupName(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return ".song.mp3." + std::to_string(st.st_ino) + ".varlo-bak";
}

// A change in place killed after its backup copy was made: the next rewrite
// puts the copy back, says so and writes nothing, as what its caller read
// may be torn; the one after goes ahead.
TEST(AtomicFileTest, BackupOfAKilledChangeInPlaceIsPutBack) {
  TempDir dir;
  const std::string target = dir.File("song.mp3");
  // The target stands for a torn in-place change; the backup beside it holds the whole old content
  // under the target's inode.
  WriteFileBytes(target, BytesOf("half new, half o"));
  const std::string backup = BackupName(target);
  WriteFileBytes(dir.File(backup), BytesOf("the whole old file"));
  struct stat before {};
  stat(target.c_str(), &before);
  try {
    AtomicFile f(target);
    // Reached only when the constructor did not throw.
    ADD_FAILURE() << "no word of the interrupted change";
  } catch (const EID3Error& e) {
    EXPECT_NE(std::string(e.what()).find("was cut short"), std::string::npos) << e.what();
  }
  struct stat after {};
  stat(target.c_str(), &after);
  // Same inode: the backup's bytes were put back into the target file itself, not renamed over it.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFileBytes(target), BytesOf("the whole old file"));
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
  // With the backup gone, the next rewrite goes ahead normally.
  AtomicFile f(target);
  Write(f, "new");
  EXPECT_EQ(f.Commit(), 0);
  EXPECT_EQ(ReadFileBytes(target), BytesOf("new"));
}

// A copy of another file that took the name since, or one that a running
// change holds, is not put back.
TEST(AtomicFileTest, BackupOfAnotherFileOrOfARunningChangeStays) {
  TempDir dir;
  const std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("current"));
  const std::string held = BackupName(target);
  // Inode 1 stands for some other file that held the name, so this backup must stay.
  const std::string foreign = ".song.mp3.1.varlo-bak";
  WriteFileBytes(dir.File(held), BytesOf("held"));
  WriteFileBytes(dir.File(foreign), BytesOf("another file's"));
  // An exclusive flock on the matching backup stands for a change still running elsewhere.
  const int busy = open(dir.File(held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  {
    AtomicFile f(target);
    Write(f, "new");
    EXPECT_EQ(f.Commit(), 0);
  }
  close(busy);
  EXPECT_EQ(ReadFileBytes(target), BytesOf("new"));
  // Both backups survive, and the target took the new content untouched by either.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"song.mp3", held, foreign}));
}

}  // namespace
}  // namespace varlo::tags
