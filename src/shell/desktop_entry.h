// The MP3 association as the desktop keeps it: a desktop entry for the
// player (the installed one, or one of the user's own for a program run from
// elsewhere), its icon, the default for audio/mpeg in mimeapps.list when the
// user has none, and the desktop database refreshed.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace varlo::shell {

// The application's id: the desktop entry's name, the icon's, AppStream's.
inline constexpr char kApplicationId[] = "org.varloplayer.VarloPlayer";
inline constexpr char kDesktopEntryId[] = "org.varloplayer.VarloPlayer.desktop";
// The line that marks a desktop entry as written by the program itself.
inline constexpr char kWrittenByProgramKey[] = "X-VarloPlayer-Written=true";
inline constexpr char kMP3MimeType[] = "audio/mpeg";

// One argument of an Exec line: always in double quotes, with the characters
// the Desktop Entry rules reserve escaped, "%" doubled, then escaped once more
// as a string value (so a backslash becomes four). Empty when the text holds
// control characters, which no Exec line can carry.
QString desktopExecArgument(const QString& argument);
// The whole desktop entry for the player at exePath with the icon file.
QString desktopEntryText(const QString& exePath, const QString& iconPath);
// mimeapps.list text with desktopId first among the defaults for mimeType;
// every other line stays as it was, byte for byte.
std::string withDefaultApplication(const std::string& mimeApps, const std::string& mimeType,
                                   const std::string& desktopId);
// True when the text's [Default Applications] names any program for mimeType.
bool namesDefaultApplication(const std::string& mimeApps, const std::string& mimeType);

// Every mimeapps.list the desktop consults, the user's own first: the config
// home, the config folders, then the data folders' applications/ (each with
// its desktop-specific forms from XDG_CURRENT_DESKTOP first).
std::vector<QString> mimeAppsLookup();
// True when any of them already names a default for mimeType.
bool hasDefaultApplication(const std::string& mimeType);
// Puts the player first among the user's defaults for audio/mpeg (the earlier
// choices kept behind it). False when the file cannot be read or written.
bool makeDefaultApplication();

// The installed desktop entry in the data folders ($XDG_DATA_DIRS); empty
// when the program is not installed.
QString installedDesktopEntry();

// $XDG_DATA_HOME/applications/VarloPlayer.desktop and friends.
QString desktopEntryPath();
QString iconPath();
QString mimeAppsPath();

// Runs update-desktop-database on the folder, when the tool is installed.
// False when it ran and failed.
bool updateDesktopDatabase(const QString& folder);

// Records the player as a handler of audio/mpeg: with an installed entry,
// removes an entry of the user's own that the program wrote earlier (it
// would hide the installed one); otherwise writes what changed of the icon
// and the user's entry for exePath. Then makes the player the default only
// when no mimeapps.list names one, and refreshes the desktop database when
// it is older than the entry. Stops at the first failure and answers false.
bool writeDesktopAssociation(const QString& exePath);

}  // namespace varlo::shell
