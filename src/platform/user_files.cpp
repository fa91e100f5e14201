#include "user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tags/atomic_file.h"

namespace varlo::platform {

bool CreateUserFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::size_t slash = path.find_last_of('/', path.size() - 2);
  if (slash != std::string::npos && slash > 0 && !CreateUserFolders(path.substr(0, slash)))
    return false;
  if (mkdir(path.c_str(), 0700) == 0) return true;
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TReadResult ReadWholeFile(const std::string& path, std::string& out, std::size_t maxSize) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrFailed;
  struct stat st {};
  TReadResult result = TReadResult::rrOk;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) result = TReadResult::rrFailed;
  char buf[65536];
  while (result == TReadResult::rrOk) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result = TReadResult::rrFailed;
    } else if (out.size() + static_cast<std::size_t>(n) > maxSize) {
      result = TReadResult::rrFailed;
    } else {
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (result != TReadResult::rrOk) out.clear();
  return result;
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
    return errno ? errno : EIO;
  }
}

}  // namespace varlo::platform
