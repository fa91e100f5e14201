// Bytes that are never changed in place, so that copies share them instead of
// duplicating them: a frame body taken from the tag it was read from, a
// picture taken from its frame. A large picture is so held once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace varlo::tags {

class TByteBlock {
 public:
  using value_type = std::uint8_t;
  using const_iterator = const std::uint8_t*;
  using iterator = const_iterator;

  TByteBlock() = default;
  // Takes the bytes over.
  TByteBlock(std::vector<std::uint8_t> bytes)  // NOLINT: a vector is a block
      : TByteBlock(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  TByteBlock(const std::uint8_t* data, std::size_t size)
      : TByteBlock(size ? std::vector<std::uint8_t>(data, data + size)
                        : std::vector<std::uint8_t>()) {}
  // size bytes at data, which lie in a buffer that owner keeps and others may hold too.
  TByteBlock(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size)
      : buffer_(std::move(owner)), data_(data), size_(size) {}

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  void clear() { *this = TByteBlock(); }

  friend bool operator==(const TByteBlock& a, const TByteBlock& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
  }
  friend bool operator==(const TByteBlock& a, const std::vector<std::uint8_t>& b) {
    return a.size_ == b.size() && (a.size_ == 0 || std::memcmp(a.data_, b.data(), a.size_) == 0);
  }
  friend bool operator==(const std::vector<std::uint8_t>& a, const TByteBlock& b) { return b == a; }
  friend bool operator!=(const TByteBlock& a, const TByteBlock& b) { return !(a == b); }
  friend bool operator!=(const TByteBlock& a, const std::vector<std::uint8_t>& b) {
    return !(a == b);
  }
  friend bool operator!=(const std::vector<std::uint8_t>& a, const TByteBlock& b) {
    return !(a == b);
  }

 private:
  explicit TByteBlock(const std::shared_ptr<const std::vector<std::uint8_t>>& whole)
      : buffer_(whole), data_(whole->data()), size_(whole->size()) {}

  std::shared_ptr<const void> buffer_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace varlo::tags
