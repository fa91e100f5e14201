// Where the settings file lies and how a value's path names its section and key.
#pragma once

#include <array>
#include <string>

namespace varlo::player {

inline constexpr char kSettingsFileName[] = "VarloPlayer.ini";
// The form storage's path; "%FORM_NAME%" stands for the window's name.
inline constexpr char16_t kFormStoragePath[] = u"%FORM_NAME%\\";
inline constexpr char16_t kFormNameMacro[] = u"%FORM_NAME%";

// The window's stored properties, "Component.Property", in the order a save writes them.
inline constexpr std::array<const char16_t*, 15> kStoredProperties = {
    u"ColorBox1.Selected",
    u"btnAutoContinue.ImageIndex",
    u"Panel1.Visible",
    u"Panel2.Visible",
    u"cxGrid1.Visible",
    u"TrackBar1.Position",
    u"TrackBar2.Position",
    u"TrackBar3.Position",
    u"TrackBar4.Position",
    u"LabelPropertiesForm.Font",
    u"LabelPropertiesFormValues.Font",
    u"ColorBox1.Visible",
    u"Image2.Visible",
    u"Image4.Visible",
    u"TrackBar3.Visible"};

// The executable's folder joined with the configured name's file part; a name
// without an extension gets ".ini".
std::string SettingsFilePath(const std::string& exeFolder,
                             const std::string& configuredName = kSettingsFileName);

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
