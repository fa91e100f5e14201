// How the player and its fetch helper talk. The player starts the helper with
//   varlo-web-fetch CONNECT_TIMEOUT_MS TIMEOUT_MS MAX_BYTES ADDRESS
// (no shell: each is one argument, the address plain data); the helper writes
// one header line "<ok: 1 or 0> <HTTP status> <body length>\n" to its standard
// output, then the body's bytes, and ends.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace varlo::web {

inline constexpr char kFetchHelperName[] = "varlo-web-fetch";
// The longest header line the player accepts, its newline included.
inline constexpr std::size_t kFetchHeaderMax = 64;

struct TFetchHeader {
  bool Ok = false;
  long Status = 0;
  std::size_t Length = 0;
};

inline std::string FormatFetchHeader(const TFetchHeader& header) {
  return std::to_string(header.Ok ? 1 : 0) + " " + std::to_string(header.Status) + " " +
         std::to_string(header.Length) + "\n";
}

// line without its newline; false when it is not a header.
inline bool ParseFetchHeader(const std::string& line, TFetchHeader& header) {
  int ok = -1;
  long status = -1;
  unsigned long long length = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "%d %ld %llu%n", &ok, &status, &length, &used) != 3 ||
      static_cast<std::size_t>(used) != line.size() || (ok != 0 && ok != 1) || status < 0 ||
      status > 999)
    return false;
  header = {ok == 1, status, static_cast<std::size_t>(length)};
  return true;
}

}  // namespace varlo::web
