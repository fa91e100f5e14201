// varlo-tag set, get and apply: the common frames by name, and whole tags
// in the shape `dump` prints. A change rewrites only the frames it names.
#pragma once

#include <string>
#include <vector>

namespace varlo::tools {

extern const char* const kSetHelp;
extern const char* const kGetHelp;
extern const char* const kApplyHelp;

// The arguments after the command's name; each returns the exit code.
int SetCommand(const std::vector<std::string>& args);
int GetCommand(const std::vector<std::string>& args);
int ApplyCommand(const std::vector<std::string>& args);

}  // namespace varlo::tools
