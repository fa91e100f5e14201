// The player's command line: a few options, then file paths. Anything that
// is not one of the options is a path, and everything after "--" is a path.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varlo::shell {

struct TCommandLine {
  bool Help = false;
  bool Version = false;
  bool MakeDefault = false;
  std::vector<std::string> Files;
};

TCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string commandLineHelp();
// What a start that handed its files to the running player says.
std::string handedOverLine(std::size_t files);
// "VarloPlayer 0.1.0": the package's version (the About box adds a fourth number).
std::string versionLine();
// Prints the help or the version when the command line asks for one; true
// when it did, and the program has nothing more to do.
bool printAskedInformation(const TCommandLine& command);

}  // namespace varlo::shell
