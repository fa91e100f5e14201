/*
 * Opens regular files without blocking and serves reads of them through one read-ahead buffer.
 * OpenRegularFile opens the path and checks its type, and TFileReader's constructor uses it to
 * keep the descriptor and the size taken at that moment. Read copies from the buffer when it
 * covers the position, refills it with readAt when it does not, and sends large reads straight to
 * the caller. Seek only moves the position that Read starts from.
 */
#include "file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "id3_error.h"

namespace varlo::tags {

namespace {

// Enough for the header, a tag without pictures and the first audio frame.
constexpr std::int64_t kReadAhead = 16 * 1024;

}  // namespace

int OpenRegularFile(const std::string& path, int flags, std::string& reason, std::int64_t* size) {
  // O_NONBLOCK keeps open() from waiting for a FIFO's writer or a device; on a
  // regular file it changes nothing, so the descriptor keeps it.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
    reason = std::strerror(error);
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
    reason = std::strerror(error);
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
    reason = "Not a regular file";
  } else {
    if (size) *size = static_cast<std::int64_t>(st.st_size);
    return fd;
  }
  ::close(fd);
  // close may overwrite errno, so the saved error is put back for the caller.
  errno = error;
  return -1;
}

TFileReader::TFileReader(const std::string& path) : path_(path) {
  std::string reason;
  fd_ = OpenRegularFile(path, O_RDONLY, reason, &size_);
  if (fd_ < 0) {
    // errno is saved before the message is built, since building the strings may change it.
    const int err = errno;
    throw EID3Error("Cannot open file \"" + path + "\". " + reason, err);
  }
}

TFileReader::~TFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileReader::readAt(std::int64_t at, std::uint8_t* to, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, to + done, static_cast<std::size_t>(count - done),
                              static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file (0) or an error other than EINTR ends the loop, so the caller gets a short
    // count.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileReader::Read(void* buffer, std::int64_t count) {
  auto* to = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  // Reading stops at the size taken at opening. A position of -1, left by a bad seek, reads
  // nothing.
  while (done < count && pos_ >= 0 && pos_ < size_) {
    if (pos_ >= aheadAt_ && pos_ < aheadAt_ + aheadSize_) {
      const std::int64_t n = std::min(count - done, aheadAt_ + aheadSize_ - pos_);
      std::memcpy(to + done, ahead_.get() + (pos_ - aheadAt_), static_cast<std::size_t>(n));
      done += n;
      pos_ += n;
      continue;
    }
    // A large read (a tag with pictures) goes straight to its destination.
    if (count - done >= kReadAhead) {
      // For example, 20000 bytes asked at an empty buffer: 20000 >= 16384, so readAt fills the
      // destination and the buffer is left untouched.
      const std::int64_t n = readAt(pos_, to + done, count - done);
      done += n;
      pos_ += n;
      break;
    }
    if (!ahead_) ahead_.reset(new std::uint8_t[kReadAhead]);
    aheadAt_ = pos_;
    // The refill starts at the position and takes at most what is left. With 1000 bytes left, 1000
    // are read, and the next pass copies from them.
    aheadSize_ = readAt(pos_, ahead_.get(), std::min(kReadAhead, size_ - pos_));
    if (aheadSize_ <= 0) {
      aheadSize_ = 0;
      break;
    }
  }
  return done;
}

std::int64_t TFileReader::Seek(std::int64_t offset, TSeekOrigin origin) {
  pos_ = SeekTarget(pos_, size_, offset, origin);
  // Any negative target becomes -1, which makes Read return 0.
  if (pos_ < 0) pos_ = -1;
  return pos_;
}

void TFileReader::SetSize(std::int64_t) {
  throw EID3Error("Cannot resize file \"" + path_ + "\". " + std::strerror(EBADF));
}

}  // namespace varlo::tags
