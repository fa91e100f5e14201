// Preloaded into a program under test (LD_PRELOAD), this records every call
// that changes the files of one folder: creations, writes, size changes,
// attribute changes, syncs, renames, links and removals, in the order made,
// with the bytes written. The power-cut tests rebuild from it every disk a cut
// could leave. It can also kill the program just before its Nth such call,
// as a debugger's fault injection would.
//
//   VARLO_WRITE_DIR   the folder whose files are watched (absolute, links resolved)
//   VARLO_WRITE_LOG   the file the record goes to (outside that folder)
//   VARLO_KILL_AT     N: SIGKILL before the Nth recorded call (from 1)
//
// The record: one line per call, then the bytes of a write or of the
// attributes after it. Names are the folder's entries, %XX for a byte that
// is not printable ASCII, for a blank and for '%':
//   C ino gen name         a new file (followed by its attributes)
//   W ino gen offset n     n bytes written at offset, then the n bytes
//   S ino gen size         the size set (truncation, allocation)
//   A ino gen mode uid gid n   attributes now, then n bytes: per extended
//                          attribute its name, NUL, a 4-byte length, the value
//   F ino gen              the file synced
//   D                      the folder synced
//   R from to, L from to, U name   rename, link, unlink
//   N calls                at a normal exit: the calls counted, failed ones too
// A file is ino with gen 0 when it was there before; each file made under an
// inode number gets the next gen.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);
using Write = ssize_t (*)(int, const void*, size_t);
using PWrite = ssize_t (*)(int, const void*, size_t, off_t);
using Truncate = int (*)(int, off_t);
using Allocate = int (*)(int, int, off_t, off_t);
using Sync = int (*)(int);
using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned);
using LinkAt = int (*)(int, const char*, int, const char*, int);
using UnlinkAt = int (*)(int, const char*, int);
using ChMod = int (*)(int, mode_t);
using ChOwn = int (*)(int, uid_t, gid_t);
using SetXattr = int (*)(int, const char*, const void*, size_t, int);
using RemoveXattr = int (*)(int, const char*);
using Close = int (*)(int);
using CopyRange = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);

struct Tracked {
  bool used = false;
  bool folder = false;
  unsigned long long ino = 0;
  unsigned gen = 0;
};

constexpr int kMaxFd = 4096;

struct State {
  bool ready = false;
  bool active = false;
  std::string folder;
  int log = -1;
  long killAt = 0;
  long calls = 0;
  Tracked fds[kMaxFd];
  std::vector<std::pair<unsigned long long, unsigned>> gens;
};

State& state() {
  static State s;
  return s;
}

void setUp() {
  State& s = state();
  if (s.ready) return;
  s.ready = true;
  const char* folder = std::getenv("VARLO_WRITE_DIR");
  if (!folder || !*folder) return;
  s.folder = folder;
  if (const char* log = std::getenv("VARLO_WRITE_LOG"); log && *log)
    s.log = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, log,
                                       O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
  if (const char* kill = std::getenv("VARLO_KILL_AT")) s.killAt = std::atol(kill);
  s.active = true;
}

__attribute__((constructor)) void startRecording() { setUp(); }

// Saves errno across the recorder's own calls.
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  ~KeepErrno() { errno = saved_; }

 private:
  int saved_;
};

void emit(const std::string& line, const void* bytes = nullptr, std::size_t n = 0) {
  State& s = state();
  if (s.log < 0) return;
  std::string all = line + "\n";
  if (n) all.append(static_cast<const char*>(bytes), n);
  for (std::size_t done = 0; done < all.size();) {
    const long w = ::syscall(SYS_write, s.log, all.data() + done, all.size() - done);
    if (w <= 0) return;
    done += static_cast<std::size_t>(w);
  }
}

std::string escaped(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// Counts a call about to change the folder, and kills the program at the chosen one.
void aboutToChange() {
  State& s = state();
  if (++s.calls == s.killAt) ::kill(::getpid(), SIGKILL);
}

std::string absolute(int dirfd, const char* path) {
  if (path[0] == '/') return path;
  char base[PATH_MAX];
  if (dirfd == AT_FDCWD) {
    if (!::getcwd(base, sizeof base)) return path;
  } else {
    const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    const ssize_t n = ::readlink(link.c_str(), base, sizeof base - 1);
    if (n < 0) return path;
    base[n] = '\0';
  }
  return std::string(base) + "/" + path;
}

// The entry's name when path names one in the watched folder.
bool inFolder(const std::string& path, std::string& name) {
  const std::string& folder = state().folder;
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/')
    return false;
  name = path.substr(folder.size() + 1);
  return name.find('/') == std::string::npos;
}

unsigned& genOf(unsigned long long ino) {
  auto& gens = state().gens;
  for (auto& g : gens)
    if (g.first == ino) return g.second;
  gens.emplace_back(ino, 0);
  return gens.back().second;
}

Tracked* tracked(int fd) {
  State& s = state();
  if (!s.active || fd < 0 || fd >= kMaxFd || !s.fds[fd].used) return nullptr;
  return &s.fds[fd];
}

std::string idOf(const Tracked& t) { return std::to_string(t.ino) + " " + std::to_string(t.gen); }

void emitAttributes(int fd, const Tracked& t) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  std::string payload;
  std::vector<char> names(65536);
  const ssize_t n = ::flistxattr(fd, names.data(), names.size());
  for (ssize_t at = 0; n > 0 && at < n;) {
    const std::string name = names.data() + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    std::vector<char> value(65536);
    const ssize_t v = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (name.empty() || v < 0) continue;
    payload += name;
    payload += '\0';
    for (int i = 0; i < 4; ++i)
      payload += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    payload.append(value.data(), static_cast<std::size_t>(v));
  }
  emit("A " + idOf(t) + " " + std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid) +
           " " + std::to_string(st.st_gid) + " " + std::to_string(payload.size()),
       payload.data(), payload.size());
}

