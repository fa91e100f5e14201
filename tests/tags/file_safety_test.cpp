// What every routine that rewrites an audio file promises beyond its bytes: it
// needs the right to write the file itself, the file keeps its owner, group,
// mode, extended attributes, ACL and other names, its temporary copies are its
// own and do not outlive a crash, and a failure says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "support/other_user.h"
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

Bytes PictureBody(std::size_t bytes) {
  return Concat({Bytes{0}, BytesOf("image/jpeg"), Bytes{0, 3, 0}, Bytes(bytes, 0xAB)});
}

// A song with a title, a picture, padding and an ID3v1 tag; its tag area
// exceeds 64 KiB with the default picture.
Bytes Song(std::size_t titleLength = 5, std::size_t pictureBytes = 80 * 1024) {
  const Bytes body =
      Concat({test::Frame(3, "TIT2", test::Latin1Text(std::string(titleLength, 't'))),
              test::Frame(3, "APIC", PictureBody(pictureBytes))});
  return Concat({test::Tag(3, body, 100), test::FakeAudio(5000), test::ID3v1Block()});
}

// The same song with its tag appended after the audio, before the ID3v1 tag,
// as some encoders write it.
Bytes SongWithTagAtTheEnd() {
  const Bytes body = Concat({test::Frame(4, "TIT2", test::Latin1Text("ttttt")),
                             test::Frame(4, "APIC", PictureBody(80 * 1024))});
  return Concat({test::FakeAudio(5000), test::TagWithFooter(body), test::ID3v1Block()});
}

void SetTitle(TID3Controller& tag, std::size_t length) {
  TID3Frame* f = nullptr;
  tag.FindFirstFrame(fiTitle, f);
  dynamic_cast<TID3CustomTextFrame&>(*f).SetText(std::u16string(length, u'x'));
}

// True when the file was rewritten; false when the routine refused or failed.
bool Committed(const std::string& path, const std::function<void(TID3Controller&)>& edit) {
  try {
    TID3Controller tag;
    tag.SetFileName(path);
    tag.Open();
    edit(tag);
    tag.Commit();
    return true;
  } catch (const EID3Error&) {
    return false;
  }
}

bool StrippedPictures(const std::string& path) {
  try {
    TID3Controller tag;
    return StripPictureFrames(tag, path);
  } catch (const EID3Error&) {
    return false;
  }
}

struct Rewrite {
  const char* name;
  std::function<bool(const std::string&)> run;
  bool readsFirst = false;  // reads the tag before it rewrites the file
  Bytes (*song)() = [] { return Song(); };
};

const Rewrite kRewrites[] = {
    {"StripID3v1", [](const std::string& p) { return StripTrailingID3v1Tag(p) == kStripDone; }},
    {"StripID3v2", [](const std::string& p) { return StripID3v2Tag(p) == kStripDone; }},
    {"StripPictures", StrippedPictures, true},
    {"GrowingCommit",
     [](const std::string& p) {
       return Committed(p, [](TID3Controller& t) { SetTitle(t, 200000); });
     },
     true},
    {"LargeTagCommit",
     [](const std::string& p) { return Committed(p, [](TID3Controller& t) { SetTitle(t, 3); }); },
     true},
    {"Erase",
     [](const std::string& p) {
       try {
         TID3Controller tag;
         tag.SetFileName(p);
         tag.Erase();
         return true;
       } catch (const EID3Error&) {
         return false;
       }
     }},
    // A tag read from the end of the file moves to its start.
    {"CommitOfATagAtTheEnd",
     [](const std::string& p) { return Committed(p, [](TID3Controller& t) { SetTitle(t, 3); }); },
     true, SongWithTagAtTheEnd},
    {"StripPicturesOfATagAtTheEnd", StrippedPictures, true, SongWithTagAtTheEnd},
    {"StripID3v2AtTheEnd", [](const std::string& p) { return StripID3v2Tag(p) == kStripDone; },
     false, SongWithTagAtTheEnd},
};

void PrintTo(const Rewrite& r, std::ostream* os) { *os << r.name; }

std::string NameOf(const ::testing::TestParamInfo<Rewrite>& info) { return info.param.name; }

struct FileState {
  Bytes bytes;
  uid_t uid;
  gid_t gid;
  unsigned mode;
  ino_t inode;
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {ReadFileBytes(path), st.st_uid, st.st_gid, st.st_mode & 07777u, st.st_ino};
}

// ---- Rights ----

