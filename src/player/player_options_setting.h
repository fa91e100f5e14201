// The player's own switches in the settings file, beside the window's
// stored properties in its section: "Repeat" (0 off, 1 all, 2 one),
// "Shuffle" and "Notifications" (Booleans) and "TimeReadout" (0 elapsed,
// 1 remaining).
#pragma once

#include "play_order.h"
#include "time_readout.h"

namespace varlo::player {

class TSettingsStorage;

inline constexpr char16_t kRepeatKey[] = u"Repeat";
inline constexpr char16_t kShuffleKey[] = u"Shuffle";
inline constexpr char16_t kNotificationsKey[] = u"Notifications";
inline constexpr char16_t kTimeReadoutKey[] = u"TimeReadout";

struct TPlayerOptions {
  TRepeatMode Repeat = rmOff;
  bool Shuffle = false;
  bool Notifications = true;
  TTimeReadoutMode TimeReadout = trElapsed;
};

// A missing or unreadable value keeps its default; a settings file that
// cannot be read gives the defaults.
TPlayerOptions ReadPlayerOptions(TSettingsStorage& storage);
// Writes the four values in one update of the file.
void WritePlayerOptions(TSettingsStorage& storage, const TPlayerOptions& options);

}  // namespace varlo::player
