// Tags made by mutagen, as ReplayGain taggers and players write them: TXXX
// frames, RVA2 frames and an album title, for the tests of loudness handling.
#pragma once

#include <string>
#include <vector>

#include "support/test_files.h"

namespace varlo::test {

struct TagFrame {
  // "TXXX" (First: description, Second: value), "RVA2" (First: identification,
  // Second: "gain peak", master volume) or "TALB" (First: the title).
  std::string Id;
  std::string First;
  std::string Second;
};

// Replaces the file's ID3v2 tag by one of these frames in the version given
// (3 or 4); the audio stays. False when mutagen is missing or fails.
inline bool WriteTagFrames(const std::string& path, const std::vector<TagFrame>& frames,
                           int version = 4) {
  std::string cmd = std::string(kPython) + " - " + ShellQuote(path) + " " + std::to_string(version);
  for (const TagFrame& f : frames)
    cmd += " " + ShellQuote(f.Id) + " " + ShellQuote(f.First) + " " + ShellQuote(f.Second);
  cmd += R"( 2>/dev/null <<'PY'
import sys
from mutagen.id3 import ID3, TXXX, RVA2, TALB
tag = ID3()
args = sys.argv[3:]
for i in range(0, len(args), 3):
    kind, first, second = args[i:i + 3]
    if kind == "TXXX":
        tag.add(TXXX(encoding=3, desc=first, text=[second]))
    elif kind == "RVA2":
        gain, peak = (float(x) for x in second.split())
        tag.add(RVA2(desc=first, channel=1, gain=gain, peak=peak))
    elif kind == "TALB":
        tag.add(TALB(encoding=3, text=[first]))
tag.save(sys.argv[1], v2_version=int(sys.argv[2]))
PY)";
  return RunCommand(cmd + "\n") == 0;
}

}  // namespace varlo::test
