// The user's own data and config folders (XDG base directories) and whole-file
// reads and replacements inside them.
#pragma once

#include <string>

#include "platform/xdg_folders.h"

namespace varlo::platform {

// Creates the folder and its missing parents, new ones private to the user.
// True when the folder exists afterwards.
bool CreateUserFolders(const std::string& path);

enum class TReadResult { rrOk, rrMissing, rrFailed };
// Reads a whole file. rrMissing only when there is no file; anything else that
// goes wrong (no rights, a folder in its place, an oversized file) is rrFailed,
// so that callers never replace what they could not read.
TReadResult ReadWholeFile(const std::string& path, std::string& out,
                          std::size_t maxSize = 16u << 20);

// Replaces the file with the bytes in one rename, creating its folder first.
// Returns 0 or the system's error code; never raises.
int ReplaceFile(const std::string& path, const std::string& bytes) noexcept;

}  // namespace varlo::platform
