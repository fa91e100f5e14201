/*
 * Turns the argument list into a TCommandLine and builds the texts the program prints for --help,
 * --version and a hand-over to a running player. Parsing is a single pass in argument order, and
 * printAskedInformation then uses the parsed flags to decide whether the program stops after
 * printing.
 */
#include "command_line.h"

#include <iostream>

#include "varlo_version.h"

namespace varlo::shell {

TCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine out;
  // Cleared by the first "--": from then on every argument, including a second "--" or "--help",
  // is taken as a file.
  bool options = true;
  for (const std::string& a : arguments) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      out.Help = true;
    } else if (options && a == "--version") {
      out.Version = true;
    } else if (options && a == "--make-default") {
      out.MakeDefault = true;
    } else {
      out.Files.push_back(a);
    }
  }
  return out;
}

std::string commandLineHelp() {
  return R"(Usage: varlo-player [OPTION]... [--] [FILE]...

Plays the MP3 files named, one after another, showing their tags and scrolling
their lyrics. A FILE is an MP3 file or a playlist (M3U, M3U8 or PLS), whose
entries join the track list in its order. When a player of the same user
already runs, the files are handed to it: they join its track list and the
first one plays.

Options:
  --make-default  make VarloPlayer the user's default player of MP3 files
                  (audio/mpeg), keeping the earlier choice behind it, and exit
  --help          show this text and exit
  --version       show the version and exit
  --              every argument after it is a file, even one that begins with "-"

Files: the catalogue and the settings live in $XDG_CONFIG_HOME/VarloPlayer
(~/.config/VarloPlayer), the band pictures in $XDG_CACHE_HOME/VarloPlayer/Data,
unless the program's own folder holds VarloPlayer.ini or VarloPlayer.dat: then
all of them stay beside the program.

Attention: while the catalogue option "DeleteImagesFrames" is ticked (it is from
the second start on), every track played loses its attached pictures and its
ID3v1 tag. Untick its row in the tool set's grid to keep files as they are.
See varlo-player(1).
)";
}

std::string handedOverLine(std::size_t files) {
  // Example: 0 files gives "brought its window forward.", 1 gives "handed it 1 file.", 3 gives
  // "handed it 3 files.".
  return "VarloPlayer is already running for this user; " +
         (files == 0 ? std::string("brought its window forward.")
                     : "handed it " + std::to_string(files) + (files == 1 ? " file." : " files."));
}

std::string versionLine() { return std::string("VarloPlayer ") + VARLO_PACKAGE_VERSION; }

bool printAskedInformation(const TCommandLine& command) {
  // Help wins when both are asked: "--version --help" prints only the help, and the call still
  // returns true.
  if (command.Help)
    std::cout << commandLineHelp();
  else if (command.Version)
    std::cout << versionLine() << "\n";
  return command.Help || command.Version;
}

}  // namespace varlo::shell
