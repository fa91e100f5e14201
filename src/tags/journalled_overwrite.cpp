#include "journalled_overwrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "atomic_file.h"
#include "hidden_files.h"
#include "id3_error.h"

namespace varlo::tags {

namespace {

// The record: this mark, the file's size, the offset and length of the change
// (64-bit little-endian each), the old bytes, the new bytes, and a CRC-32 of
// all that.
constexpr char kMark[16] = {'V', 'a', 'r', 'l', 'o', 'P', 'l', 'a',
                            'y', 'e', 'r', ' ', 'j', 'n', 'l', '1'};
constexpr std::size_t kHeaderBytes = sizeof kMark + 3 * 8;
constexpr std::size_t kCheckBytes = 4;

std::size_t recordSize(std::uint64_t length) {
  return kHeaderBytes + 2 * static_cast<std::size_t>(length) + kCheckBytes;
}

void putNumber(std::uint8_t* to, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t numberAt(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}

std::uint32_t checksum(const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n)));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  operator int() const { return fd_; }
  bool Open() const { return fd_ >= 0; }

 private:
  int fd_;
};

int readAt(int fd, std::uint8_t* to, std::size_t count, off_t at) {
  for (std::size_t done = 0; done < count;) {
    const ssize_t n = ::pread(fd, to + done, count - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int writeAt(int fd, const std::uint8_t* from, std::size_t count, off_t at) {
  for (std::size_t done = 0; done < count;) {
    const ssize_t n = ::pwrite(fd, from + done, count - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int writeAndSync(int fd, const std::uint8_t* from, std::size_t count, off_t at) {
  const int err = writeAt(fd, from, count, at);
  if (err) return err;
  return ::fsync(fd) == 0 ? 0 : errno;
}

struct Record {
  std::uint64_t fileSize = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  const std::uint8_t* oldBytes = nullptr;
  const std::uint8_t* newBytes = nullptr;
};

bool parseRecord(const std::vector<std::uint8_t>& bytes, Record& r) {
  if (bytes.size() < recordSize(0) || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0)
    return false;
  const std::uint8_t* p = bytes.data() + sizeof kMark;
  r.fileSize = numberAt(p, 8);
  r.offset = numberAt(p + 8, 8);
  r.length = numberAt(p + 16, 8);
  if (r.length > static_cast<std::uint64_t>(kMaxOverwriteBytes) || r.offset > r.fileSize ||
      r.length > r.fileSize - r.offset || bytes.size() != recordSize(r.length))
    return false;
  const std::size_t checked = bytes.size() - kCheckBytes;
  if (checksum(bytes.data(), checked) != numberAt(bytes.data() + checked, kCheckBytes))
    return false;
  r.oldBytes = bytes.data() + kHeaderBytes;
  r.newBytes = r.oldBytes + r.length;
  return true;
}

[[noreturn]] void raiseCutShort(const std::string& target, const std::string& what, int err) {
  throw EID3Error("A change to \"" + target + "\" was cut short and " + what +
                      (err ? std::string(". ") + std::strerror(err) : std::string()),
                  err);
}

}  // namespace

void OverwriteInPlace(const std::string& path, std::int64_t offset, const std::uint8_t* bytes,
                      std::int64_t size) {
  if (offset < 0 || size < 0 || size > kMaxOverwriteBytes)
    RaiseFileError("Cannot write file", path, EINVAL);
  const std::string target = ResolveLinks(path);
  const Descriptor file(
      ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Open()) RaiseFileError("Cannot open file", path, errno);
  struct stat st {};
  if (::fstat(file, &st) != 0) RaiseFileError("Cannot open file", path, errno);
  if (!S_ISREG(st.st_mode))
    throw EID3Error("Cannot open file \"" + path + "\". Not a regular file");
  // One change in place at a time: a second would record bytes the first is changing.
  if ((::flock(file, LOCK_EX) != 0 && !CannotLock(errno)) || ::fstat(file, &st) != 0)
    RaiseFileError("Cannot open file", path, errno);
  if (offset + size > st.st_size) RaiseFileError("Cannot write file", path, EINVAL);

  const auto length = static_cast<std::size_t>(size);
  std::vector<std::uint8_t> record(recordSize(length));
  std::memcpy(record.data(), kMark, sizeof kMark);
  putNumber(record.data() + sizeof kMark, static_cast<std::uint64_t>(st.st_size), 8);
  putNumber(record.data() + sizeof kMark + 8, static_cast<std::uint64_t>(offset), 8);
  putNumber(record.data() + sizeof kMark + 16, length, 8);
  std::uint8_t* oldBytes = record.data() + kHeaderBytes;
  if (const int err = readAt(file, oldBytes, length, offset))
    RaiseFileError("Cannot read file", path, err);
  if (std::memcmp(oldBytes, bytes, length) == 0) return;
  std::memcpy(oldBytes + length, bytes, length);
  const std::size_t checked = record.size() - kCheckBytes;
  putNumber(record.data() + checked, checksum(record.data(), checked), kCheckBytes);

  // The record appears under its name whole and synced, or not at all. Its
  // copy stays locked to the end, so that no reader takes it for a cut one's.
  const std::string folder = FolderOf(target);
  const std::string journal = HiddenPathOf(target, st.st_ino, kJournalSuffix);
  std::string temp;
  int made = -1;
  try {
    made = CreateLockedCopy(folder, TempNameStem(target), 0600, temp);
  } catch (const EID3Error& e) {
    // A folder only its owner may add to, holding a file others may write (a
    // shared collection): the change goes as one write, synced at once, as
    // nothing can be kept beside the file. A kill cannot tear it; a power cut can.
    if (e.SystemError() != EACCES && e.SystemError() != EPERM) throw;
    const int err = writeAndSync(file, bytes, length, offset);
    if (err) {
      (void)writeAndSync(file, oldBytes, length, offset);
      RaiseFileError("Cannot write file", path, err);
    }
    return;
  }
  const Descriptor copy(made);
  int err = writeAndSync(copy, record.data(), record.size(), 0);
  if (!err && ::rename(temp.c_str(), journal.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    RaiseFileError("Cannot write file", path, err);
  }
  SyncFolder(folder);

  err = writeAndSync(file, bytes, length, offset);
  if (err) {
    // Undone at once; if even that fails, the record stays for the next reader.
    if (writeAndSync(file, oldBytes, length, offset) == 0) ::unlink(journal.c_str());
    RaiseFileError("Cannot write file", path, err);
  }
  // The file now holds the new bytes on the disk. Should a cut bring the
  // record's name back, it finds them there and only goes.
  ::unlink(journal.c_str());
}

bool UndoInterruptedOverwrite(const std::string& target, const struct stat& st) {
  const std::string journal = HiddenPathOf(target, st.st_ino, kJournalSuffix);
  const Descriptor held(
      ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!held.Open()) {
    if (errno == ENOENT) return false;
    RaiseFileError("Cannot open file", journal, errno);
  }
  struct stat own {};
  struct stat named {};
  if (::fstat(held, &own) != 0 || !S_ISREG(own.st_mode) || own.st_nlink != 1 ||
      ::flock(held, LOCK_EX | LOCK_NB) != 0 || ::lstat(journal.c_str(), &named) != 0 ||
      named.st_dev != own.st_dev || named.st_ino != own.st_ino)
    return false;
  std::vector<std::uint8_t> bytes;
  Record r;
  const bool small =
      own.st_size >= 0 && static_cast<std::uint64_t>(own.st_size) <= recordSize(kMaxOverwriteBytes);
  if (small) bytes.resize(static_cast<std::size_t>(own.st_size));
  if (!small || readAt(held, bytes.data(), bytes.size(), 0) != 0 || !parseRecord(bytes, r))
    raiseCutShort(target,
                  "its record of the bytes it changed, \"" + journal +
                      "\", cannot be read; the file is left as it is.",
                  0);

  // A reader without the right to write can still see that nothing needs putting back.
  bool writable = true;
  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    writable = false;
    fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  const Descriptor file(fd);
  struct stat now {};
  if (!file.Open() || (::flock(file, LOCK_EX) != 0 && !CannotLock(errno)) ||
      ::fstat(file, &now) != 0)
    raiseCutShort(target, "the bytes it changed cannot be put back from \"" + journal + "\"",
                  errno);
  const auto length = static_cast<std::size_t>(r.length);
  const auto at = static_cast<off_t>(r.offset);
  std::vector<std::uint8_t> region(length);
  // Only the file that the record was made of, and as the change left it:
  // each byte old or new. One that changed in another way since is left as it is.
  bool torn = now.st_ino == st.st_ino && static_cast<std::uint64_t>(now.st_size) == r.fileSize &&
              readAt(file, region.data(), length, at) == 0;
  bool allOld = true, allNew = true;
  for (std::size_t i = 0; torn && i < length; ++i) {
    allOld = allOld && region[i] == r.oldBytes[i];
    allNew = allNew && region[i] == r.newBytes[i];
    torn = region[i] == r.oldBytes[i] || region[i] == r.newBytes[i];
  }
  torn = torn && !allOld && !allNew;
  if (torn) {
    const int err = writable ? writeAndSync(file, r.oldBytes, length, at) : EACCES;
    if (err)
      raiseCutShort(target, "the bytes it changed cannot be put back from \"" + journal + "\"",
                    err);
  }
  ::unlink(journal.c_str());
  return torn;
}

}  // namespace varlo::tags
