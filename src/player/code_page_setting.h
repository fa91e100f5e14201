// The settings file's choice of the code page that 8-bit tag text is read in:
// the key "CodePage" of the window's section ("frmMP3Player\CodePage"), with a
// value such as "1255", "cp1251", "windows-1252" or "latin1". VARLO_CODEPAGE
// wins over it; without either the user's locale decides.
#pragma once

namespace varlo::player {

class TSettingsStorage;

inline constexpr char16_t kCodePageKey[] = u"CodePage";

// Applies the key when it names a code page; true when it did. A settings
// file that cannot be read changes nothing.
bool ApplyCodePageSetting(TSettingsStorage& storage);

}  // namespace varlo::player
