// A change written over a file's own bytes behind a record of them, and what
// the next reader makes of a record that a cut left: the records here are
// written as the library writes them, since files of an older run must still
// be understood.
#include "tags/journalled_overwrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/other_user.h"
#include "support/test_files.h"
#include "tags/atomic_file.h"
#include "tags/id3_error.h"

namespace varlo::tags {
namespace {

using test::Bytes;
using test::BytesOf;
using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The stat result is not checked; st starts zeroed, so a path that cannot be read yields inode 0.
// The inode shows that the file was changed in place and also names the record.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Byte i is (i * 13 + seed) mod 256, so Numbered(3, 1) is {1, 14, 27}. Two seeds below 256 give
// arrays that differ at every position, which lets the tests tell old bytes from new ones
// anywhere.
Bytes Numbered(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return b;
}

// The reflected CRC-32 used by zlib (polynomial 0xEDB88320, all-ones start, final inversion). 0u -
// (crc & 1u) is all ones only when the low bit is set, so the polynomial is XORed in without a
// branch.
std::uint32_t Crc32(const Bytes& b) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t byte : b) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes v little-endian, low byte first; v = 0x0102 with bytes = 2 appends 02 01. Bits above the
// given width are dropped.
void Append(Bytes& to, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// "VarloPlayer jnl1", the file's size, offset, length, old bytes, new bytes, CRC-32.
Bytes Record(std::uint64_t fileSize, std::uint64_t offset, const Bytes& old, const Bytes& now) {
  Bytes r = BytesOf("VarloPlayer jnl1");
  Append(r, fileSize, 8);
  Append(r, offset, 8);
  Append(r, old.size(), 8);
  r.insert(r.end(), old.begin(), old.end());
  r.insert(r.end(), now.begin(), now.end());
  // The checksum covers everything before it: the tag, the three numbers and both byte runs. The
  // new bytes have no length of their own and must be as long as the old ones. With 9000-byte runs
  // the record is 16 + 24 + 18000 + 4 = 18044 bytes.
  Append(r, Crc32(r), 4);
  return r;
}

// A hidden file beside the song, named after "song.mp3" and the song's inode. It only fits a song
// of that name, and the song must already exist for its inode to be read.
std::string RecordPath(const TempDir& dir, const std::string& path) {
  return dir.File(".song.mp3." + std::to_string(InodeOf(path)) + ".varlo-jnl");
}

// Writes 6000 bytes at offset 100 through a symlink. The test checks that only bytes 100 to 6099
// change, that both hard links still share the inode, that an extended attribute survives, and
// that no record or other file is left behind.
TEST(OverwriteInPlaceTest, FileKeepsItsInodeNamesAndAttributesAndNothingIsLeft) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const Bytes before = Numbered(20000, 1);
  WriteFileBytes(path, before);
  ASSERT_EQ(link(path.c_str(), dir.File("other name").c_str()), 0);
  ASSERT_EQ(symlink("song.mp3", dir.File("link.mp3").c_str()), 0);
  // Some file systems refuse user attributes; the attribute check then drops out instead of
  // failing.
  const bool attributes = setxattr(path.c_str(), "user.note", "mine", 4, 0) == 0;
  const ino_t inode = InodeOf(path);
  const Bytes change = Numbered(6000, 7);

  OverwriteInPlace(dir.File("link.mp3"), 100, change.data(), std::int64_t(change.size()));
  Bytes expected = before;
  std::copy(change.begin(), change.end(), expected.begin() + 100);
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(InodeOf(path), inode);
  EXPECT_EQ(InodeOf(dir.File("other name")), inode);
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.note", value, sizeof value), 4);
  }
  EXPECT_EQ(FolderEntries(dir.Path()),
            (std::set<std::string>{"song.mp3", "other name", "link.mp3"}));
}

// 4000 + 2000 runs past the 5000-byte file, 65537 is one byte over 64 KiB, and -1 is a negative
// offset. Each must throw and leave the file byte for byte as it was. big holds 70000 bytes, so
// the source buffer is always long enough.
TEST(OverwriteInPlaceTest, WhatCannotBeWrittenInPlaceIsRefusedWithTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const Bytes before = Numbered(5000, 1);
  WriteFileBytes(path, before);
  const Bytes big = Numbered(70000, 2);
  struct Case {
    const char* what;
    std::int64_t offset;
    std::int64_t size;
  };
  for (const Case c : {Case{"past the end", 4000, 2000}, Case{"over 64 KiB", 0, 65537},
                       Case{"a negative offset", -1, 10}}) {
    EXPECT_THROW(OverwriteInPlace(path, c.offset, big.data(), c.size), EID3Error) << c.what;
    EXPECT_EQ(ReadFileBytes(path), before) << c.what;
  }
  // A FIFO is refused by its file type, and the error text must say so; ADD_FAILURE records the
  // case where nothing was thrown.
  ASSERT_EQ(mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);
  try {
    OverwriteInPlace(dir.File("fifo.mp3"), 0, big.data(), 10);
    ADD_FAILURE() << "a FIFO was written";
  } catch (const EID3Error& e) {
    EXPECT_NE(std::string(e.what()).find("Not a regular file"), std::string::npos) << e.what();
  }
  // Refused calls leave neither a record nor any other new entry.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"song.mp3", "fifo.mp3"}));
}

