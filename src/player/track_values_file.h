// Small values kept per track across starts in a file of the state folder,
// keyed by the track's path, so that the user's music file itself is never
// touched: one "<value>\t<path>" line per track under a first line that names
// what the file holds, the most recent last.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varlo::player {

class TTrackValuesFile {
 public:
  // The file fileName in stateFolder, read at first use: lines under another
  // first line, and values that valid refuses, count as absent. The oldest
  // entries go beyond maxEntries.
  TTrackValuesFile(const std::string& stateFolder, const std::string& fileName,
                   std::string firstLine, std::function<bool(const std::string&)> valid,
                   std::size_t maxEntries);

  // The value kept for the track; empty when none is. A file that cannot be
  // read counts as empty.
  std::string Value(const std::string& trackPath);
  // Keeps the value (an empty one forgets the track) and writes the file
  // crash-safely. False with the reason in error; the value then still holds
  // for this run.
  bool SetValue(const std::string& trackPath, const std::string& value, std::string& error);

  const std::string& FilePath() const { return FPath; }

 private:
  void load();

  std::string FPath;
  std::string FFirstLine;
  std::function<bool(const std::string&)> FValid;
  std::size_t FMaxEntries;
  bool FLoaded = false;
  std::vector<std::pair<std::string, std::string>> FEntries;  // path, value; oldest first
};

}  // namespace varlo::player
