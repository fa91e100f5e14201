// An ordered list of texts, each with an optional integer object, and an
// optional change callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varlo::tags {

class TStringList {
 public:
  virtual ~TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  // Strings, Objects and SetString index with at, so a bad index throws std::out_of_range.
  const std::u16string& Strings(int i) const { return items_.at(i).first; }
  std::intptr_t Objects(int i) const { return items_.at(i).second; }
  void SetString(int i, const std::u16string& s) {
    items_.at(i).first = s;
    Changed();
  }

  int Add(const std::u16string& s, std::intptr_t object = 0) {
    items_.emplace_back(s, object);
    Changed();
    // The new item is always last, so its index is Count() - 1.
    return Count() - 1;
  }
  // Items keep their order, and the same text may appear more than once.
  void Insert(int i, const std::u16string& s, std::intptr_t object = 0) {
    items_.insert(items_.begin() + i, {s, object});
    Changed();
  }
  void Delete(int i) {
    items_.erase(items_.begin() + i);
    Changed();
  }
  void Clear() {
    // Clearing an empty list fires no OnChange. The other changes fire it even when nothing
    // differs, for example SetString with the same text.
    if (items_.empty()) return;
    items_.clear();
    Changed();
  }
  void Assign(const TStringList& other) {
    items_ = other.items_;
    Changed();
  }
  // Exact comparison; the first match wins, and -1 means absent.
  int IndexOf(const std::u16string& s) const {
    for (int i = 0; i < Count(); ++i)
      if (items_[i].first == s) return i;
    return -1;
  }
  // Compares texts and objects pairwise in order; OnChange takes no part.
  bool operator==(const TStringList& o) const { return items_ == o.items_; }

  // Called after every change.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::pair<std::u16string, std::intptr_t>> items_;
};

}  // namespace varlo::tags
