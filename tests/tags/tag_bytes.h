// Small builders for crafted tag bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace varlo::test {

inline Bytes SyncSafe4(std::uint32_t v) {
  return {static_cast<std::uint8_t>((v >> 21) & 0x7F), static_cast<std::uint8_t>((v >> 14) & 0x7F),
          static_cast<std::uint8_t>((v >> 7) & 0x7F), static_cast<std::uint8_t>(v & 0x7F)};
}

inline Bytes BigEndian(std::uint32_t v, int width) {
  Bytes b;
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

// A frame of version 2.2 (3-letter id), 2.3 or 2.4 with the given flags bytes.
inline Bytes Frame(int version, const std::string& id, const Bytes& body, std::uint8_t flags1 = 0,
                   std::uint8_t flags2 = 0) {
  if (version == 2)
    return Concat({BytesOf(id), BigEndian(static_cast<std::uint32_t>(body.size()), 3), body});
  Bytes size = version == 4 ? SyncSafe4(static_cast<std::uint32_t>(body.size()))
                            : BigEndian(static_cast<std::uint32_t>(body.size()), 4);
  return Concat({BytesOf(id), size, Bytes{flags1, flags2}, body});
}

// A text frame body in ISO-8859-1.
inline Bytes Latin1Text(const std::string& text) { return Concat({Bytes{0}, BytesOf(text)}); }

// A whole tag: header, then body, then padding zeros.
inline Bytes Tag(int version, const Bytes& body, std::size_t padding = 0, std::uint8_t flags = 0) {
  Bytes pad(padding, 0);
  Bytes all = Concat({body, pad});
  return Concat({BytesOf("ID3"), Bytes{static_cast<std::uint8_t>(version), 0, flags},
                 SyncSafe4(static_cast<std::uint32_t>(all.size())), all});
}

// A version 2.4 tag followed by its footer, "3DI" and the header's other nine
// bytes, as encoders write a tag they append to the end of a file.
inline Bytes TagWithFooter(const Bytes& body) {
  const Bytes tag = Tag(4, body, 0, 0x10);
  Bytes footer(tag.begin(), tag.begin() + 10);
  footer[0] = '3';
  footer[1] = 'D';
  footer[2] = 'I';
  return Concat({tag, footer});
}

// Audio-like bytes that hold no tag: an MPEG frame sync and filler.
inline Bytes FakeAudio(std::size_t n = 1000) {
  Bytes a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<std::uint8_t>(i * 7 + 3);
  if (n >= 4) {
    a[0] = 0xFF;
    a[1] = 0xFB;
    a[2] = 0x90;
    a[3] = 0x00;
  }
  return a;
}

inline Bytes ID3v1Block(const std::string& title = "v1 title") {
  Bytes b(128, 0);
  b[0] = 'T';
  b[1] = 'A';
  b[2] = 'G';
  for (std::size_t i = 0; i < title.size() && i < 30; ++i)
    b[3 + i] = static_cast<std::uint8_t>(title[i]);
  b[127] = 12;
  return b;
}

}  // namespace varlo::test
