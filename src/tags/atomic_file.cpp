#include "atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "id3_error.h"

namespace varlo::tags {

namespace {

// Leaves room for the unique part and ".tmp" within a 255-byte file name.
constexpr std::size_t kMaxPrefixBytes = 200;

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at a UTF-8 character boundary so the name stays valid text.
std::string safePrefix(std::string prefix) {
  for (char& c : prefix)
    if (c == '/') c = '_';
  if (prefix.size() > kMaxPrefixBytes) {
    std::size_t cut = kMaxPrefixBytes;
    while (cut > 0 && (static_cast<unsigned char>(prefix[cut]) & 0xC0) == 0x80) --cut;
    prefix.resize(cut);
  }
  return prefix;
}

std::string uniquePart() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  // Without entropy (an old kernel) O_EXCL still keeps names apart; retries differ.
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = (static_cast<std::uint64_t>(::getpid()) << 32) ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  bits ^= counter.fetch_add(0x9E3779B97F4A7C15u);
  std::string s(6, ' ');
  for (char& c : s) {
    c = kChars[bits % (sizeof kChars - 1)];
    bits /= sizeof kChars - 1;
  }
  return s;
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename has happened; a failure here only weakens crash safety.
  (void)::fsync(fd);
  ::close(fd);
}

[[noreturn]] void raiseCreate(const std::string& path, int err) {
  throw EID3Error("Cannot create file \"" + path + "\". " + std::strerror(err));
}

}  // namespace

std::string TempPrefixFor(const std::string& path) {
  std::string name = nameOf(path);
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".";
}

AtomicFile::AtomicFile(const std::string& target) : AtomicFile(target, TempPrefixFor(target)) {}

AtomicFile::AtomicFile(const std::string& target, const std::string& prefix) : target_(target) {
  // Replacing a link would cut it from its file; the file itself is meant.
  struct stat lst {};
  if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  struct stat st {};
  // Private until Commit gives it the target's mode; a new file gets the umask's.
  mode_t mode = ::stat(target_.c_str(), &st) == 0 ? 0600 : 0666;
  std::string stem = folderOf(target_) + "/" + safePrefix(prefix);

  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tempPath_ = stem + uniquePart() + ".tmp";
    fd = ::open(tempPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) raiseCreate(tempPath_, errno);
  }
  struct stat made {};
  ::fstat(fd, &made);
  try {
    stream_ = std::make_unique<TFileStream>(tempPath_, TFileStream::fmOpenReadWrite);
  } catch (...) {
    ::close(fd);
    ::unlink(tempPath_.c_str());
    throw;
  }
  ::close(fd);
  // Someone with write access to the folder could have swapped the name.
  struct stat opened {};
  if (::fstat(stream_->Handle(), &opened) != 0 || opened.st_dev != made.st_dev ||
      opened.st_ino != made.st_ino) {
    stream_.reset();
    raiseCreate(tempPath_, EEXIST);
  }
}

AtomicFile::~AtomicFile() { Abort(); }

TFileStream& AtomicFile::Stream() {
  if (!stream_) throw std::logic_error("AtomicFile used after Commit or Abort");
  return *stream_;
}

int AtomicFile::Commit() noexcept {
  if (!stream_) return EBADF;
  int fd = stream_->Handle();
  int err = 0;
  struct stat old {};
  struct stat own {};
  if (::stat(target_.c_str(), &old) == 0 && ::fstat(fd, &own) == 0) {
    if (own.st_uid != old.st_uid || own.st_gid != old.st_gid) {
      // Only the superuser may give a file away; the group alone may still work.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, -1, old.st_gid);
    }
    // Asked only on a difference: some file systems refuse any mode change.
    if ((own.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(fd, old.st_mode & 07777) != 0)
      err = errno;
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (!err) {
    stream_.reset();
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) err = errno;
  }
  if (err) {
    stream_.reset();
    ::unlink(tempPath_.c_str());
    return err;
  }
  syncFolder(folderOf(target_));
  return 0;
}

void AtomicFile::Abort() noexcept {
  bool pending = stream_ != nullptr;
  stream_.reset();
  if (pending) ::unlink(tempPath_.c_str());
}

}  // namespace varlo::tags
