// Where the running program's file lies, for the programs installed beside it.
#pragma once

#include <string>

namespace varlo::platform {

// The path of this running program itself; empty when it cannot be told.
std::string OwnExecutablePath();

// The folder of this running program; empty when it cannot be told.
std::string OwnExecutableFolder();

}  // namespace varlo::platform
