// The language of the interface, in the settings file: the key "Language" of
// the window's section, "he" or "en"; missing or empty, the user's locale
// decides. It takes effect at the next start, before any window is made.
#pragma once

#include <string>

namespace varlo::player {

class TSettingsStorage;

inline constexpr char16_t kLanguageKey[] = u"Language";

// The chosen language's code, empty when the locale decides. Only looks: a
// missing, unreadable or broken file gives the empty choice and stays as it
// is, for the window's own storage to deal with and report.
std::string PeekLanguageSetting(const std::string& settingsFile);

// An empty code removes the choice.
void WriteLanguageSetting(TSettingsStorage& storage, const std::string& code);

}  // namespace varlo::player
