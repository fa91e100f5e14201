// What the user hands the list (files, playlists, folders) as the files it
// stands for: a playlist by its entries, with their titles and lengths, a
// folder by the MP3 files under it. Anything else passes as it is, for the
// list to take or pass over.
#pragma once

#include <string>
#include <vector>

#include "player/playlist_file.h"

namespace varlo::player {

struct TListSources {
  std::vector<TPlaylistEntry> Files;
  // One line for each playlist or folder that could not be read whole.
  std::vector<std::string> Messages;
};

TListSources ExpandListSources(const std::vector<std::string>& paths);

}  // namespace varlo::player
