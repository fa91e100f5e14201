// The MP3 file association as the desktop keeps it: a desktop entry for the
// player and the player as the default for audio/mpeg in mimeapps.list when
// the user has none (desktop_entry.h does the work). Every start records it.
#pragma once

#include <QString>

namespace varlo::shell {

// The desktop entry's name and comment.
inline constexpr char kApplicationName[] = "VarloPlayer";
inline constexpr char kApplicationComment[] = "Varlo VaMP3Player scroller";

// The program as the user starts it: the launcher that started this player
// (program_location.h), else this program itself.
QString programFilePath();

// Records the association for the player at exePath. Without rights to write
// the user's folders the player still starts: failures are swallowed.
void registerAssociation(const QString& exePath) noexcept;
// The same for this program, once per process, whatever the number of calls.
void registerAssociationOnce() noexcept;

}  // namespace varlo::shell
