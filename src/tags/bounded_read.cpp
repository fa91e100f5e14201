/*
 * Reads whole inputs under a byte limit. ReadBoundedFile opens the path without blocking and uses
 * fstat to check that it is a regular file no larger than the limit, then hands it to readAll.
 * ReadBoundedStream goes straight to readAll. readAll appends chunks of up to 64 KiB and refuses
 * as soon as a chunk would take out past the limit. Both entry points clear out on failure, so a
 * caller gets either every byte or none.
 */
#include "bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace varlo::tags {

namespace {

// Called only after S_ISREG has failed; character and block devices share one wording.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

TBoundedRead failure(int err) { return {std::strerror(err), err}; }

// For example, 64 << 20 gives "it is larger than the limit of 64 MiB", with EFBIG as the code.
TBoundedRead tooLarge(std::size_t maxBytes) {
  return {"it is larger than the limit of " + ByteLimitText(maxBytes), EFBIG};
}

// Appends until the end; one byte past the limit is enough to refuse.
TBoundedRead readAll(int fd, std::size_t maxBytes, std::string& out) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read of zero means the end of input, and everything has been appended; an empty reason
    // means success.
    if (n == 0) return {};
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return failure(errno);
    }
    // Written as a subtraction because out never holds more than maxBytes, so it cannot wrap. With
    // a limit of 100 and 90 bytes held, a read of 11 refuses and a read of 10 is appended.
    if (static_cast<std::size_t>(n) > maxBytes - out.size()) return tooLarge(maxBytes);
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Picks the largest unit that divides the count exactly: 3 << 20 gives "3 MiB", 2048 gives "2
// KiB", 1500 gives "1500 bytes", 1 gives "1 byte" and 0 gives "0 bytes".
std::string ByteLimitText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

TBoundedRead ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string& out) {
  out.clear();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  TBoundedRead result;
  struct stat st {};
  // fstat on the open descriptor, not stat on the path, so the checks describe the very file that
  // is then read.
  if (::fstat(fd, &st) != 0)
    result = failure(errno);
  else if (!S_ISREG(st.st_mode))
    result = {std::string("it is not a regular file but ") + kindOf(st.st_mode), EINVAL};
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    result = tooLarge(maxBytes);
  else {
    // Regular files ignore O_NONBLOCK; a shrunk or grown file reads as it now is.
    out.reserve(static_cast<std::size_t>(st.st_size));
    result = readAll(fd, maxBytes, out);
  }
  ::close(fd);
  // Drops any partial bytes, so out is empty after every failure.
  if (!result.Ok()) out.clear();
  return result;
}

// A pipe or terminal has no size to check in advance, so only readAll's running count limits it.
TBoundedRead ReadBoundedStream(int fd, std::size_t maxBytes, std::string& out) {
  out.clear();
  TBoundedRead result = readAll(fd, maxBytes, out);
  if (!result.Ok()) out.clear();
  return result;
}

}  // namespace varlo::tags