// A song others may write in a folder only its owner may add to: the
// change is still made, without its record.
TEST(OverwriteInPlaceTest, AWritableFileInAFolderThatTakesNoRecordIsStillChanged) {
  TempDir dir;
  // The change runs as a plain user, so folder permissions apply to it.
  const uid_t user = test::PlainUser();
  if (!test::CanReach(user, dir.Path())) GTEST_SKIP() << "a plain user cannot reach the folder";
  const std::string path = dir.File("song.mp3");
  WriteFileBytes(path, Numbered(5000, 1));
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  // The folder takes no new entries from the user making the change: 0755 when that user is not
  // the owner, and 0555 when the test runs as the owner itself.
  ASSERT_EQ(chmod(dir.Path().c_str(), test::CanActAsAnyUser() ? 0755 : 0555), 0);
  const Bytes change = Numbered(3000, 9);
  // Yields 1 if the overwrite returned and 0 if it threw, so the outcome crosses the user switch
  // as a plain number.
  const int changed = test::RunAsUser(user, [&] {
    try {
      OverwriteInPlace(path, 0, change.data(), std::int64_t(change.size()));
      return 1;
    } catch (const EID3Error&) {
      return 0;
    }
  });
  // Write access is restored before the checks, so the folder can be cleaned up whatever they
  // find.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
  EXPECT_EQ(changed, 1);
  Bytes expected = Numbered(5000, 1);
  std::copy(change.begin(), change.end(), expected.begin());
  EXPECT_EQ(ReadFileBytes(path), expected);
  // No record could be created and none appears.
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"});
}

// The file as a cut left it beside a record of old and new bytes: what the
// next reader puts back, and what it leaves.
TEST(InterruptedOverwriteTest, NextReaderPutsBackATornChangeAndOnlyThat) {
  const Bytes old = Numbered(9000, 1);
  const Bytes now = Numbered(9000, 2);
  const Bytes tail = Numbered(3000, 3);
  // Each file is a covered area followed by a 3000-byte tail that the record does not describe.
  auto file = [&](const Bytes& area) { return test::Concat({area, tail}); };
  // A cut after the first 4096 bytes: those are new and the rest is old.
  Bytes torn = old;
  std::copy(now.begin(), now.begin() + 4096, torn.begin());
  Bytes foreign = torn;
  // Byte 5000 lies in the old part. With old 233 and new 234 it becomes 233 ^ 234 ^ 0xFF = 252,
  // matching neither, so the file has changed in some third way.
  foreign[5000] = static_cast<std::uint8_t>(old[5000] ^ now[5000] ^ 0xFF);
  struct Case {
    const char* what;
    Bytes onDisk;
    bool putBack;
    Bytes after;
  };
  // Only a mix of old and new is put back. A file wholly new or wholly old needs nothing, and one
  // that differs otherwise or is a byte longer (12001 against the recorded 12000) is left as
  // found.
  const Case cases[] = {
      {"torn", file(torn), true, file(old)},
      {"all new", file(now), false, file(now)},
      {"all old", file(old), false, file(old)},
      {"changed in another way since", file(foreign), false, file(foreign)},
      {"grown since", test::Concat({file(torn), Bytes{1}}), false,
       test::Concat({file(torn), Bytes{1}})},
  };
  // A fresh folder for each case gives a fresh record name. Whatever the outcome, the record must
  // be gone afterwards.
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("song.mp3");
    WriteFileBytes(path, c.onDisk);
    WriteFileBytes(RecordPath(dir, path), Record(file(old).size(), 0, old, now));
    EXPECT_EQ(RestoreInterruptedRewrite(path), c.putBack) << c.what;
    EXPECT_EQ(ReadFileBytes(path), c.after) << c.what;
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"song.mp3"}) << c.what;
  }
}

// A 100-byte song whose first half a cut left new.
struct TornSong {
  // old and now are declared before torn, so they are set when the constructor copies old into
  // torn.
  Bytes old = Numbered(100, 1);
  Bytes now = Numbered(100, 2);
  Bytes torn;
  explicit TornSong(const std::string& path) : torn(old) {
    std::copy(now.begin(), now.begin() + 50, torn.begin());
    WriteFileBytes(path, torn);
  }
};

// The recovering call puts the old bytes back and then throws so that the caller learns of the
// cut.
TEST(InterruptedOverwriteTest, ARewriteAfterATornChangeSaysSoAndChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const TornSong song(path);
  WriteFileBytes(RecordPath(dir, path), Record(100, 0, song.old, song.now));
  try {
    RecoverInterruptedRewrite(path);
    ADD_FAILURE() << "no word of the torn change";
  } catch (const EID3Error& e) {
    EXPECT_NE(std::string(e.what()).find("was cut short"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFileBytes(path), song.old);
}

TEST(InterruptedOverwriteTest, ADamagedOrBusyRecordLeavesFileAndRecordAlone) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const TornSong song(path);
  const std::string record = RecordPath(dir, path);
  Bytes damaged = Record(100, 0, song.old, song.now);
  // Byte 40 is the first old byte, just after the three 8-byte numbers; the flip breaks the
  // checksum, so the record is refused.
  damaged[40] ^= 1;
  WriteFileBytes(record, damaged);
  try {
    RestoreInterruptedRewrite(path);
    ADD_FAILURE() << "a damaged record was taken";
  } catch (const EID3Error& e) {
    // The error names the record's path.
    EXPECT_NE(std::string(e.what()).find(record), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFileBytes(path), song.torn);
  EXPECT_EQ(ReadFileBytes(record), damaged);

  // A change still running holds its record locked.
  WriteFileBytes(record, Record(100, 0, song.old, song.now));
  // A lock held on another descriptor stands in for a change still in progress: the reader returns
  // false and leaves both files alone. Once the lock is released, the same call puts the old bytes
  // back.
  const int busy = open(record.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  EXPECT_FALSE(RestoreInterruptedRewrite(path));
  close(busy);
  EXPECT_EQ(ReadFileBytes(path), song.torn);
  EXPECT_TRUE(RestoreInterruptedRewrite(path));
  EXPECT_EQ(ReadFileBytes(path), song.old);
}

}  // namespace
}  // namespace varlo::tags