__attribute__((destructor)) void endRecording() {
  if (state().active) emit("N " + std::to_string(state().calls));
}

int openIn(int dirfd, const char* path, int flags, mode_t mode) {
  static const auto realOpenAt = real<OpenAt>("openat");
  setUp();
  State& s = state();
  if (!s.active || !path) return realOpenAt(dirfd, path, flags, mode);
  std::string name;
  const std::string full = absolute(dirfd, path);
  const bool watched = inFolder(full, name);
  bool creating = false;
  if (watched && (flags & O_CREAT)) {
    KeepErrno keep;
    struct stat st {};
    creating = ::fstatat(AT_FDCWD, full.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
  }
  const bool truncating = watched && !creating && (flags & O_TRUNC) && (flags & O_ACCMODE);
  if (creating || truncating) aboutToChange();
  const int fd = realOpenAt(dirfd, path, flags, mode);
  if (fd < 0 || fd >= kMaxFd) return fd;
  KeepErrno keep;
  Tracked& t = s.fds[fd];
  t = Tracked{};
  struct stat st {};
  if ((watched || full == s.folder) && ::fstat(fd, &st) == 0) {
    t.used = true;
    t.folder = !watched;
    t.ino = st.st_ino;
    if (watched) t.gen = creating ? ++genOf(st.st_ino) : genOf(st.st_ino);
    if (creating) {
      emit("C " + idOf(t) + " " + escaped(name));
      emitAttributes(fd, t);
    }
    if (truncating) emit("S " + idOf(t) + " 0");
  }
  return fd;
}

mode_t modeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

void emitWrite(const Tracked& t, off_t at, const void* bytes, ssize_t n) {
  if (n > 0)
    emit("W " + idOf(t) + " " + std::to_string(at) + " " + std::to_string(n), bytes,
         static_cast<std::size_t>(n));
}

void emitSize(int fd, const Tracked& t) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) emit("S " + idOf(t) + " " + std::to_string(st.st_size));
}

// A rename, link or unlink in the folder, given as absolute names.
template <class Call>
int nameChange(char kind, int fromDir, const char* from, int toDir, const char* to, Call call) {
  setUp();
  if (!state().active) return call();
  std::string fromName, toName;
  const bool watched = inFolder(absolute(fromDir, from), fromName) |
                       (to != nullptr && inFolder(absolute(toDir, to), toName));
  if (watched) aboutToChange();
  const int r = call();
  if (r == 0 && watched) {
    KeepErrno keep;
    emit(std::string(1, kind) + " " + escaped(fromName) + (to ? " " + escaped(toName) : ""));
  }
  return r;
}

// A change of attributes through a descriptor, followed by all of them as they are now.
template <class Call>
int attributeChange(int fd, Call call) {
  Tracked* t = tracked(fd);
  if (!t || t->folder) return call();
  aboutToChange();
  const int r = call();
  if (r == 0) {
    KeepErrno keep;
    emitAttributes(fd, *t);
  }
  return r;
}

// The same through a path: the file is opened to read them.
template <class Call>
int attributeChangeAt(const char* path, bool follow, Call call) {
  setUp();
  std::string name;
  if (!state().active || !inFolder(absolute(AT_FDCWD, path), name)) return call();
  aboutToChange();
  const int r = call();
  if (r == 0) {
    KeepErrno keep;
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
      Tracked t;
      t.ino = st.st_ino;
      t.gen = genOf(st.st_ino);
      emitAttributes(fd, t);
    }
    if (fd >= 0) ::syscall(SYS_close, fd);
  }
  return r;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openIn(dirfd, path, flags, mode);
}

