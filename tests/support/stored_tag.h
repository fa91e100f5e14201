// A tag as the file stores it, frame by frame, and the rest of the file:
// what a write must leave alone is compared byte for byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace varlo::test {

// The frames of an ID3v2.3 or 2.4 tag without unsynchronisation, as stored:
// identifier -> header flags and body. The rest of the file after the tag area.
struct StoredTag {
  int version = 0;
  std::map<std::string, Bytes> frames;                 // the last of each identifier
  std::vector<std::pair<std::string, Bytes>> inOrder;  // every frame, in the tag's order
  Bytes audio;                                         // everything after the tag area
};

inline StoredTag ReadStoredTag(const std::string& path) {
  StoredTag t;
  const Bytes b = ReadFileBytes(path);
  if (b.size() < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') {
    t.audio = b;
    return t;
  }
  t.version = b[3];
  const std::size_t size = (b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
  std::size_t p = 10;
  const std::size_t end = std::min(b.size(), 10 + size);
  while (p + 10 <= end && b[p] != 0) {
    const std::string id(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p) + 4);
    const std::size_t n =
        t.version == 4
            ? (b[p + 4] << 21) | (b[p + 5] << 14) | (b[p + 6] << 7) | b[p + 7]
            : (std::size_t{b[p + 4]} << 24) | (b[p + 5] << 16) | (b[p + 6] << 8) | b[p + 7];
    if (p + 10 + n > end) break;
    t.frames[id] =
        Bytes(b.begin() + static_cast<long>(p) + 8, b.begin() + static_cast<long>(p + 10 + n));
    t.inOrder.emplace_back(id, t.frames[id]);
    p += 10 + n;
  }
  t.audio.assign(b.begin() + static_cast<long>(std::min(b.size(), 10 + size)), b.end());
  return t;
}

}  // namespace varlo::test
