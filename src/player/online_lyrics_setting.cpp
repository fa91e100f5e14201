/*
 * Reads the online-lyrics switch and the service address from the window's settings section. Any
 * settings error returns the defaults, dropping values already read.
 */
#include "online_lyrics_setting.h"

#include "settings_paths.h"
#include "settings_storage.h"
#include "tags/text_codec.h"

namespace varlo::player {

TOnlineLyricsChoice ReadOnlineLyricsChoice(TSettingsStorage& storage) {
  TOnlineLyricsChoice choice;
  try {
    choice.Enabled = storage.ReadBoolean(WindowSettingPath(kOnlineLyricsKey), true);
    std::u16string api;
    if (storage.TryReadString(WindowSettingPath(kLyricsApiKey), api) == rsRead) choice.Api = tags::ToUtf8(api);
  } catch (const ESettingsError&) {
    return {};
  }
  return choice;
}

}  // namespace varlo::player
