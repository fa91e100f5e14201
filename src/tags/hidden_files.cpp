#include "hidden_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "id3_error.h"

namespace varlo::tags {

namespace {

constexpr std::size_t kUniqueChars = 6;
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kTempSuffixLength = sizeof kTempSuffix - 1;

std::string nameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isUniqueChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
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
  std::string s(kUniqueChars, ' ');
  for (char& c : s) {
    c = kChars[bits % (sizeof kChars - 1)];
    bits /= sizeof kChars - 1;
  }
  return s;
}

// The 6 letters or digits and the suffix that end every temporary copy's name.
bool endsLikeCopy(const char* name, std::size_t length) {
  if (length < kUniqueChars + kTempSuffixLength ||
      std::strcmp(name + length - kTempSuffixLength, kTempSuffix) != 0)
    return false;
  for (std::size_t i = length - kTempSuffixLength - kUniqueChars; i < length - kTempSuffixLength;
       ++i)
    if (!isUniqueChar(name[i])) return false;
  return true;
}

// Exactly what this library names a copy of the file with the given stem; a
// name with anything more or less belongs to someone else.
bool isCopyName(const char* name, const std::string& stem) {
  const std::size_t length = std::strlen(name);
  return length == stem.size() + kUniqueChars + kTempSuffixLength &&
         stem.compare(0, stem.size(), name, stem.size()) == 0 && endsLikeCopy(name, length);
}

// A copy of any file: "." + a name + "." + 6 letters or digits + the suffix.
bool isAnyCopyName(const char* name) {
  const std::size_t length = std::strlen(name);
  return length >= 2 + kUniqueChars + kTempSuffixLength && name[0] == '.' &&
         name[length - kTempSuffixLength - kUniqueChars - 1] == '.' && endsLikeCopy(name, length);
}

// The inode number in a change in place's record of its bytes:
// "." + a name + "." + digits + kJournalSuffix.
bool isJournalName(const char* name, ino_t& inode) {
  const std::size_t length = std::strlen(name);
  const std::size_t suffix = sizeof kJournalSuffix - 1;
  if (length < 3 + suffix || name[0] != '.' ||
      std::strcmp(name + length - suffix, kJournalSuffix) != 0)
    return false;
  std::size_t at = length - suffix;
  std::uint64_t value = 0, scale = 1;
  while (at > 1 && name[at - 1] >= '0' && name[at - 1] <= '9' && scale <= 1000000000000000000u) {
    value += static_cast<std::uint64_t>(name[--at] - '0') * scale;
    scale *= 10;
  }
  inode = static_cast<ino_t>(value);
  return at < length - suffix && name[at - 1] == '.';
}

// A hidden file nobody holds locked was left by a rewrite that died. A
// symbolic link, a file with a second name or one this user may not open is
// left alone. False when it stays because a running rewrite holds it.
bool removeUnlocked(int dfd, const char* name) noexcept {
  const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  bool gone = true;
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
      gone = false;
    else if (::fstatat(dfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
             named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlinkat(dfd, name, 0);
  }
  ::close(fd);
  return gone;
}

// What tells that a folder changed: its identity and its two times.
struct FolderStamp {
  timespec modified{};
  timespec changed{};
  bool operator==(const FolderStamp& o) const {
    return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

// A folder's times come from a clock that ticks every few milliseconds: a change
// right after a look could keep them. A folder is taken as seen only once it has
// been still for far longer than that.
constexpr std::int64_t kStillNanoseconds = 1000000000;
// Enough for a library's folders; past it the list starts again.
constexpr std::size_t kMaxSweptFolders = 10000;

// Removes the unlocked temporary copies of every file in the folder, and the
// records of changes in place whose file is no longer there: a record is
// found by its file's name and inode, so once the file has gone or been
// replaced it can serve nothing. False when a running rewrite holds one.
bool sweep(const std::string& folder) noexcept {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return true;
  const int dfd = ::dirfd(d);
  bool allGone = true;
  std::vector<std::pair<std::string, ino_t>> records;
  ino_t number = 0;
  while (const dirent* e = ::readdir(d)) {
    if (isAnyCopyName(e->d_name))
      allGone = removeUnlocked(dfd, e->d_name) && allGone;
    else if (isJournalName(e->d_name, number))
      records.emplace_back(e->d_name, number);
  }
  // Rare, so only then is every file looked at.
  if (!records.empty()) {
    std::vector<ino_t> inodes;
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
      struct stat st {};
      if (!isJournalName(e->d_name, number) &&
          ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        inodes.push_back(st.st_ino);
    }
    for (const auto& [name, inode] : records)
      if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end())
        allGone = removeUnlocked(dfd, name.c_str()) && allGone;
  }
  ::closedir(d);
  return allGone;
}

std::mutex sweptLock;
std::map<std::pair<dev_t, ino_t>, FolderStamp>& sweptFolders() {
  static std::map<std::pair<dev_t, ino_t>, FolderStamp> folders;
  return folders;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ResolveLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  return target;
}

std::string HiddenStem(const std::string& path, std::size_t tail) {
  std::string name = nameOf(path);
  for (char& c : name)
    if (c == '/') c = '_';
  // Cut at a UTF-8 character boundary so the name stays valid text.
  const std::size_t room = kMaxNameBytes - 2 - tail;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + ".";
}

std::string TempNameStem(const std::string& path) {
  return HiddenStem(path, kUniqueChars + kTempSuffixLength);
}

std::string HiddenPathOf(const std::string& target, ino_t inode, const char* suffix) {
  const std::string id = std::to_string(static_cast<unsigned long long>(inode));
  return FolderOf(target) + "/" + HiddenStem(target, id.size() + std::strlen(suffix)) + id + suffix;
}

bool CannotLock(int err) { return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP; }

void RaiseFileError(const char* what, const std::string& path, int err) {
  throw EID3Error(std::string(what) + " \"" + path + "\". " + std::strerror(err), err);
}

int CreateLockedCopy(const std::string& folder, const std::string& stem, mode_t mode,
                     std::string& path) {
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    path = folder + "/" + stem + uniquePart() + kTempSuffix;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST || attempt >= 100) RaiseFileError("Cannot create file", path, errno);
      continue;
    }
    // Another rewrite, or a reader clearing leftovers, may have taken it for
    // a leftover in the moment before the lock; then it has no name any more.
    struct stat made {};
    if (::flock(fd, LOCK_EX) != 0 && !CannotLock(errno)) {
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      RaiseFileError("Cannot create file", path, err);
    }
    if (::fstat(fd, &made) == 0 && made.st_nlink == 0) {
      ::close(fd);
      fd = -1;
      if (attempt >= 100) RaiseFileError("Cannot create file", path, EEXIST);
    }
  }
  return fd;
}

void SyncFolder(const std::string& folder) noexcept {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void RemoveLeftovers(const std::string& folder, const std::string& stem) noexcept {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d))
    if (isCopyName(e->d_name, stem)) removeUnlocked(::dirfd(d), e->d_name);
  ::closedir(d);
}

void SweepLeftovers(const std::string& folder) noexcept {
  try {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return;
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    const FolderStamp stamp{st.st_mtim, st.st_ctim};
    {
      std::lock_guard<std::mutex> hold(sweptLock);
      auto seen = sweptFolders().find(key);
      if (seen != sweptFolders().end() && seen->second == stamp) return;
    }
    const bool allGone = sweep(folder);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = [](const timespec& t) {
      return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    const std::int64_t latest = std::max(nanoseconds(stamp.modified), nanoseconds(stamp.changed));
    // A copy a running rewrite holds may yet be left behind; a folder that
    // changed a moment ago may change again without new times.
    if (!allGone || nanoseconds(now) - latest < kStillNanoseconds) return;
    std::lock_guard<std::mutex> hold(sweptLock);
    if (sweptFolders().size() >= kMaxSweptFolders) sweptFolders().clear();
    sweptFolders()[key] = stamp;
  } catch (...) {
  }
}

}  // namespace varlo::tags
