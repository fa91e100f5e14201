// The sending side of the hand-off, without any GUI library: a later start
// connects to the running player and hands its command line's files over, as
// whole paths spelt in the hand-off's text, before it does anything else.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varlo::platform {

// A path with "." and ".." resolved as far as they go, repeated and trailing
// separators dropped; "" stays "".
std::string CleanPath(const std::string& path);

// The command line's files as the running player takes them: made absolute
// against the working folder (the player has another one) and cleaned, each
// carried as text that keeps its bytes (file_names.h).
std::vector<std::u16string> HandOffPaths(const std::vector<std::string>& files);

// Hands paths to the running player: each, then "play*" and the first, each
// handled by the player before the next goes, then the window brought
// forward. The player judges the files; the answers are not examined. False
// when no player of this user runs.
bool SendToRunningPlayer(const std::vector<std::u16string>& paths);
// The same for the command line's files, spelt by HandOffPaths once a player
// has answered.
bool HandOffFiles(const std::vector<std::string>& files);

}  // namespace varlo::platform
