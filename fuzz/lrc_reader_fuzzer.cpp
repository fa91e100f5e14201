// Reads the fuzzer's bytes as an LRC file and as lyrics frame text; what the
// writer makes of the lines must read back with the same times, word times
// included.
#include <cstdint>
#include <cstdio>
#include <string>

#include "player/lrc_lyrics.h"

using namespace varlo::player;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = DecodeLyricsBytes(bytes);
  IsLrcText(text);
  const TTimedLyrics lyrics = ParseLrc(text);
  const TTimedLyrics again = ParseLrc(LrcText(lyrics));
  if (again.Lines.size() != lyrics.Lines.size()) fail("line count does not round-trip");
  for (std::size_t i = 0; i < lyrics.Lines.size(); ++i) {
    const TTimedLine& a = lyrics.Lines[i];
    const TTimedLine& b = again.Lines[i];
    if (a.TimeMs != b.TimeMs) fail("time does not round-trip");
    if (a.Words.size() != b.Words.size()) fail("word count does not round-trip");
    for (std::size_t k = 0; k < a.Words.size(); ++k) {
      const TTimedWord& w = a.Words[k];
      if (w.TimeMs != b.Words[k].TimeMs || w.DurationMs != b.Words[k].DurationMs)
        fail("word time does not round-trip");
      if (w.Start + w.Length > a.Text.size()) fail("word outside its line");
    }
    WordFillAt(a, a.TimeMs + 100);
  }
  PlainText(lyrics.Lines);
  return 0;
}
