// Byte streams: the base the tag library reads and writes through, an
// in-memory stream and a file stream.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "byte_block.h"

namespace varlo::tags {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A growable run of bytes whose new bytes are left uninitialised, so that
// bytes about to be read over are not cleared first (a tag with a picture is
// hundreds of kilobytes). Growing, copying and freeing are single block
// operations, never a walk over the bytes.
class TByteBuffer {
 public:
  TByteBuffer() = default;
  TByteBuffer(const std::uint8_t* first, const std::uint8_t* last) {
    resize(static_cast<std::size_t>(last - first));
    if (size_) std::memcpy(bytes_.get(), first, size_);
  }
  TByteBuffer(const TByteBuffer& other) : TByteBuffer(other.begin(), other.end()) {}
  TByteBuffer& operator=(const TByteBuffer&) = delete;

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  const std::uint8_t* begin() const { return bytes_.get(); }
  const std::uint8_t* end() const { return bytes_.get() + size_; }

  // Room for growth doubles, so that writing a tag piece by piece copies each
  // byte a bounded number of times.
  void resize(std::size_t size) {
    if (size > capacity_) {
      const std::size_t capacity = std::max(size, capacity_ * 2);
      std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[capacity]);
      if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
      bytes_ = std::move(bytes);
      capacity_ = capacity;
    }
    size_ = size;
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads or writes up to count bytes; the result is the number moved.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  // Where a seek from pos in a stream of size lands.
  static std::int64_t SeekTarget(std::int64_t pos, std::int64_t size, std::int64_t offset,
                                 TSeekOrigin origin) {
    switch (origin) {
      case TSeekOrigin::soBeginning:
        return offset;
      case TSeekOrigin::soCurrent:
        return pos + offset;
      case TSeekOrigin::soEnd:
        return size + offset;
    }
    return pos;
  }
  void SetPosition(std::int64_t p) { Seek(p, TSeekOrigin::soBeginning); }

  // As Read and Write, but failing with "Stream read error" / "Stream write
  // error" when fewer bytes move.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies count bytes from the source's position (the whole source from 0
  // when count is 0); the result is the number copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_->size()); }
  void SetSize(std::int64_t size) override;
  void Clear();

  std::uint8_t* Memory() { return ownBytes().data(); }
  const std::uint8_t* Memory() const { return data_->data(); }

  // Reads the other stream's bytes from now on without copying them; a change
  // to either leaves the other as it was.
  void ShareBytesOf(const TMemoryStream& other) {
    data_ = other.data_;
    pos_ = 0;
  }

  // As Read, into a block: a large one shares this stream's storage instead
  // of copying it (later writes to the stream leave the block as it is).
  TByteBlock ReadBlock(std::int64_t count);

 protected:
  const TByteBuffer& bytes() const { return *data_; }
  // The storage for changing it, first made this stream's own if a block shares it.
  TByteBuffer& ownBytes();
  // Room for count bytes at the position, which moves past them: the caller
  // fills them in place. Null when nothing can be written there.
  std::uint8_t* writeSpace(std::int64_t count);
  // Sets the size without clearing what is added, for bytes about to be written over.
  void setSizeUncleared(std::int64_t size);

  std::int64_t pos_ = 0;

 private:
  std::shared_ptr<TByteBuffer> data_ = std::make_shared<TByteBuffer>();
};

// A file opened for the life of the object. Opening failures raise EID3Error
// with "Cannot open file "%s". %s" (path, system message).
class TFileStream : public TStream {
 public:
  enum TMode { fmOpenRead, fmOpenReadWrite, fmCreate };
  TFileStream(const std::string& path, TMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;

  // Pushes the written bytes to the disk; raises on failure.
  void Flush();
  int Handle() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace varlo::tags
