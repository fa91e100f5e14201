/*
 * Implements byte streams: checked reads and writes and copying on the base stream, a memory
 * stream whose storage can be shared, and a POSIX file stream. ReadBuffer and WriteBuffer turn a
 * short transfer into EID3Error, with the system's reason when errno holds one. CopyFrom tries a
 * kernel copy between two file streams and otherwise moves bytes through a buffer in 64 KiB
 * chunks. TMemoryStream keeps its bytes behind a shared_ptr, so ReadBlock and ShareBytesOf can
 * hand them out uncopied. Every path that changes them goes through ownBytes or setSizeUncleared,
 * which first clone a buffer that is still shared.
 */
#include "streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_reader.h"
#include "id3_error.h"

namespace varlo::tags {

namespace {

// The system's reason goes with the message when there is one (a full disk);
// running out of bytes to read has none.
[[noreturn]] void raiseStreamError(const char* text, int err) {
  if (err == 0) throw EID3Error(text);
  throw EID3Error(std::string(text) + ". " + std::strerror(err), err);
}

}  // namespace

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count <= 0) return;
  // Cleared first, so that a read cut short at end of stream, which sets no errno, gives the plain
  // message and not a stale reason left by an earlier call.
  errno = 0;
  if (Read(buffer, count) != count) raiseStreamError("Stream read error", errno);
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count <= 0) return;
  errno = 0;
  if (Write(buffer, count) != count) raiseStreamError("Stream write error", errno);
}

