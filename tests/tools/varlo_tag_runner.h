// Runs varlo-tag as a user does, and reads back what real tools see.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace varlo::test {

struct ToolResult {
  int status;
  std::string out, err;
};

// varlo-tag with the arguments (shell words), in a C locale unless env says
// otherwise ("LANG=he_IL.UTF-8").
inline ToolResult RunVarloTag(const std::string& args, const TempDir& dir,
                              const std::string& env = "LANG=C") {
  ToolResult r;
  const std::string errFile = dir.File("stderr.txt");
  r.status =
      RunCommand("env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE -u VARLO_CODEPAGE " + env +
                     " " + std::string(VARLO_TAG_BIN) + " " + args + " 2>" + ShellQuote(errFile),
                 &r.out);
  const Bytes e = ReadFileBytes(errFile);
  r.err.assign(e.begin(), e.end());
  return r;
}

// What mutagen reads: frame id -> {"encoding": n, "text": "..."} for text
// frames, and the raw body bytes (hex) of every frame as "body".
inline nlohmann::json MutagenFrames(const std::string& path) {
  static const char* kRead = R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
out = {"version": "2.%d" % t.version[1]}
for key, f in t.items():
    entry = {}
    if hasattr(f, "encoding"): entry["encoding"] = int(f.encoding)
    if hasattr(f, "text"):
        entry["text"] = [f.text] if isinstance(f.text, str) else [str(x) for x in f.text]
    if hasattr(f, "desc"): entry["desc"] = f.desc
    if hasattr(f, "data"): entry["data"] = f.data.hex()
    out[key] = entry
print(json.dumps(out))
)";
  std::string out;
  if (RunCommand(std::string(kPython) + " -c " + ShellQuote(kRead) + " " + ShellQuote(path),
                 &out) != 0)
    return nlohmann::json();
  return nlohmann::json::parse(out);
}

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
