// What the tag fuzz targets share: turning away in memory the bytes that do
// not open as a tag, and writing and reading their scratch files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tags/id3_error.h"
#include "tags/streams.h"
#include "tags/tag_facade.h"

namespace varlo::tags::fuzz {

// Whether the bytes open as a tag, read from memory: what does not is no use
// to a target that goes on to files.
inline bool OpensInMemory(const std::uint8_t* data, std::size_t size) {
  TMemoryStream memory;
  if (size) memory.WriteBuffer(data, static_cast<std::int64_t>(size));
  memory.SetPosition(0);
  TID3v2 tag("Fuzz");
  try {
    tag.Open(memory);
  } catch (const EID3Error&) {
    return false;
  }
  return true;
}

// A scratch file that cannot be written ends the run: every later input
// would be judged on a file that is not its own.
inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  __builtin_trap();
}

}  // namespace varlo::tags::fuzz
