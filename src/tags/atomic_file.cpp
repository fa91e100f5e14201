#include "atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "hidden_files.h"
#include "id3_error.h"
#include "journalled_overwrite.h"

namespace varlo::tags {

namespace {

// Writes the whole of from over to, through to's own inode, and syncs it.
int copyContent(int from, int to) noexcept {
  int err = 0;
  struct stat st {};
  if (::fstat(from, &st) != 0) err = errno;
  // Room is taken first, so that a full disk fails before a byte changes.
  if (!err && st.st_size > 0 && ::fallocate(to, 0, 0, st.st_size) != 0 && errno != EOPNOTSUPP)
    err = errno;
  off_t in = 0, out = 0;
  char buf[1 << 16];
  while (!err && in < st.st_size) {
    const ssize_t n = ::pread(from, buf, sizeof buf, in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    in += n;
    for (ssize_t done = 0; !err && done < n;) {
      const ssize_t w = ::pwrite(to, buf + done, static_cast<std::size_t>(n - done), out);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        err = w < 0 ? errno : EIO;
      else {
        done += w;
        out += w;
      }
    }
  }
  if (!err && ::ftruncate(to, st.st_size) != 0) err = errno;
  if (!err && ::fsync(to) != 0) err = errno;
  return err;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

bool unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// Every extended attribute of the file (the ACL among them); false when they
// cannot all be read.
bool readAttributes(int fd, Attributes& out) {
  out.clear();
  ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size < 0) return unsupported(errno);
  std::string names(static_cast<std::size_t>(size), '\0');
  if (size > 0 && (size = ::flistxattr(fd, names.data(), names.size())) < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.empty()) continue;
    const ssize_t length = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<std::size_t>(length), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0) return false;
    value.resize(static_cast<std::size_t>(got));
    out.emplace_back(name, std::move(value));
  }
  return true;
}

// Gives the new file everything of the old one but its bytes: owner, group,
// mode and every extended attribute, the ACL among them, and none that the
// folder gave it. False when any of that cannot be given; then only a change
// in place keeps the file what it is.
bool giveIdentity(int to, int from, const struct stat& old) {
  struct stat own {};
  if (::fstat(to, &own) != 0) return false;
  // Only the superuser may give a file away.
  if ((own.st_uid != old.st_uid || own.st_gid != old.st_gid) &&
      ::fchown(to, old.st_uid, old.st_gid) != 0)
    return false;
  // Asked only on a difference: some file systems refuse any mode change.
  if ((own.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(to, old.st_mode & 07777) != 0)
    return false;
  Attributes wanted, present;
  if (!readAttributes(from, wanted) || !readAttributes(to, present)) return false;
  // A default ACL of the folder or a security label the new file was born with.
  for (const auto& [name, value] : present) {
    bool kept = false;
    for (const auto& w : wanted) kept = kept || w.first == name;
    if (!kept && ::fremovexattr(to, name.c_str()) != 0) return false;
  }
  // The ACL's entries set the group bits again, as they are on the old file.
  for (const auto& [name, value] : wanted)
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  if (::fstat(to, &own) != 0) return false;
  return own.st_uid == old.st_uid && own.st_gid == old.st_gid &&
         (own.st_mode & 07777) == (old.st_mode & 07777);
}

// Writes from over target in place, so that its inode, links and everything
// else it has stay: first a synced backup copy beside it, under a name that
// appears whole or not at all, then the new content, synced, then the copy
// goes. A run killed between leaves the copy for the next run to put back.
// spent (the new content's own file) goes before the copy, so that a kill
// leaves nothing that the next read of the file does not clear.
int rewriteInPlace(int from, const std::string& target, const std::string& spent) noexcept {
  const int to = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (to < 0) return errno;
  // One change in place at a time: a second would back up a half-written file.
  struct stat st {};
  if ((::flock(to, LOCK_EX) != 0 && !CannotLock(errno)) || ::fstat(to, &st) != 0) {
    const int err = errno;
    ::close(to);
    return err;
  }
  const std::string folder = FolderOf(target);
  const std::string backup = HiddenPathOf(target, st.st_ino, kBackupSuffix);
  std::string temp;
  int copy = -1;
  try {
    copy = CreateLockedCopy(folder, TempNameStem(target), 0600, temp);
  } catch (const EID3Error& e) {
    ::close(to);
    return e.SystemError() ? e.SystemError() : EIO;
  }
  // The copy stays locked to the end, so that no other run takes it for a
  // crashed one's.
  int err = copyContent(to, copy);
  if (!err && ::rename(temp.c_str(), backup.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    ::close(copy);
    ::close(to);
    return err;
  }
  SyncFolder(folder);
  err = copyContent(from, to);
  if (!err) ::unlink(spent.c_str());
  // A failed write is undone at once; if even that fails, the copy stays.
  if (!err || copyContent(copy, to) == 0) {
    ::unlink(backup.c_str());
    SyncFolder(folder);
  }
  ::close(copy);
  ::close(to);
  return err;
}

// The backup a killed change in place left of target, put back; false when
// there is none or another run holds it.
bool restoreBackup(const std::string& target, const struct stat& st) {
  const std::string backup = HiddenPathOf(target, st.st_ino, kBackupSuffix);
  const int copy =
      ::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (copy < 0) {
    if (errno == ENOENT) return false;
    RaiseFileError("Cannot open file", backup, errno);
  }
  struct stat held {};
  struct stat named {};
  if (::fstat(copy, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1 ||
      ::flock(copy, LOCK_EX | LOCK_NB) != 0 || ::lstat(backup.c_str(), &named) != 0 ||
      named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
    ::close(copy);
    return false;
  }
  int err = 0;
  const int to = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (to < 0) err = errno;
  if (!err && ::flock(to, LOCK_EX) != 0 && !CannotLock(errno)) err = errno;
  if (!err) err = copyContent(copy, to);
  if (to >= 0) ::close(to);
  if (!err) {
    ::unlink(backup.c_str());
    SyncFolder(FolderOf(target));
  }
  ::close(copy);
  if (err)
    throw EID3Error("A change to \"" + target +
                        "\" was cut short and its copy of the file as it was before, \"" + backup +
                        "\", cannot be put back. " + std::strerror(err),
                    err);
  return true;
}

// What a killed or cut-off change in place left of target (links resolved),
// put back.
bool restoreTarget(const std::string& target) {
  // Asked before every read of a tag: a plain file costs two calls and two
  // failed opens.
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const bool copied = restoreBackup(target, st);
  return UndoInterruptedOverwrite(target, st) || copied;
}

}  // namespace

void RemoveLeftoverCopies(const std::string& path) noexcept {
  try {
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    RemoveLeftovers(FolderOf(target), TempNameStem(target));
  } catch (...) {
  }
}

bool RestoreInterruptedRewrite(const std::string& path) {
  return restoreTarget(ResolveLinks(path));
}

bool RepairInterruptedRewrites(const std::string& path) {
  const std::string target = ResolveLinks(path);
  const bool restored = restoreTarget(target);
  SweepLeftovers(FolderOf(target));
  return restored;
}

void RecoverInterruptedRewrite(const std::string& path) {
  // What the caller read may be the torn file, so nothing goes on from it.
  if (RestoreInterruptedRewrite(path))
    throw EID3Error("A change to \"" + path +
                    "\" was cut short; the file is back as it was before it. Nothing was "
                    "changed now; try again.");
}

// Replacing a link would cut it from its file; the file itself is meant.
AtomicFile::AtomicFile(const std::string& target) : target_(ResolveLinks(target)) {
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists) {
    // The folder's rights would let a rename replace a file that the caller
    // may not change; the file's own rights decide, as for a write in place.
    if (S_ISDIR(st.st_mode)) RaiseFileError("Cannot open file", target_, EISDIR);
    if (!S_ISREG(st.st_mode)) RaiseFileError("Cannot open file", target_, EINVAL);
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      RaiseFileError("Cannot open file", target_, errno);
  }
  // Private until Commit gives it the target's mode; a new file gets the umask's.
  const mode_t mode = exists ? 0600 : 0666;
  const std::string folder = FolderOf(target_);
  const std::string stem = TempNameStem(target_);
  if (exists) RecoverInterruptedRewrite(target_);
  RemoveLeftovers(folder, stem);

  const int fd = CreateLockedCopy(folder, stem, mode, tempPath_);
  lockFd_ = fd;
  struct stat made {};
  ::fstat(fd, &made);
  try {
    stream_ = std::make_unique<TFileStream>(tempPath_, TFileStream::fmOpenReadWrite);
  } catch (...) {
    ::unlink(tempPath_.c_str());
    release();
    throw;
  }
  // Someone with write access to the folder could have swapped the name.
  struct stat opened {};
  if (::fstat(stream_->Handle(), &opened) != 0 || opened.st_dev != made.st_dev ||
      opened.st_ino != made.st_ino) {
    release();
    RaiseFileError("Cannot create file", tempPath_, EEXIST);
  }
}

AtomicFile::~AtomicFile() { Abort(); }

TFileStream& AtomicFile::Stream() {
  if (!stream_) throw std::logic_error("AtomicFile used after Commit or Abort");
  return *stream_;
}

void AtomicFile::release() noexcept {
  stream_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

int AtomicFile::Commit() noexcept {
  if (!stream_) return EBADF;
  const int fd = stream_->Handle();
  int err = 0;
  bool inPlace = false;
  const int old =
      ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (old < 0) {
    if (errno != ENOENT) err = errno;
  } else if (::fstat(old, &st) != 0) {
    err = errno;
  } else {
    // A rename would part a file's names, and would lose what the new file
    // cannot be given (another user's ownership, an attribute only the
    // system may set); then the file itself takes the new content.
    inPlace = st.st_nlink > 1 || !giveIdentity(fd, old, st);
  }
  if (old >= 0) ::close(old);
  if (!err && ::fsync(fd) != 0) err = errno;
  bool renamed = false;
  if (!err && inPlace) {
    err = rewriteInPlace(fd, target_, tempPath_);
  } else if (!err) {
    // Still locked while it moves, so no other rewrite can take it away.
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0)
      err = errno;
    else
      renamed = true;
  }
  if (!renamed) ::unlink(tempPath_.c_str());
  release();
  if (renamed) SyncFolder(FolderOf(target_));
  return err;
}

void AtomicFile::Abort() noexcept {
  const bool pending = stream_ != nullptr;
  if (pending) ::unlink(tempPath_.c_str());
  release();
}

}  // namespace varlo::tags
