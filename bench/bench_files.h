// Builders of the MP3 files the tag benchmarks read, written to a folder of
// their own that goes away with the object.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace varlo::bench {

using Bytes = std::vector<std::uint8_t>;

inline Bytes be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline Bytes syncSafe(std::uint32_t v) {
  return {std::uint8_t((v >> 21) & 0x7F), std::uint8_t((v >> 14) & 0x7F),
          std::uint8_t((v >> 7) & 0x7F), std::uint8_t(v & 0x7F)};
}

inline void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
inline void append(Bytes& to, const std::string& s) { to.insert(to.end(), s.begin(), s.end()); }

// A frame of version 2.3 (plain size) or 2.4 (sync-safe size).
inline void frame(Bytes& to, int version, const std::string& id, const Bytes& body) {
  append(to, id);
  const auto size = static_cast<std::uint32_t>(body.size());
  append(to, version == 4 ? syncSafe(size) : be32(size));
  append(to, Bytes{0, 0});
  append(to, body);
}

inline void frame23(Bytes& to, const std::string& id, const Bytes& body) { frame(to, 3, id, body); }

inline Bytes latin1Text(const std::string& text) {
  Bytes b = {0};
  append(b, text);
  return b;
}

// The body of an attached picture of the given size, with JPEG's first bytes.
inline Bytes pictureBody(std::size_t bytes, unsigned seed = 3) {
  Bytes b;
  append(b, std::string("\0image/jpeg\0\3cover\0", 19));
  const std::size_t head = b.size();
  b.resize(head + bytes);
  std::mt19937 rng(seed);
  for (std::size_t i = head; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(rng());
  if (bytes >= 3) b[head] = 0xFF, b[head + 1] = 0xD8, b[head + 2] = 0xFF;
  return b;
}

// Valid MPEG 1 Layer III frames (128 kbit/s, 44.1 kHz), so both libraries find
// audio; with xing the first frame carries a VBR header with frame and byte counts.
inline Bytes audio(std::size_t bytes, bool xing = false) {
  Bytes a;
  std::mt19937 rng(7);
  while (a.size() < bytes) {
    Bytes f(417);
    for (auto& b : f) b = static_cast<std::uint8_t>(rng());
    f[0] = 0xFF, f[1] = 0xFB, f[2] = 0x90, f[3] = 0x64;
    append(a, f);
  }
  if (xing && a.size() >= 417) {
    std::fill(a.begin() + 4, a.begin() + 36, 0);
    const Bytes x = {'X', 'i', 'n', 'g', 0, 0, 0, 3};
    std::copy(x.begin(), x.end(), a.begin() + 36);
    const Bytes frames = be32(static_cast<std::uint32_t>(a.size() / 417));
    const Bytes size = be32(static_cast<std::uint32_t>(a.size()));
    std::copy(frames.begin(), frames.end(), a.begin() + 44);
    std::copy(size.begin(), size.end(), a.begin() + 48);
  }
  return a;
}

// Header and body of a tag of that major version, with padding zeros.
inline Bytes tag(int version, const Bytes& frames, std::size_t padding) {
  Bytes t = {'I', 'D', '3', std::uint8_t(version), 0, 0};
  append(t, syncSafe(static_cast<std::uint32_t>(frames.size() + padding)));
  append(t, frames);
  t.resize(t.size() + padding, 0);
  return t;
}

inline void writeFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    path_ = (std::filesystem::temp_directory_path() /
             ("varlo-bench-" + name + "-" + std::to_string(getpid())))
                .string();
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace varlo::bench
