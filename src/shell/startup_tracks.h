// The track list a first start ends with: the files handed over while it
// started, then the files named on its command line; the first of them plays
// when the command line named any.
#pragma once

#include <vector>

#include "player/playlist_file.h"

namespace varlo::player {
class Playback;
}

namespace varlo::shell {

// arguments: the command line's file paths, in order.
void listStartupTracks(player::Playback& playback,
                       const std::vector<player::TPlaylistEntry>& arguments);

}  // namespace varlo::shell
