#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>

#include "tags/atomic_file.h"

namespace varlo::player {

namespace {

std::string sizeText(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

TReadFileStatus ReadBoundedFile(const std::string& path, std::string& out, std::string& error,
                                std::size_t maxBytes) {
  out.clear();
  error.clear();
  // O_NONBLOCK: opening a pipe must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return rfMissing;
    error = std::strerror(errno);
    return rfFailed;
  }
  FileCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return rfFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return rfFailed;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = "larger than " + sizeText(maxBytes);
    return rfFailed;
  }
  // The file may grow while it is read; the bound holds all the same.
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      out.clear();
      return rfFailed;
    }
    if (got == 0) break;
    if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
      error = "larger than " + sizeText(maxBytes);
      out.clear();
      return rfFailed;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return rfRead;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  error.clear();
  int err = 0;
  errno = 0;
  try {
    tags::AtomicFile file(path);
    file.Stream().WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    err = file.Commit();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (err != 0) error = std::strerror(err);
  return err == 0;
}

}  // namespace varlo::player
