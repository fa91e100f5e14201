#include "player_options_setting.h"

#include "settings_storage.h"

namespace varlo::player {

TPlayerOptions ReadPlayerOptions(TSettingsStorage& storage) {
  TPlayerOptions out;
  try {
    int value = 0;
    if (storage.TryReadInteger(kRepeatPath, value) == rsRead && value >= rmOff && value <= rmOne)
      out.Repeat = static_cast<TRepeatMode>(value);
    if (storage.TryReadInteger(kTimeReadoutPath, value) == rsRead &&
        (value == trElapsed || value == trRemaining))
      out.TimeReadout = static_cast<TTimeReadoutMode>(value);
    bool on = false;
    if (storage.TryReadBoolean(kShufflePath, on) == rsRead) out.Shuffle = on;
    if (storage.TryReadBoolean(kNotificationsPath, on) == rsRead) out.Notifications = on;
  } catch (const ESettingsError&) {
    return TPlayerOptions();
  }
  return out;
}

void WritePlayerOptions(TSettingsStorage& storage, const TPlayerOptions& options) {
  TSettingsUpdate update(storage);
  storage.WriteInteger(kRepeatPath, options.Repeat);
  storage.WriteBoolean(kShufflePath, options.Shuffle);
  storage.WriteBoolean(kNotificationsPath, options.Notifications);
  storage.WriteInteger(kTimeReadoutPath, options.TimeReadout);
}

}  // namespace varlo::player
