// Opening a file for its tag: without blocking (a FIFO or a device is refused
// at once, never waited on), and read through one read-ahead buffer, so that
// the header, a small tag and the first audio frame take one read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "streams.h"

namespace varlo::tags {

// Opens path with the given access flags (O_RDONLY, O_RDWR, with O_CREAT and
// O_TRUNC when wanted) and refuses whatever is not a regular file. The result
// is the descriptor, or -1 with the reason: "Is a directory", "Not a regular
// file", or the system's text (errno: EISDIR, EINVAL, or the system's). size
// gets the file's size when given.
int OpenRegularFile(const std::string& path, int flags, std::string& reason,
                    std::int64_t* size = nullptr);

// A regular file opened for reading for the life of the object. Opening
// failures raise EID3Error with "Cannot open file "%s". %s" (path, reason).
// The size is taken once, at opening.
class TFileReader : public TStream {
 public:
  explicit TFileReader(const std::string& path);
  ~TFileReader() override;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  // Read only: writes move nothing, and a size cannot be set.
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t size) override;

 private:
  // Reads from the file at the position, with no buffer in between.
  std::int64_t readAt(std::int64_t at, std::uint8_t* to, std::int64_t count);

  int fd_ = -1;
  std::string path_;
  std::int64_t size_ = 0;
  std::int64_t pos_ = 0;
  std::unique_ptr<std::uint8_t[]> ahead_;
  std::int64_t aheadAt_ = 0;
  std::int64_t aheadSize_ = 0;
};

}  // namespace varlo::tags
