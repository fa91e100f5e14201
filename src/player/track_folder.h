// What loading a track looks at in its folder: the pictures for the slideshow,
// the timed lyrics files and the pictures the desktop may show for the track.
// All come from one directory read, kept for the next track of the same folder
// while the folder's change time is the same, so a folder of thousands of
// tracks is read once, not at every track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varlo::player {

struct TTrackFolder {
  std::vector<std::string> Pictures;  // ".jpg", ".png", ".bmp" in any case; no folders
  std::vector<std::string> Lyrics;    // ".lrc" in any case, whatever their kind
  std::vector<std::string> Art;       // ".jpg", ".jpeg", ".png" in any case; no folders
  std::uint64_t Listing = 0;          // a new number for each directory read
};

// The entries of a folder as bytes, in the order the listing gave them; none
// when the folder cannot be listed. A folder changed in the last moments is
// read again each time: within the clock's step its time would not show a
// further change.
const TTrackFolder& TrackFolder(const std::string& folder);

}  // namespace varlo::player
