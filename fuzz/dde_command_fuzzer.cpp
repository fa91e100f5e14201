// Execute data of the "Macros" topic as a peer may send them: cut into lines
// and commands, and every open request's path taken out.
#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/dde_commands.h"

using namespace varlo::shell;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken rule: %s\n", what);
  __builtin_trap();
}

}  // namespace

// A 4 KiB input makes thousands of tiny strings. AddressSanitizer keeps freed
// blocks in a quarantine of 256 MB counted by their size alone, while their
// red zones and headers take several times that: the process settles near
// 800 MB with nothing leaked. A smaller quarantine still catches a use after
// free of one input's strings.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const QStringList lines = ExecuteDataLines(bytes);
  for (const QString& line : lines)
    check(!line.contains(u'\r') && !line.contains(u'\n'), "a line holds a line break");

  for (const QString& line : lines) {
    const QStringList commands = SplitMacroCommands({line});
    check(!commands.isEmpty(), "a line gave no command");
    check(commands.size() == line.count(QStringLiteral("][")) + 1, "commands and separators differ");
    // The last piece is kept as it stands: the line ends with it.
    check(line.endsWith(commands.last()), "the rest of the line was changed");
    for (qsizetype i = 0; i + 1 < commands.size(); ++i)
      check(commands[i].endsWith(u']'), "a command lost its closing bracket");
  }

  QString path;
  for (const QString& command : SplitMacroCommands(lines)) {
    if (!OpenCommandPath(command, path)) continue;
    check(command.startsWith(QStringLiteral("[Open(")), "a path from another command");
    check(!path.contains(u'"'), "a path holds a double quote");
    check(command.contains(path), "a path that the command does not hold");
  }
  return 0;
}