class FileRightsTest : public ::testing::TestWithParam<Rewrite> {
 protected:
  // A folder that any user may write into, without the sticky bit, holding
  // song.mp3 of owner with mode.
  void SetUp() override {
    if (!test::CanReach(test::PlainUser(), dir_.Path()))
      GTEST_SKIP() << "a plain user cannot reach " << dir_.Path();
  }
  std::string PutSong(uid_t owner, unsigned mode) {
    EXPECT_EQ(chmod(dir_.Path().c_str(), 0777), 0);
    const std::string path = dir_.File("song.mp3");
    WriteFileBytes(path, GetParam().song());
    if (test::CanActAsAnyUser()) {
      EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    }
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  bool RunAs(uid_t user, const std::string& path) {
    const int r = test::RunAsUser(user, [&] { return GetParam().run(path) ? 1 : 0; });
    EXPECT_GE(r, 0) << "the child could not act as user " << user;
    return r == 1;
  }
  TempDir dir_;
};

TEST_P(FileRightsTest, ReadOnlyFileStaysAsItWas) {
  const uid_t user = test::PlainUser();
  const std::string path = PutSong(user, 0444);
  const FileState before = StateOf(path);
  EXPECT_FALSE(RunAs(user, path));
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.mode, 0444u);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(FolderEntries(dir_.Path()), std::set<std::string>{"song.mp3"});
}

TEST_P(FileRightsTest, AnotherUsersFileInAnOpenFolderStaysTheirs) {
  if (!test::CanActAsAnyUser()) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string path = PutSong(test::kAnotherUser, 0644);
  const FileState before = StateOf(path);
  EXPECT_FALSE(RunAs(test::kSomeUser, path));
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.uid, test::kAnotherUser);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(FolderEntries(dir_.Path()), std::set<std::string>{"song.mp3"});
}

TEST_P(FileRightsTest, FileWritableByAllKeepsOwnerGroupAndMode) {
  if (!test::CanActAsAnyUser()) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string path = PutSong(test::kAnotherUser, 0666);
  const FileState before = StateOf(path);
  EXPECT_TRUE(RunAs(test::kSomeUser, path));
  const FileState after = StateOf(path);
  EXPECT_NE(after.bytes, before.bytes);
  EXPECT_EQ(after.uid, test::kAnotherUser);
  EXPECT_EQ(after.gid, static_cast<gid_t>(test::kAnotherUser));
  EXPECT_EQ(after.mode, 0666u);
  EXPECT_EQ(FolderEntries(dir_.Path()), std::set<std::string>{"song.mp3"});
}

TEST_P(FileRightsTest, OwnerGroupAndModeKeptForRoot) {
  if (!test::CanActAsAnyUser()) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string path = PutSong(test::kAnotherUser, 0640);
  EXPECT_TRUE(GetParam().run(path));
  const FileState after = StateOf(path);
  EXPECT_EQ(after.uid, test::kAnotherUser);
  EXPECT_EQ(after.gid, static_cast<gid_t>(test::kAnotherUser));
  EXPECT_EQ(after.mode, 0640u);
}

INSTANTIATE_TEST_SUITE_P(All, FileRightsTest, ::testing::ValuesIn(kRewrites), NameOf);

// ---- What the file is beyond its bytes ----

std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
}

// An access ACL as the kernel takes it: owner rw, another user rw, owning
// group r, mask rw, others r. The mask puts rw in the mode's group bits.
std::string AclGrantingAnotherUser() {
  std::string acl;
  auto add = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(v >> (8 * i)));
  };
  add(2, 4);  // version
  const std::uint32_t anyone = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {{0x01, 6, anyone},
                                      {0x02, 6, test::kAnotherUser},
                                      {0x04, 4, anyone},
                                      {0x10, 6, anyone},
                                      {0x20, 4, anyone}};
  for (const auto& e : entries) {
    add(e[0], 2);
    add(e[1], 2);
    add(e[2], 4);
  }
  return acl;
}

class FileIdentityTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(FileIdentityTest, AttributesAndAclStayAndNoBitWidens) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, GetParam().song());
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string acl = AclGrantingAnotherUser();
  if (setxattr(path.c_str(), "user.note", "mine", 4, 0) != 0 ||
      setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no extended attributes or ACLs here: " << std::strerror(errno);
  const FileState before = StateOf(path);
  ASSERT_EQ(before.mode, 0664u);
  const std::string aclBefore = AttributeOf(path, "system.posix_acl_access");

  EXPECT_TRUE(GetParam().run(path));
  const FileState after = StateOf(path);
  EXPECT_NE(after.bytes, before.bytes);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.uid, before.uid);
  EXPECT_EQ(after.gid, before.gid);
  EXPECT_EQ(AttributeOf(path, "user.note"), "mine");
  EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), aclBefore);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

