// varlo-tag lyrics: show, export and import timed lyrics (SYLT, or LRC text
// in the plain lyrics frame) as LRC.
#pragma once

#include <string>
#include <vector>

namespace varlo::tools {

extern const char* const kLyricsHelp;

// The arguments after "lyrics"; returns the exit code.
int LyricsCommand(const std::vector<std::string>& args);

}  // namespace varlo::tools
