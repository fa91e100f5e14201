// Runs varlo-tag as a user does, and reads back what real tools see.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/stored_tag.h"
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

}  // namespace varlo::test
