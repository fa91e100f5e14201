/*
 * Reads the interface language straight from the settings file, and writes or removes it through
 * the window's storage. A value is taken only when every character is an ASCII letter, '_' or '-';
 * otherwise the result is the empty choice.
 */
#include "language_setting.h"

#include "settings_ini_file.h"
#include "settings_paths.h"
#include "settings_storage.h"
#include "tags/text_codec.h"
#include "whole_file.h"

namespace varlo::player {

std::string PeekLanguageSetting(const std::string& settingsFile) {
  std::string bytes, error;
  // Any read result other than rfRead, or bytes that are not text, gives the empty choice and
  // leaves the file as it is.
  if (ReadBoundedFile(settingsFile, bytes, error) != rfRead || !TSettingsIniFile::IsText(bytes))
    return {};
  TSettingsIniFile ini;
  ini.LoadFromBytes(bytes);
  const std::u16string* value = ini.Find(kWindowSection, kLanguageKey);
  if (value == nullptr) return {};
  std::string code = tags::ToUtf8(*value);
  // A code is letters, perhaps with a region ("pt_BR"); anything else is no choice.
  for (const char c : code)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-')) return {};
  return code;
}

void WriteLanguageSetting(TSettingsStorage& storage, const std::string& code) {
  if (code.empty())
    storage.DeleteValue(WindowSettingPath(kLanguageKey));
  else
    storage.WriteString(WindowSettingPath(kLanguageKey), tags::FromUtf8(code));
}

}  // namespace varlo::player
