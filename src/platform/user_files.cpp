/*
 * Creates private folder chains, reads whole files with a size bound, and replaces files by
 * writing an atomic file that is committed in one step, creating the file's folder first.
 */
#include "user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tags/atomic_file.h"
#include "tags/bounded_read.h"

namespace varlo::platform {

bool CreateUserFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Searching from the second-to-last character skips a trailing slash, so "/a/b/" yields the
  // parent "/a"; a slash at index 0 stops recursion at the root.
  const std::size_t slash = path.find_last_of('/', path.size() - 2);
  if (slash != std::string::npos && slash > 0 && !CreateUserFolders(path.substr(0, slash)))
    return false;
  if (mkdir(path.c_str(), 0700) == 0) return true;
  // When mkdir fails because the folder now exists, a second stat still accepts it if it is a
  // directory.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TReadResult ReadWholeFile(const std::string& path, std::string& out, std::size_t maxSize) {
  // Never a wait on a FIFO or a device put in the file's place.
  const tags::TBoundedRead read = tags::ReadBoundedFile(path, maxSize, out);
  if (read.Ok()) return TReadResult::rrOk;
  return read.SystemError == ENOENT ? TReadResult::rrMissing : TReadResult::rrFailed;
}

int ReplaceFile(const std::string& path, const std::string& bytes) noexcept {
  try {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !CreateUserFolders(path.substr(0, slash)))
      return errno ? errno : EACCES;
    tags::AtomicFile out(path);
    if (!bytes.empty())
      out.Stream().WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return out.Commit();
  } catch (...) {
    // Any exception from the atomic file ends here, reported as errno or else EIO.
    return errno ? errno : EIO;
  }
}

}  // namespace varlo::platform
