// varlo-tag loudness: measures each file's loudness and writes its
// ReplayGain 2.0 tags.
#pragma once

#include <string>
#include <vector>

namespace varlo::tools {

extern const char* const kLoudnessHelp;

// The arguments after the command's name; returns the exit code.
int LoudnessCommand(const std::vector<std::string>& args);

}  // namespace varlo::tools
