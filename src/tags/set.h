// A small bit set over an enumeration with ordinals below 128, as the tag
// library's flag sets and member sets are.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace varlo::tags {

// Each member's ordinal is its bit position, and N defaults to 128. Contains, Include, Exclude and
// Set pass the ordinal to std::bitset, which throws std::out_of_range for an ordinal at or above
// N.
template <typename E, std::size_t N = 128>
class TSet {
 public:
  TSet() = default;
  TSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }

  bool Contains(E m) const { return bits_.test(static_cast<std::size_t>(m)); }
  void Include(E m) { bits_.set(static_cast<std::size_t>(m)); }
  void Exclude(E m) { bits_.reset(static_cast<std::size_t>(m)); }
  void Set(E m, bool on) { bits_.set(static_cast<std::size_t>(m), on); }
  bool Empty() const { return bits_.none(); }
  std::size_t Count() const { return bits_.count(); }
  void Clear() { bits_.reset(); }

  // + is union, - is difference and * is intersection; for example {1,3} - {3} gives {1}, and
  // {1,3} * {3,5} gives {3}.
  TSet operator+(const TSet& o) const { return TSet(bits_ | o.bits_); }
  TSet operator-(const TSet& o) const { return TSet(bits_ & ~o.bits_); }
  TSet operator*(const TSet& o) const { return TSet(bits_ & o.bits_); }
  bool operator==(const TSet& o) const { return bits_ == o.bits_; }
  bool operator!=(const TSet& o) const { return bits_ != o.bits_; }

 private:
  // Lets the operators build their result straight from combined bits instead of listing members.
  explicit TSet(const std::bitset<N>& b) : bits_(b) {}
  std::bitset<N> bits_;
};

}  // namespace varlo::tags
