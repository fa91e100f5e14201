// The frames of a tag as they lie in the file after a commit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"
#include "tag_bytes.h"
#include "tag_file.h"
#include "tags/controller.h"
#include "tags/text_codec.h"

namespace varlo::test {

// The text frame tests' name for the shared fixture.
using OpenedTag = TagFile;

// The identifiers and bodies of the frames of the file's tag (no extras, no
// unsynchronisation), in tag order.
inline std::vector<std::pair<std::string, Bytes>> FramesInFile(const std::string& path) {
  const Bytes file = ReadFileBytes(path);
  std::vector<std::pair<std::string, Bytes>> frames;
  if (file.size() < 10) return frames;
  const int version = file[3];
  const std::size_t end = 10 + ((std::size_t{file[6]} << 21) | (std::size_t{file[7]} << 14) |
                                (std::size_t{file[8]} << 7) | file[9]);
  const std::size_t idLength = version == 2 ? 3 : 4, header = version == 2 ? 6 : 10;
  for (std::size_t p = 10; p + header <= end && p + header <= file.size() && file[p] != 0;) {
    std::size_t size = 0;
    for (std::size_t i = idLength; i < (version == 2 ? 6 : 8); ++i)
      size = (size << (version == 4 ? 7 : 8)) | file[p + i];
    if (p + header + size > file.size()) break;
    frames.emplace_back(std::string(file.begin() + static_cast<long>(p),
                                    file.begin() + static_cast<long>(p + idLength)),
                        Bytes(file.begin() + static_cast<long>(p + header),
                              file.begin() + static_cast<long>(p + header + size)));
    p += header + size;
  }
  return frames;
}

inline Bytes BodyInFile(const std::string& path, const std::string& id) {
  for (auto& f : FramesInFile(path))
    if (f.first == id) return f.second;
  return {};
}

inline std::u16string U(const std::string& utf8) { return tags::FromUtf8(utf8); }

// Little-endian UTF-16 with its byte-order mark, as version 2.3 writes it.
inline Bytes Utf16(const std::u16string& text, bool bom = true, bool bigEndian = false) {
  Bytes b;
  if (bom) b = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    const auto hi = static_cast<std::uint8_t>(c >> 8), lo = static_cast<std::uint8_t>(c);
    b.push_back(bigEndian ? hi : lo);
    b.push_back(bigEndian ? lo : hi);
  }
  return b;
}

}  // namespace varlo::test
