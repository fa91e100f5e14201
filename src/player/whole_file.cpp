/*
 * Whole-file helpers: a read under a size limit that tells a missing file from a failure, a move
 * of a file aside to the first free numbered name, and a whole replacement of a file's bytes
 * through tags::AtomicFile. Each one clears the error string first and fills it only on failure.
 */
#include "whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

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
  // A missing file or a missing folder on the path is reported as rfMissing with the error left
  // empty.
  if (read.SystemError == ENOENT || read.SystemError == ENOTDIR) return rfMissing;
  error = read.Reason;
  return rfFailed;
}

std::string KeepAsideFile(const std::string& path, const std::string& suffix, std::string& error) {
  error.clear();
  // Tries path+suffix first and then adds ".2" up to ".1000". For example, "a.mp3" with ".bak"
  // gives "a.mp3.bak", then "a.mp3.bak.2". A name that is already taken moves on to the next
  // number.
  for (int i = 1; i <= 1000; ++i) {
    std::string target = path + suffix;
    if (i > 1) target += "." + std::to_string(i);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    if (errno == EEXIST) continue;
    // When the system lacks RENAME_NOREPLACE, it links the new name and then unlinks the old one
    // instead.
    if (errno != EINVAL && errno != ENOSYS) break;
    // Without RENAME_NOREPLACE a hard link still refuses to replace.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      return target;
    }
    if (errno != EEXIST) break;
    errno = EEXIST;
  }
  // After 1000 taken names, or any other failure, the error is the text for the last errno, and
  // the result is empty.
  error = std::strerror(errno);
  return {};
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
  // A non-zero Commit result is read as an errno code for the message.
  if (err != 0) error = std::strerror(err);
  return err == 0;
}

}  // namespace varlo::player
