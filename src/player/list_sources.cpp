/*
 * Turns the paths the user gives into playlist entries, in the order given. A playlist becomes its
 * entries and a directory becomes the files its scan finds. Any other path becomes an entry with
 * only its path set. Problems are collected as messages rather than stopping the expansion.
 */
#include "player/list_sources.h"

#include <sys/stat.h>

#include "player/folder_scan.h"

namespace varlo::player {

TListSources ExpandListSources(const std::vector<std::string>& paths) {
  TListSources out;
  for (const std::string& path : paths) {
    if (IsPlaylistName(path)) {
      TPlaylist list = ReadPlaylist(path);
      // An unreadable playlist adds only its error and no entries.
      if (!list.Error.empty()) {
        out.Messages.push_back(list.Error);
        continue;
      }
      const std::string skipped = SkippedEntriesMessage(path, list);
      if (!skipped.empty()) out.Messages.push_back(skipped);
      for (TPlaylistEntry& entry : list.Entries) out.Files.push_back(std::move(entry));
      continue;
    }
    struct stat st;
    // A path that stat cannot reach, such as a missing file, is passed on as a plain entry below.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      TFolderScan scan = ScanFolder(path);
      const std::string skipped = SkippedInFolderMessage(path, scan);
      if (!skipped.empty()) out.Messages.push_back(skipped);
      out.Files.reserve(out.Files.size() + scan.Files.size());
      for (std::string& file : scan.Files) {
        TPlaylistEntry entry;
        entry.Path = std::move(file);
        out.Files.push_back(std::move(entry));
      }
      continue;
    }
    TPlaylistEntry entry;
    entry.Path = path;
    out.Files.push_back(std::move(entry));
  }
  return out;
}

}  // namespace varlo::player
