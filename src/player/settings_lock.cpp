#include "settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace varlo::player {

namespace {

// No O_TRUNC: the lock file's content is never touched. O_NOFOLLOW and the
// check for a plain file keep a planted link or FIFO from redirecting or
// blocking us; 0600 keeps others from holding our lock.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

int openLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0600);
  // flock needs no write access; a lock file made by someone else may still be readable.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string TSettingsFileLock::LockFileFor(const std::string& settingsFile) {
  std::string target = settingsFile;
  struct stat st {};
  if (::lstat(settingsFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(settingsFile.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  return target + ".lock";
}

TSettingsFileLock::TSettingsFileLock(const std::string& settingsFile, TLockMode mode) {
  const std::string path = LockFileFor(settingsFile);
  const int op = mode == lmExclusive ? LOCK_EX : LOCK_SH;
  // A few rounds at most: only a lock file replaced under us sends us round again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = openLockFile(path);
    if (fd < 0) return;
    int rc;
    do {
      rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd);
      return;
    }
    // The lock is only worth having on the file that the name still leads to.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      FHandle = fd;
      return;
    }
    ::close(fd);
  }
}

TSettingsFileLock::~TSettingsFileLock() {
  // Closing the only descriptor releases the lock.
  if (FHandle >= 0) ::close(FHandle);
}

}  // namespace varlo::player
