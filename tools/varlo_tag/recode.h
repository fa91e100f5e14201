// varlo-tag recode: rewrites 8-bit tag text that really holds a legacy code
// page as Unicode frames, leaving every other frame as it was.
#pragma once

#include <string>
#include <vector>

namespace varlo::tools {

extern const char* const kRecodeHelp;

// The arguments after "recode"; returns the exit code.
int RecodeCommand(const std::vector<std::string>& args);

}  // namespace varlo::tools