TEST_P(FileIdentityTest, FolderDefaultAclDoesNotReachTheFile) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, GetParam().song());
  const std::string acl = AclGrantingAnotherUser();
  // Files made in the folder from now on inherit it; the song has none.
  if (setxattr(dir.Path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  const FileState before = StateOf(path);
  EXPECT_TRUE(GetParam().run(path));
  EXPECT_EQ(StateOf(path).mode, before.mode);
  EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), "<none>");
}

TEST_P(FileIdentityTest, HardLinksStayOneFile) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const std::string other = dir.File("other name.mp3");
  WriteFileBytes(path, GetParam().song());
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  const FileState before = StateOf(path);
  EXPECT_TRUE(GetParam().run(path));
  const FileState after = StateOf(path);
  EXPECT_NE(after.bytes, before.bytes);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(StateOf(other).inode, before.inode);
  EXPECT_EQ(StateOf(other).bytes, after.bytes);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"song.mp3", "other name.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(All, FileIdentityTest, ::testing::ValuesIn(kRewrites), NameOf);

// A change in place killed mid-write leaves a torn file and a whole copy of
// the old one; the next reader of the tag puts the copy back and reads that.
TEST(InterruptedChangeTest, TornFileIsPutBackWhenItIsRead) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const Bytes whole = Song();
  Bytes torn = whole;
  torn.resize(whole.size() / 2);
  WriteFileBytes(path, torn);
  const std::string backup =
      dir.File(".song.mp3." + std::to_string(StateOf(path).inode) + ".varlo-bak");
  WriteFileBytes(backup, whole);
  TID3Controller tag;
  tag.SetFileName(path);
  ASSERT_NO_THROW(tag.Open());
  EXPECT_EQ(tag.FrameCount(), 2);
  EXPECT_EQ(ReadFileBytes(path), whole);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

// ---- Temporary copies ----

class LeftoverTest : public ::testing::TestWithParam<Rewrite> {};

// A killed rewrite leaves its hidden copy; the next rewrite of the same song
// takes it away, but never a copy still being written or a file that only
// looks alike; another song's copy goes only with a read of the folder's songs.
TEST_P(LeftoverTest, NextRewriteRemovesOnlyItsSongsUnlockedCopies) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, GetParam().song());
  const std::string stale = ".song.mp3.Ab12Cd.varlo-tmp";
  const std::set<std::string> kept = {
      "song.mp3",
      ".song.mp3.Zz99Yy.varlo-tmp",  // locked below: still being written
      ".song.mp3.Qq11Ww.varlo-tmp",  // a symbolic link
      ".other.mp3.Ab12Cd.varlo-tmp",
      ".song.mp3.Ab12Cd.varlo-tmp.bak",
      ".song.mp3.Ab1.varlo-tmp",
      "song.mp3.Ab12Cd.varlo-tmp",
      "song.tmp",
  };
  for (const std::string& name : kept)
    if (name != "song.mp3" && name != ".song.mp3.Qq11Ww.varlo-tmp")
      WriteFileBytes(dir.File(name), BytesOf("mine"));
  ASSERT_EQ(symlink("song.tmp", dir.File(".song.mp3.Qq11Ww.varlo-tmp").c_str()), 0);
  WriteFileBytes(dir.File(stale), BytesOf("half a copy"));
  const int busy = open(dir.File(".song.mp3.Zz99Yy.varlo-tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);

  EXPECT_TRUE(GetParam().run(path));
  close(busy);
  std::set<std::string> left = kept;
  if (GetParam().readsFirst) left.erase(".other.mp3.Ab12Cd.varlo-tmp");
  EXPECT_EQ(FolderEntries(dir.Path()), left);
  EXPECT_EQ(ReadFileBytes(dir.File("song.tmp")), BytesOf("mine"));
}

INSTANTIATE_TEST_SUITE_P(All, LeftoverTest, ::testing::ValuesIn(kRewrites), NameOf);

TEST(LeftoverInPlaceTest, CommitInPlaceRemovesThemToo) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, Song(5, 1000));
  WriteFileBytes(dir.File(".song.mp3.Ab12Cd.varlo-tmp"), BytesOf("half a copy"));
  const ino_t inode = StateOf(path).inode;
  EXPECT_TRUE(Committed(path, [](TID3Controller& t) { SetTitle(t, 3); }));
  EXPECT_EQ(StateOf(path).inode, inode);
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

