// The track list kept across starts: its entries, the current entry and the
// position in it, saved when the window closes and restored by a start
// without files. File names are kept as the bytes the system gave, so a name
// that is not UTF-8 comes back as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varlo::player {

inline constexpr char kTrackListStateName[] = "VarloPlayer.tracks";

struct TTrackListState {
  std::vector<std::string> Files;  // paths, as bytes
  int Current = -1;                // index into Files, -1 for none
  std::int64_t PositionMs = 0;     // in the current entry
};

// The file in the state folder (platform::TAppFolders::State).
std::string TrackListStatePath(const std::string& stateFolder);

// The saved state, without the entries whose file is gone (silently). When
// the current entry is gone, the next one left becomes current at its start.
// No file: an empty state and no message. A file that cannot be read or is
// not a track list is renamed aside (".broken" added to its name) so that
// the next save does not lose it to the user's eyes, and message says so;
// the state is then empty.
TTrackListState LoadTrackListState(const std::string& path, std::string& message);

// Writes the state crash-safely. False with the reason in error; an earlier
// file then stays as it was. The state folder must exist.
bool SaveTrackListState(const std::string& path, const TTrackListState& state, std::string& error);

// The file's text, and back. Parse answers false with the reason in error.
std::string TrackListStateText(const TTrackListState& state);
bool ParseTrackListState(const std::string& text, TTrackListState& out, std::string& error);

}  // namespace varlo::player
