// The desktop's side of the ".MP3" association: a desktop entry for the
// player, its icon, the default for audio/mpeg in mimeapps.list, and the
// desktop database refreshed, all in the user's own XDG folders.
#pragma once

#include <QString>
#include <string>

namespace varlo::shell {

inline constexpr char kDesktopEntryId[] = "VarloPlayer.desktop";
inline constexpr char kMP3MimeType[] = "audio/mpeg";

// One argument of an Exec line: always in double quotes, with the characters
// the Desktop Entry rules reserve escaped, "%" doubled, then escaped once more
// as a string value (so a backslash becomes four). Empty when the text holds
// control characters, which no Exec line can carry.
QString DesktopExecArgument(const QString& argument);
// The whole desktop entry for the player at exePath with the icon file.
QString DesktopEntryText(const QString& exePath, const QString& iconPath);
// mimeapps.list text with desktopId first among the defaults for mimeType;
// every other line stays as it was, byte for byte.
std::string WithDefaultApplication(const std::string& mimeApps, const std::string& mimeType,
                                   const std::string& desktopId);

// $XDG_DATA_HOME/applications/VarloPlayer.desktop and friends.
QString DesktopEntryPath();
QString IconPath();
QString MimeAppsPath();

// Runs update-desktop-database on the folder, when the tool is installed.
// False when it ran and failed.
bool UpdateDesktopDatabase(const QString& folder);

// Writes what changed of the icon, the desktop entry and mimeapps.list, and
// refreshes the desktop database when it is older than the entry. Stops at
// the first failure and answers false.
bool NotifyShell(const QString& exePath);

}  // namespace varlo::shell
