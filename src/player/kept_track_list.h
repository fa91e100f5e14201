// The track list kept across starts, bound to the playback: the list, the
// entry that plays and the position in it, saved at the close and restored,
// paused, by a start that names no files.
#pragma once

#include <string>

namespace varlo::player {

class Playback;

// False with the reason in error; an earlier file then stays as it was.
bool SaveKeptTrackList(const Playback& playback, const std::string& stateFolder,
                       std::string& error);

// Adds the kept entries (those whose file is gone are left out) and loads the
// kept entry paused at its position. message says what was wrong with the
// file, empty when nothing was.
void RestoreKeptTrackList(Playback& playback, const std::string& stateFolder,
                          std::string& message);

}  // namespace varlo::player
