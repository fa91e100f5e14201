#include "whole_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>

#include "tags/atomic_file.h"
#include "tags/bounded_read.h"

namespace varlo::player {

TReadFileStatus ReadBoundedFile(const std::string& path, std::string& out, std::string& error,
                                std::size_t maxBytes) {
  error.clear();
  const tags::TBoundedRead read = tags::ReadBoundedFile(path, maxBytes, out);
  if (read.Ok()) return rfRead;
  if (read.SystemError == ENOENT || read.SystemError == ENOTDIR) return rfMissing;
  error = read.Reason;
  return rfFailed;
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
