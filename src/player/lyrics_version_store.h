// Which of a track's timed lyrics the user picked when it has them in several
// languages, kept across starts beside the timing shifts, in the state folder.
#pragma once

#include <cstddef>
#include <string>

#include "player/lyrics_language.h"
#include "player/track_values_file.h"

namespace varlo::player {

inline constexpr char kLyricsVersionFileName[] = "VarloPlayer.lyrics-version";
inline constexpr std::size_t kMaxLyricsVersionEntries = 10000;

class TLyricsVersionStore {
 public:
  // The file kLyricsVersionFileName in stateFolder, read at first use.
  explicit TLyricsVersionStore(const std::string& stateFolder);

  // The version picked for the track; an empty language when none was.
  TLyricsFrameKey Pick(const std::string& trackPath);
  // Keeps the pick (an empty language forgets the track) and writes the file
  // crash-safely. False with the reason in error; the pick then still holds
  // for this run.
  bool SetPick(const std::string& trackPath, const TLyricsFrameKey& pick, std::string& error);

  const std::string& FilePath() const { return FFile.FilePath(); }

 private:
  TTrackValuesFile FFile;
};

}  // namespace varlo::player
