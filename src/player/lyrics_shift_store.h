// The timing shift of each track's lyrics ("[" and "]" in the window), kept
// across starts in a small file of the state folder, keyed by the track's
// path, so the user's music file itself is never touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "player/track_values_file.h"

namespace varlo::player {

inline constexpr char kLyricsShiftFileName[] = "VarloPlayer.lyrics-timing";
// One press of "[" or "]".
inline constexpr std::int64_t kLyricsShiftStepMs = 100;
// Ten minutes either way: more is no timing fault but other lyrics.
inline constexpr std::int64_t kMaxLyricsShiftMs = 600000;
// The most recent tracks kept; the oldest go first.
inline constexpr std::size_t kMaxLyricsShiftEntries = 10000;

class TLyricsShiftStore {
 public:
  // The file kLyricsShiftFileName in stateFolder, read at first use.
  explicit TLyricsShiftStore(const std::string& stateFolder);

  // The shift for the track in milliseconds (positive: the lines come
  // later); 0 when none is kept. A file that cannot be read counts as empty.
  std::int64_t Shift(const std::string& trackPath);
  // Keeps the shift (clamped to kMaxLyricsShiftMs; 0 forgets the track) and
  // writes the file crash-safely. False with the reason in error; the
  // shift then still holds for this run.
  bool SetShift(const std::string& trackPath, std::int64_t shiftMs, std::string& error);

  const std::string& FilePath() const { return FFile.FilePath(); }

 private:
  TTrackValuesFile FFile;
};

}  // namespace varlo::player
