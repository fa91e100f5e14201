// The installed program is two: a small launcher where the program's name is,
// which hands a later start's files to the running player without loading
// any GUI library, and the player itself in a private folder, which the
// launcher starts in its own place when no player runs. The launcher leaves
// its path behind for the player, which presents itself by it (the desktop
// entry's Exec line, the program folder that makes a portable copy). The
// player's web fetch helper lies beside it (web/fetch_helper_protocol.h).
#pragma once

#include <string>

namespace varlo::shell {

inline constexpr char kLauncherVariable[] = "VARLO_PLAYER_LAUNCHER";

// The launcher's path as it left it; taken at the first call and removed
// from the environment, so that programs started from here do not inherit
// it. Empty when the player was started directly.
const std::string& launcherPath();

// The player beside the launcher at launcherPath.
std::string playerProgramPath(const std::string& launcherPath);

}  // namespace varlo::shell
