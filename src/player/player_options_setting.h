// The player's own switches in the settings file, beside the window's
// stored properties in its section: "Repeat" (0 off, 1 all, 2 one),
// "Shuffle" and "Notifications" (Booleans), "TimeReadout" (0 elapsed,
// 1 remaining), "Gapless" (Boolean), "ReplayGain" (0 off, 1 track, 2 album,
// 3 album when the list plays one in order), "ReplayGainPreamp" and
// "ReplayGainFallback" (dB, such as -3.5) and "ReplayGainPreventClipping"
// (Boolean).
#pragma once

#include "play_order.h"
#include "replay_gain.h"
#include "time_readout.h"

namespace varlo::player {

class TSettingsStorage;

inline constexpr char16_t kRepeatKey[] = u"Repeat";
inline constexpr char16_t kShuffleKey[] = u"Shuffle";
inline constexpr char16_t kNotificationsKey[] = u"Notifications";
inline constexpr char16_t kTimeReadoutKey[] = u"TimeReadout";
inline constexpr char16_t kGaplessKey[] = u"Gapless";
inline constexpr char16_t kReplayGainKey[] = u"ReplayGain";
inline constexpr char16_t kReplayGainPreampKey[] = u"ReplayGainPreamp";
inline constexpr char16_t kReplayGainFallbackKey[] = u"ReplayGainFallback";
inline constexpr char16_t kReplayGainPreventClippingKey[] = u"ReplayGainPreventClipping";

struct TPlayerOptions {
  TRepeatMode Repeat = rmOff;
  bool Shuffle = false;
  bool Notifications = true;
  TTimeReadoutMode TimeReadout = trElapsed;
  bool Gapless = true;
  // Off unless chosen: the player does not change how loud a file plays by itself.
  TReplayGainSettings ReplayGain;
};

// A missing or unreadable value keeps its default; a settings file that
// cannot be read gives the defaults.
TPlayerOptions ReadPlayerOptions(TSettingsStorage& storage);
// Writes every value in one update of the file.
void WritePlayerOptions(TSettingsStorage& storage, const TPlayerOptions& options);

}  // namespace varlo::player