namespace {

// File to file, the kernel copies without a trip through user space; false
// when it cannot (another file system, an old kernel), with nothing copied.
bool kernelCopy(TStream& source, TStream& dest, std::int64_t count) {
  auto* from = dynamic_cast<TFileStream*>(&source);
  auto* to = dynamic_cast<TFileStream*>(&dest);
  // Only a file stream on both sides has descriptors to hand to the kernel.
  if (!from || !to) return false;
  std::int64_t left = count;
  while (left > 0) {
    // Null offsets make the kernel use and advance each descriptor's own position, so both streams
    // end up where read and write would have left them. Each call asks for at most 1 GiB.
    ssize_t n =
        ::copy_file_range(from->Handle(), nullptr, to->Handle(), nullptr,
                          static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 30)), 0);
    if (n < 0 && errno == EINTR) continue;
    // The fallback is taken only while nothing has moved. After a partial copy both positions have
    // advanced, and copying count bytes again from there would be wrong, so a later error is
    // raised instead.
    if (n < 0 && left == count &&
        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
         errno == EBADF))
      return false;
    if (n < 0) raiseStreamError("Stream write error", errno);
    // Zero bytes copied means the source ended before count bytes.
    if (n == 0) throw EID3Error("Stream read error");
    left -= n;
  }
  return true;
}

}  // namespace

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Zero means the whole source. For example, a 1000-byte source at position 300 is rewound, and
  // all 1000 bytes are copied.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count > 0 && kernelCopy(source, *this, count)) return count;
  constexpr std::int64_t kChunk = 1 << 16;
  // The buffer is never larger than one chunk. A 100 KiB copy moves 65536 bytes and then 36864.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min(count, kChunk)));
  std::int64_t left = count;
  while (left > 0) {
    std::int64_t n = std::min(left, kChunk);
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  std::int64_t avail = Size() - pos_;
  // A negative position, or one at or past the end, reads nothing.
  if (count <= 0 || avail <= 0 || pos_ < 0) return 0;
  std::int64_t n = std::min(count, avail);
  std::memcpy(buffer, data_->data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

TByteBlock TMemoryStream::ReadBlock(std::int64_t count) {
  // Below this a copy costs less than holding on to the whole buffer, unless
  // the block is most of the buffer (a tag that is mostly its picture).
  constexpr std::int64_t kShareFrom = 64 * 1024;
  std::int64_t avail = Size() - pos_;
  if (count <= 0 || avail <= 0 || pos_ < 0) return TByteBlock();
  const std::int64_t n = std::min(count, avail);
  const auto at = static_cast<std::size_t>(pos_);
  // The position moves before the block is built, whichever way the block takes its bytes.
  pos_ += n;
  // For example, a 10 KiB block from a 1 MiB buffer is copied. A 40 KiB block from a 60 KiB buffer
  // is shared, since 80 KiB exceeds 60 KiB, and any block of 64 KiB or more is shared.
  if (n < kShareFrom && 2 * n < static_cast<std::int64_t>(data_->size()))
    return TByteBlock(data_->data() + at, static_cast<std::size_t>(n));
  return TByteBlock(data_, data_->data() + at, static_cast<std::size_t>(n));
}

TByteBuffer& TMemoryStream::ownBytes() {
  // A use count above one means a block or another stream still reads this buffer. Changing it in
  // place would change their bytes too.
  if (data_.use_count() > 1) data_ = std::make_shared<TByteBuffer>(*data_);
  return *data_;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  std::uint8_t* to = writeSpace(count);
  // Null when count is not positive or the position is negative, so nothing is written and the
  // result is 0.
  if (!to) return 0;
  std::memcpy(to, buffer, static_cast<std::size_t>(count));
  return count;
}

std::uint8_t* TMemoryStream::writeSpace(std::int64_t count) {
  if (count <= 0 || pos_ < 0) return nullptr;
  TByteBuffer& data = ownBytes();
  // For example, at size 10 and position 15, writing 4 bytes grows the buffer to 19 and zeroes
  // bytes 10 to 14.
  std::int64_t end = pos_ + count;
  if (end > Size()) {
    const std::size_t old = data.size();
    data.resize(static_cast<std::size_t>(end));
    // A gap left by seeking past the end reads as zeros.
    const auto at = static_cast<std::size_t>(pos_);
    if (at > old) std::memset(data.data() + old, 0, at - old);
  }
  std::uint8_t* to = data.data() + pos_;
  pos_ = end;
  return to;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Any target is accepted, negative or past the end. Reads there return nothing, and a later
  // write past the end zero-fills the gap.
  pos_ = SeekTarget(pos_, Size(), offset, origin);
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  const std::size_t old = data_->size();
  setSizeUncleared(size);
  // Only the bytes added by growth are zeroed; existing bytes keep their values.
  if (data_->size() > old) std::memset(data_->data() + old, 0, data_->size() - old);
}

void TMemoryStream::setSizeUncleared(std::int64_t size) {
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(size, 0));
  // Copying only the bytes that stay avoids duplicating a large shared buffer that is being cut
  // down.
  if (data_.use_count() > 1) {
    // Shared: only what stays is copied.
    auto own = std::make_shared<TByteBuffer>(
        data_->begin(), data_->begin() + static_cast<std::ptrdiff_t>(std::min(n, data_->size())));
    data_ = std::move(own);
  }
  data_->resize(n);
  // The position is pulled back to the new end when the stream shrinks below it.
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::Clear() {
  // A fresh buffer replaces the old one instead of emptying it, so blocks and streams that share
  // the old bytes keep them.
  data_ = std::make_shared<TByteBuffer>();
  pos_ = 0;
}

TFileStream::TFileStream(const std::string& path, TMode mode) : path_(path) {
  int flags = O_RDONLY;
  if (mode == fmOpenReadWrite) flags = O_RDWR;
  if (mode == fmCreate) flags = O_RDWR | O_CREAT | O_TRUNC;
  // Only regular files are tags' homes; a folder, a FIFO or a device is refused.
  std::string reason;
  // OpenRegularFile fills reason, which becomes the second half of the error message.
  fd_ = OpenRegularFile(path, flags, reason);
  if (fd_ < 0) {
    // errno is saved before the message is built, since building strings can change it.
    const int err = errno;
    throw EID3Error("Cannot open file \"" + path + "\". " + reason, err);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  // Partial reads are repeated until count bytes arrive. End of file or an error stops the loop
  // with fewer, which ReadBuffer then reports.
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    // As in Read: partial writes are repeated, and a failure returns the shorter count for
    // WriteBuffer to report.
    ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // A failed seek yields -1 and leaves errno as lseek set it.
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t TFileStream::Size() {
  struct stat st {};
  // A failed fstat reads as an empty file.
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    const int err = errno;
    throw EID3Error("Cannot resize file \"" + path_ + "\". " + std::strerror(err), err);
  }
}

void TFileStream::Flush() {
  if (::fsync(fd_) != 0) {
    const int err = errno;
    throw EID3Error("Cannot write file \"" + path_ + "\". " + std::strerror(err), err);
  }
}

}  // namespace varlo::tags
