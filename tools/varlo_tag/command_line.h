// What the commands of varlo-tag share: messages, usage errors, file lists,
// the progress line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace varlo::tools {

// Exit codes: all done, some files failed, the command line is wrong.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "varlo-tag: FILE: REASON" on standard error.
void ReportFailure(const std::string& file, const std::string& reason);
// "varlo-tag: COMMAND: MESSAGE (see varlo-tag COMMAND --help)"; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// The files that the arguments name: files as given; with recursive, the
// ".mp3" files below each folder, sorted, folder links not followed. A folder
// without recursive, or a name that does not exist, goes to failures.
std::vector<std::string> CollectFiles(const std::vector<std::string>& paths, bool recursive,
                                      std::vector<std::pair<std::string, std::string>>& failures);

// "[done/total] file" on one line of standard error, redrawn in place, only
// when standard error is a terminal; erased by Finish.
class TProgressLine {
 public:
  explicit TProgressLine(std::size_t total);
  ~TProgressLine() { Finish(); }
  void Show(std::size_t done, const std::string& file);
  void Finish();

 private:
  bool FShown = false;
  bool FTerminal;
  std::size_t FTotal;
  std::chrono::steady_clock::time_point FLast{};
};

}  // namespace varlo::tools
