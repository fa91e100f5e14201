// The MP3 files under a folder, as a folder opened in the player lists them:
// its own files, then each sub-folder's, each level in natural order ("2 Song"
// before "10 Song"). Hidden files and folders are left out; a link that leads
// back to a folder already walked is skipped, as is a folder that cannot be
// read. Names stay the bytes the system gave.
#pragma once

#include <string>
#include <vector>

namespace varlo::player {

struct TFolderScan {
  std::vector<std::string> Files;  // paths, as bytes
  int Unreadable = 0;              // folders that could not be listed
  int Loops = 0;                   // links back to a folder already walked
};

TFolderScan ScanFolder(const std::string& folder);

// The one message for what a scan skipped, empty when nothing was:
// "2 folders under "Music" could not be read and were skipped."
std::string SkippedInFolderMessage(const std::string& folder, const TFolderScan& scan);

// Natural order of two names: runs of digits compare as numbers, letters
// without regard to case; a tie goes to the bytes.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace varlo::player
