/*
 * Reads the window section's CodePage key and hands its UTF-8 text to the tags layer; a missing
 * value or a settings read error changes nothing.
 */
#include "code_page_setting.h"

#include "settings_paths.h"
#include "settings_storage.h"
#include "tags/code_page_choice.h"

namespace varlo::player {

bool ApplyCodePageSetting(TSettingsStorage& storage) {
  std::u16string value;
  try {
    if (storage.TryReadString(WindowSettingPath(kCodePageKey), value) != rsRead) return false;
  } catch (const ESettingsError&) {
    return false;
  }
  return tags::ApplyCodePageSetting(tags::ToUtf8(value));
}

}  // namespace varlo::player
