#include "tags/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <stdexcept>

#include "support/test_files.h"

namespace varlo::tags {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using test::FolderEntries;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

void Write(AtomicFile& f, const std::string& text) {
  f.Stream().WriteBuffer(text.data(), std::int64_t(text.size()));
}

TEST(AtomicFileTest, CommitPutsNewContentInPlaceWithOldMode) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  AtomicFile f(target, "ChangeTagSize");
  EXPECT_EQ(f.TempPath().rfind(dir.File("ChangeTagSize"), 0), 0u) << f.TempPath();
  EXPECT_EQ(f.TempPath().substr(f.TempPath().size() - 4), ".tmp");
  EXPECT_EQ(ModeOf(f.TempPath()), 0600u);
  Write(f, "new");
  EXPECT_EQ(ReadFileBytes(target), BytesOf("old"));
  EXPECT_EQ(f.Commit(), 0);
  EXPECT_FALSE(f.Pending());
  EXPECT_THROW(f.Stream(), std::logic_error);
  EXPECT_EQ(ReadFileBytes(target), BytesOf("new"));
  EXPECT_EQ(ModeOf(target), 0604u);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST(AtomicFileTest, NewFileGetsModeOfUmask) {
  TempDir dir;
  mode_t saved = umask(027);
  {
    AtomicFile f(dir.File("new.mp3"));
    Write(f, "data");
    EXPECT_EQ(f.Commit(), 0);
  }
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
  EXPECT_EQ(f.Commit(), EISDIR);
  EXPECT_EQ(ReadFileBytes(target + "/keep"), BytesOf("x"));
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST(AtomicFileTest, EachTempFileIsNew) {
  TempDir dir;
  std::string target = dir.File("song.mp3");
  WriteFileBytes(target, BytesOf("old"));
  AtomicFile a(target);
  AtomicFile b(target);
  EXPECT_NE(a.TempPath(), b.TempPath());
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 3u);
}

TEST(AtomicFileTest, LongNameCutAtCharacterBoundary) {
  TempDir dir;
  std::string name = "a";
  for (int i = 0; i < 120; ++i) name += "\xC3\xA9";  // é
  std::string target = dir.File(name + ".mp3");
  WriteFileBytes(target, BytesOf("old"));
  AtomicFile f(target);
  std::string tempName = f.TempPath().substr(dir.Path().size() + 1);
  EXPECT_LE(tempName.size(), 255u);
  std::string prefix = tempName.substr(0, tempName.size() - 10);  // unique part and ".tmp"
  EXPECT_EQ(name.rfind(prefix, 0), 0u);
  EXPECT_EQ(static_cast<unsigned char>(prefix.back()), 0xA9);
}

TEST(AtomicFileTest, PrefixFromFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/music/song.mp3", "song."},
      {"song", "song."},
      {"dir/.hidden", ".hidden."},
      {"a.b.c", "a.b."},
  };
  for (const auto& [path, prefix] : cases) EXPECT_EQ(TempPrefixFor(path), prefix) << path;
}

}  // namespace
}  // namespace varlo::tags
