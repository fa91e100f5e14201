// Reads the fuzzer's bytes as an LRC file and as lyrics frame text; what the
// writer makes of the lines must read back with the same times.
#include <cstdint>
#include <cstdio>
#include <string>

#include "player/lrc_lyrics.h"

using namespace varlo::player;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = DecodeLyricsBytes(bytes);
  IsLrcText(text);
  const TTimedLyrics lyrics = ParseLrc(text);
  const TTimedLyrics again = ParseLrc(LrcText(lyrics));
  if (again.Lines.size() != lyrics.Lines.size()) {
    std::fprintf(stderr, "line count does not round-trip\n");
    __builtin_trap();
  }
  for (std::size_t i = 0; i < lyrics.Lines.size(); ++i) {
    if (again.Lines[i].TimeMs != lyrics.Lines[i].TimeMs) {
      std::fprintf(stderr, "time does not round-trip\n");
      __builtin_trap();
    }
  }
  PlainText(lyrics.Lines);
  return 0;
}
