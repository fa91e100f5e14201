#include "startup_tracks.h"

#include "player/playback.h"

namespace varlo::shell {

void listStartupTracks(player::Playback& playback,
                       const std::vector<player::TPlaylistEntry>& arguments) {
  // Files a later start handed over during start-up are listed already, ahead
  // of the command line's.
  playback.add(arguments);
  if (arguments.empty() || playback.tracks()->count() == 0) return;
  playback.playEntry(0);
}

}  // namespace varlo::shell
