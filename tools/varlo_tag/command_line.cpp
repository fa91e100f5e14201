/*
 * Turns the command-line arguments into a list of files, prints failures and usage errors on
 * standard error, and draws a progress line. CollectFiles keeps the order of the arguments and
 * does not stop at a bad path: it records a reason in failures and goes on. TProgressLine can be
 * called for every file, since it limits how often it redraws.
 */
#include "command_line.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace varlo::tools {

void ReportFailure(const std::string& file, const std::string& reason) {
  std::cerr << "varlo-tag: " << file << ": " << reason << "\n";
}

int UsageError(const std::string& command, const std::string& message) {
  std::cerr << "varlo-tag: " << command << ": " << message << " (see varlo-tag " << command
            << " --help)\n";
  return kExitUsage;
}

namespace {

// The extension is lowered first, so "song.MP3" counts; a name without an extension compares as
// empty and fails.
bool isMp3Name(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".mp3";
}

}  // namespace

std::vector<std::string> CollectFiles(const std::vector<std::string>& paths, bool recursive,
                                      std::vector<std::pair<std::string, std::string>>& failures) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    // The error_code form reports an unreadable path instead of throwing. Status follows links, so
    // a link that is named as an argument is treated as its target.
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
      failures.emplace_back(path, "no such file");
    } else if (fs::is_directory(st)) {
      if (!recursive) {
        failures.emplace_back(path, "is a folder (use -r to walk it)");
        continue;
      }
      std::vector<std::string> found;
      // skip_permission_denied passes over unreadable subfolders. Any other error ends the walk,
      // and the files found up to then are still added below.
      fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
      for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fileEc;
        // A separate error_code lets one file whose type cannot be read be skipped without ending
        // the walk.
        if (it->is_regular_file(fileEc) && isMp3Name(it->path())) found.push_back(it->path());
      }
      if (ec) failures.emplace_back(path, "cannot read the folder: " + ec.message());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (!fs::is_regular_file(st)) {
      failures.emplace_back(path, "not a regular file");
    } else {
      files.push_back(path);
    }
  }
  return files;
}

TProgressLine::TProgressLine(std::size_t total)
    : FTerminal(::isatty(STDERR_FILENO) == 1), FTotal(total) {}

void TProgressLine::Show(std::size_t done, const std::string& file) {
  if (!FTerminal || FTotal < 2) return;
  // A few redraws a second are enough to read, and cost nothing.
  const auto now = std::chrono::steady_clock::now();
  // The first draw and the final one (done == total) always happen; the others come at most every
  // 100 ms.
  if (FShown && done < FTotal && now - FLast < std::chrono::milliseconds(100)) return;
  FLast = now;
  std::string name = file;
  // A long name keeps its last 57 bytes behind "...", 60 bytes in all.
  if (name.size() > 60) name = "..." + name.substr(name.size() - 57);
  // "\r" goes back to the start of the line and ESC[K clears it, so a shorter name leaves no trace
  // of the longer one before it.
  std::cerr << "\r\033[K[" << done << "/" << FTotal << "] " << name << std::flush;
  FShown = true;
}

void TProgressLine::Finish() {
  if (!FShown) return;
  std::cerr << "\r\033[K" << std::flush;
  FShown = false;
}

}  // namespace varlo::tools