// A read of any song clears what killed rewrites left in its folder: copies
// nobody holds, and records of changes in place whose file is gone. What a
// running rewrite holds, another file's record and look-alikes stay. The
// folder is looked through again once it has changed.
TEST(LeftoverReadTest, ReadingASongClearsWhatKilledRewritesLeftInItsFolder) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, Song(5, 1000));
  WriteFileBytes(dir.File("other.mp3"), Song(5, 1000));
  const std::string otherRecord =
      ".other.mp3." + std::to_string(StateOf(dir.File("other.mp3")).inode) + ".varlo-jnl";
  const std::set<std::string> kept = {"song.mp3",
                                      "other.mp3",
                                      ".song.mp3.Zz99Yy.varlo-tmp",
                                      otherRecord,
                                      "song.tmp",
                                      ".song.mp3.Ab1.varlo-tmp",
                                      ".song.mp3.1.varlo-bak"};
  for (const std::string& name : kept)
    if (name.front() == '.' || name == "song.tmp") WriteFileBytes(dir.File(name), BytesOf("x"));
  for (const char* gone :
       {".song.mp3.Ab12Cd.varlo-tmp", ".other.mp3.Ab12Cd.varlo-tmp", ".gone.mp3.1.varlo-jnl"})
    WriteFileBytes(dir.File(gone), BytesOf("x"));
  const int busy = open(dir.File(".song.mp3.Zz99Yy.varlo-tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  TID3Controller tag;
  tag.SetFileName(path);
  ASSERT_NO_THROW(tag.Open());
  EXPECT_EQ(FolderEntries(dir.Path()), kept);

  tag.Close();
  WriteFileBytes(dir.File(".other.mp3.Qq11Ww.varlo-tmp"), BytesOf("x"));
  ASSERT_NO_THROW(tag.Open());
  close(busy);
  EXPECT_EQ(FolderEntries(dir.Path()), kept);
}

// ---- Messages ----

// Runs work in a child whose files may not grow past limit bytes, as on a
// full disk, and hands back the message it produced.
std::string MessageWithFileSizeLimit(rlim_t limit, const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    const std::string m = work();
    (void)!write(fds[1], m.data(), m.size());
    _exit(0);
  }
  close(fds[1]);
  std::string message;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return message;
}

TEST(FailureMessageTest, FullDiskSaysWhy) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  // The tag left after the pictures go is larger than the limit.
  WriteFileBytes(path, Song(20000));
  const std::string reason = std::strerror(EFBIG);
  const std::string message = MessageWithFileSizeLimit(4096, [&] {
    try {
      TID3Controller tag;
      StripPictureFrames(tag, path);
      return std::string("no failure");
    } catch (const EID3Error& e) {
      return std::string(e.what());
    }
  });
  EXPECT_NE(message.find(reason), std::string::npos) << message;
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
  EXPECT_EQ(ReadFileBytes(path), Song(20000));
}

TEST(FailureMessageTest, RemovalCodesComeWithTheSystemsReason) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, Song(20000));
  const std::string answer = MessageWithFileSizeLimit(4096, [&] {
    const std::int32_t code = StripTrailingID3v1Tag(path);
    return std::to_string(code) + " " + std::to_string(StripSystemError());
  });
  EXPECT_EQ(answer, std::to_string(kStripV1CopyFailed) + " " + std::to_string(EFBIG));

  EXPECT_EQ(StripID3v2Tag(dir.File("missing.mp3")), kStripFailed);
  EXPECT_EQ(StripSystemError(), ENOENT);
  EXPECT_EQ(StripID3v2Tag(path), kStripDone);
  EXPECT_EQ(StripSystemError(), 0);
}

// ---- Commit in place or through a copy ----

// A tag that fits its old space is written over it when the area is small;
// above 64 KiB the file is rebuilt, so a kill cannot leave half a new tag.
TEST(CommitPathTest, LargeTagAreaIsRebuiltSmallOneWrittenInPlace) {
  struct Case {
    std::size_t picture;
    bool inPlace;
  };
  for (const Case c : {Case{1000, true}, Case{60 * 1024, true}, Case{80 * 1024, false}}) {
    TempDir dir;
    const std::string path = dir.File("song.mp3");
    const Bytes before = Song(100, c.picture);
    WriteFileBytes(path, before);
    const FileState old = StateOf(path);
    ASSERT_TRUE(Committed(path, [](TID3Controller& t) { SetTitle(t, 50); })) << c.picture;
    const FileState now = StateOf(path);
    EXPECT_EQ(now.inode == old.inode, c.inPlace) << c.picture;
    // Same size, same audio and ID3v1 tag; the title shrank by 50 bytes.
    ASSERT_EQ(now.bytes.size(), before.size());
    const std::size_t audio = test::FakeAudio(5000).size() + 128;
    EXPECT_TRUE(std::equal(now.bytes.end() - audio, now.bytes.end(), before.end() - audio));
    EXPECT_NE(now.bytes, before);
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
  }
}

}  // namespace
}  // namespace varlo::tags
