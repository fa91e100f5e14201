#include "player_options_setting.h"

#include "settings_paths.h"

#include "settings_storage.h"

namespace varlo::player {

TPlayerOptions ReadPlayerOptions(TSettingsStorage& storage) {
  TPlayerOptions out;
  try {
    int value = 0;
    if (storage.TryReadInteger(WindowSettingPath(kRepeatKey), value) == rsRead && value >= rmOff && value <= rmOne)
      out.Repeat = static_cast<TRepeatMode>(value);
    if (storage.TryReadInteger(WindowSettingPath(kTimeReadoutKey), value) == rsRead &&
        (value == trElapsed || value == trRemaining))
      out.TimeReadout = static_cast<TTimeReadoutMode>(value);
    bool on = false;
    if (storage.TryReadBoolean(WindowSettingPath(kShuffleKey), on) == rsRead) out.Shuffle = on;
    if (storage.TryReadBoolean(WindowSettingPath(kNotificationsKey), on) == rsRead) out.Notifications = on;
  } catch (const ESettingsError&) {
    return TPlayerOptions();
  }
  return out;
}

void WritePlayerOptions(TSettingsStorage& storage, const TPlayerOptions& options) {
  TSettingsUpdate update(storage);
  storage.WriteInteger(WindowSettingPath(kRepeatKey), options.Repeat);
  storage.WriteBoolean(WindowSettingPath(kShuffleKey), options.Shuffle);
  storage.WriteBoolean(WindowSettingPath(kNotificationsKey), options.Notifications);
  storage.WriteInteger(WindowSettingPath(kTimeReadoutKey), options.TimeReadout);
}

}  // namespace varlo::player
