// The settings file's say on online lyrics: the switch "OnlineLyrics" of the
// window's section (on unless "False") and the service's base address
// "LyricsApi" (the built-in one when empty; VARLO_LYRICS_API wins over it).
#pragma once

#include <string>

namespace varlo::player {

class TSettingsStorage;

inline constexpr char16_t kOnlineLyricsKey[] = u"OnlineLyrics";
inline constexpr char16_t kLyricsApiKey[] = u"LyricsApi";

struct TOnlineLyricsChoice {
  bool Enabled = true;
  std::string Api;  // UTF-8; empty for the built-in address
};

// The choice in the file; the defaults where a key is missing, invalid or
// the file cannot be read.
TOnlineLyricsChoice ReadOnlineLyricsChoice(TSettingsStorage& storage);

}  // namespace varlo::player
