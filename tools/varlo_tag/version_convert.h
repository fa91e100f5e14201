// varlo-tag convert: a tag rewritten in another ID3v2 version, for players
// that read only one.
#pragma once

#include <string>
#include <vector>

namespace varlo::tools {

extern const char* const kConvertHelp;

// The arguments after the command's name; returns the exit code.
int ConvertCommand(const std::vector<std::string>& args);

}  // namespace varlo::tools
