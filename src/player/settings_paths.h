// Where the settings file lies and how a value's path names its section and key.
#pragma once

#include <string>

#include "platform/app_folders.h"

namespace varlo::player {

// The form storage's path; "%FORM_NAME%" stands for the window's name.
inline constexpr char16_t kFormStoragePath[] = u"%FORM_NAME%\\";
inline constexpr char16_t kFormNameMacro[] = u"%FORM_NAME%";
// The window's section of the settings file, by the name users' files know.
inline constexpr char16_t kWindowSection[] = u"frmMP3Player";

// A key of the window's section: "Repeat" gives "frmMP3Player\Repeat".
std::u16string WindowSettingPath(const std::u16string& key);

// The executable's folder joined with the configured name's file part; a name
// without an extension gets ".ini".
std::string SettingsFilePath(const std::string& exeFolder,
                             const std::string& configuredName = platform::kSettingsFileName);

// Every "%FORM_NAME%" in a storage path replaced by the window's name.
std::u16string ExpandStoragePath(const std::u16string& path, const std::u16string& formName);

// The two joined by one backslash ("frmMP3Player\" and "NormPos" give
// "frmMP3Player\NormPos").
std::u16string JoinPath(const std::u16string& path, const std::u16string& key);

// The part before the last backslash is the section, the rest the key; a path
// without one has an empty section.
void SplitPath(const std::u16string& path, std::u16string& section, std::u16string& key);

// "ColorBox1.Selected" gives "ColorBox1_Selected".
std::u16string StoredPropertyKey(const std::u16string& property);

}  // namespace varlo::player
