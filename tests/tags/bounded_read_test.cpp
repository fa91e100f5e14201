/*
 * Tests of the bounded file and stream readers. A file must be regular and within the limit. Each
 * error carries an errno and a user-facing reason, and the output string is emptied on failure.
 */
#include "tags/bounded_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/test_files.h"

namespace varlo::tags {
namespace {

using test::BytesOf;
using test::TempDir;
using test::WriteFileBytes;

// Nothing here may wait: a FIFO without a writer and an endless device are
// refused before a byte is read.
TEST(BoundedReadTest, OnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  WriteFileBytes(dir.File("small.txt"), BytesOf("twelve bytes"));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("small.txt", dir.File("link").c_str()), 0);
  struct Case {
    std::string path;
    std::size_t limit;
    int error;
    std::string reason;
  };
  // The symlink is followed to small.txt. A limit equal to its 12 bytes passes, while 11 fails
  // with EFBIG. A missing file gives ENOENT, with the system's own message as the reason.
  const Case cases[] = {
      {dir.File("small.txt"), 12, 0, ""},
      {dir.File("link"), 100, 0, ""},
      {dir.File("small.txt"), 11, EFBIG, "it is larger than the limit of 11 bytes"},
      {dir.File("fifo"), 100, EINVAL, "it is not a regular file but a FIFO"},
      {"/dev/zero", kMaxTextInputBytes, EINVAL, "it is not a regular file but a device"},
      {dir.Path(), 100, EINVAL, "it is not a regular file but a folder"},
      {dir.File("missing"), 100, ENOENT, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    // Seeded with "stale" so each case shows the output is overwritten: emptied on error, replaced
    // by the file's bytes on success.
    std::string out = "stale";
    const TBoundedRead r = ReadBoundedFile(c.path, c.limit, out);
    EXPECT_EQ(r.SystemError, c.error) << c.path;
    EXPECT_EQ(r.Reason, c.reason) << c.path;
    EXPECT_EQ(r.Ok(), c.error == 0) << c.path;
    EXPECT_EQ(out, c.error ? "" : "twelve bytes") << c.path;
  }
}

TEST(BoundedReadTest, LimitsAreNamedAsUsersReadThem) {
  EXPECT_EQ(ByteLimitText(kMaxPictureInputBytes), "64 MiB");
  EXPECT_EQ(ByteLimitText(kMaxTextInputBytes), "16 MiB");
  // 512 << 10 is 524288 bytes, an exact KiB multiple, so it is shown as 512 KiB.
  EXPECT_EQ(ByteLimitText(512 << 10), "512 KiB");
  EXPECT_EQ(ByteLimitText(1), "1 byte");
}

// A pipe has no size to check first; it is cut off one read past the limit.
TEST(BoundedReadTest, StreamStopsPastTheLimit) {
  for (const std::size_t limit : {std::size_t{1000}, std::size_t{5000}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writing end is closed before reading, so the stream ends after 3000 bytes. With limit
    // 1000 the read fails and returns nothing; with 5000 it returns all 3000.
    const std::string sent(3000, 'x');
    ASSERT_EQ(write(fds[1], sent.data(), sent.size()), ssize_t(sent.size()));
    close(fds[1]);
    std::string out;
    const TBoundedRead r = ReadBoundedStream(fds[0], limit, out);
    close(fds[0]);
    EXPECT_EQ(r.Ok(), limit > sent.size()) << limit;
    EXPECT_EQ(out, r.Ok() ? sent : "") << limit;
    if (!r.Ok()) {
      EXPECT_EQ(r.Reason, "it is larger than the limit of 1000 bytes");
    }
  }
}

}  // namespace
}  // namespace varlo::tags