int __open_2(const char* path, int flags) { return openIn(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return openIn(AT_FDCWD, path, flags, 0); }
int __openat_2(int dirfd, const char* path, int flags) { return openIn(dirfd, path, flags, 0); }

int creat(const char* path, mode_t mode) {
  return openIn(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

ssize_t write(int fd, const void* bytes, size_t n) {
  static const auto realWrite = real<Write>("write");
  Tracked* t = tracked(fd);
  if (!t || t->folder) return realWrite(fd, bytes, n);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  aboutToChange();
  const ssize_t r = realWrite(fd, bytes, n);
  KeepErrno keep;
  emitWrite(*t, at, bytes, r);
  return r;
}

ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
  static const auto realPWrite = real<PWrite>("pwrite");
  Tracked* t = tracked(fd);
  if (!t || t->folder) return realPWrite(fd, bytes, n, at);
  aboutToChange();
  const ssize_t r = realPWrite(fd, bytes, n, at);
  KeepErrno keep;
  emitWrite(*t, at, bytes, r);
  return r;
}

ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t at) { return pwrite(fd, bytes, n, at); }

ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t n, unsigned flags) {
  static const auto realCopy = real<CopyRange>("copy_file_range");
  Tracked* t = tracked(out);
  if (!t || t->folder) return realCopy(in, inAt, out, outAt, n, flags);
  const off_t from = inAt ? *inAt : ::lseek(in, 0, SEEK_CUR);
  const off_t to = outAt ? *outAt : ::lseek(out, 0, SEEK_CUR);
  aboutToChange();
  const ssize_t r = realCopy(in, inAt, out, outAt, n, flags);
  if (r > 0) {
    KeepErrno keep;
    std::vector<char> bytes(static_cast<std::size_t>(r));
    if (::pread(in, bytes.data(), bytes.size(), from) == r) emitWrite(*t, to, bytes.data(), r);
  }
  return r;
}

int ftruncate(int fd, off_t size) {
  static const auto realTruncate = real<Truncate>("ftruncate");
  Tracked* t = tracked(fd);
  if (!t || t->folder) return realTruncate(fd, size);
  aboutToChange();
  const int r = realTruncate(fd, size);
  KeepErrno keep;
  if (r == 0) emitSize(fd, *t);
  return r;
}

int ftruncate64(int fd, off_t size) { return ftruncate(fd, size); }

int fallocate(int fd, int mode, off_t at, off_t n) {
  static const auto realAllocate = real<Allocate>("fallocate");
  Tracked* t = tracked(fd);
  if (!t || t->folder) return realAllocate(fd, mode, at, n);
  aboutToChange();
  const int r = realAllocate(fd, mode, at, n);
  KeepErrno keep;
  if (r == 0) emitSize(fd, *t);
  return r;
}

int fallocate64(int fd, int mode, off_t at, off_t n) { return fallocate(fd, mode, at, n); }

int fsync(int fd) {
  static const auto realSync = real<Sync>("fsync");
  Tracked* t = tracked(fd);
  if (!t) return realSync(fd);
  aboutToChange();
  const int r = realSync(fd);
  KeepErrno keep;
  if (r == 0) emit(t->folder ? std::string("D") : "F " + idOf(*t));
  return r;
}

int fdatasync(int fd) { return fsync(fd); }

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static const auto realRename = real<RenameAt2>("renameat2");
  return nameChange('R', fromDir, from, toDir, to,
                    [&] { return realRename(fromDir, from, toDir, to, flags); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return renameat2(fromDir, from, toDir, to, 0);
}

int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static const auto realLink = real<LinkAt>("linkat");
  return nameChange('L', fromDir, from, toDir, to,
                    [&] { return realLink(fromDir, from, toDir, to, flags); });
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int unlinkat(int dir, const char* path, int flags) {
  static const auto realUnlink = real<UnlinkAt>("unlinkat");
  if (flags & AT_REMOVEDIR) return realUnlink(dir, path, flags);
  return nameChange('U', dir, path, AT_FDCWD, nullptr,
                    [&] { return realUnlink(dir, path, flags); });
}

int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }

int fchmod(int fd, mode_t mode) {
  static const auto realChMod = real<ChMod>("fchmod");
  return attributeChange(fd, [&] { return realChMod(fd, mode); });
}

int fchown(int fd, uid_t uid, gid_t gid) {
  static const auto realChOwn = real<ChOwn>("fchown");
  return attributeChange(fd, [&] { return realChOwn(fd, uid, gid); });
}

int fsetxattr(int fd, const char* name, const void* value, size_t n, int flags) {
  static const auto realSet = real<SetXattr>("fsetxattr");
  return attributeChange(fd, [&] { return realSet(fd, name, value, n, flags); });
}

int fremovexattr(int fd, const char* name) {
  static const auto realRemove = real<RemoveXattr>("fremovexattr");
  return attributeChange(fd, [&] { return realRemove(fd, name); });
}

int chmod(const char* path, mode_t mode) {
  using Call = int (*)(const char*, mode_t);
  static const auto realChMod = real<Call>("chmod");
  return attributeChangeAt(path, true, [&] { return realChMod(path, mode); });
}

int setxattr(const char* path, const char* name, const void* value, size_t n, int flags) {
  using Call = int (*)(const char*, const char*, const void*, size_t, int);
  static const auto realSet = real<Call>("setxattr");
  return attributeChangeAt(path, true, [&] { return realSet(path, name, value, n, flags); });
}

int close(int fd) {
  static const auto realClose = real<Close>("close");
  if (fd >= 0 && fd < kMaxFd) state().fds[fd] = Tracked{};
  return realClose(fd);
}

}  // extern "C"
