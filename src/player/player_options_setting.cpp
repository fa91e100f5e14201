/*
 * Reads and writes the player's switches in the window's section of the settings file. Reading
 * starts from the defaults of TPlayerOptions and takes a value only when the storage read it and
 * it lies in its range. An ESettingsError anywhere gives back the defaults whole. The decibel
 * values travel as text.
 */
#include "player_options_setting.h"

#include <algorithm>
#include <charconv>

#include "settings_paths.h"
#include "settings_storage.h"
#include "tags/text_codec.h"

namespace varlo::player {

namespace {

// Decibels within the pre-amp's reach, read whatever the locale's decimal sign.
bool readDecibels(TSettingsStorage& storage, const char16_t* key, double& out) {
  std::u16string text;
  double value = 0;
  if (storage.TryReadString(WindowSettingPath(key), text) != rsRead ||
      !ParseReplayGainNumber(tags::ToUtf8(text), value))
    return false;
  // A value beyond the pre-amp's reach is kept at its edge, not dropped; a missing or unparsable
  // value leaves out as it was.
  out = std::clamp(value, -kMaxPreampDb, kMaxPreampDb);
  return true;
}

void writeDecibels(TSettingsStorage& storage, const char16_t* key, double value) {
  char text[32];
  // Fixed notation with one decimal: -3.456 is written as "-3.5".
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
  storage.WriteString(WindowSettingPath(key), tags::FromUtf8(std::string(text, end)));
}

}  // namespace

TPlayerOptions ReadPlayerOptions(TSettingsStorage& storage) {
  TPlayerOptions out;
  try {
    // Shared by the integer keys; the range check comes after rsRead, so a failed read leaves the
    // default.
    int value = 0;
    if (storage.TryReadInteger(WindowSettingPath(kRepeatKey), value) == rsRead && value >= rmOff &&
        value <= rmOne)
      out.Repeat = static_cast<TRepeatMode>(value);
    if (storage.TryReadInteger(WindowSettingPath(kTimeReadoutKey), value) == rsRead &&
        (value == trElapsed || value == trRemaining))
      out.TimeReadout = static_cast<TTimeReadoutMode>(value);
    bool on = false;
    if (storage.TryReadBoolean(WindowSettingPath(kShuffleKey), on) == rsRead) out.Shuffle = on;
    if (storage.TryReadBoolean(WindowSettingPath(kNotificationsKey), on) == rsRead)
      out.Notifications = on;
    if (storage.TryReadBoolean(WindowSettingPath(kGaplessKey), on) == rsRead) out.Gapless = on;
    if (storage.TryReadInteger(WindowSettingPath(kReplayGainKey), value) == rsRead &&
        value >= rgOff && value <= rgAlbumInOrder)
      out.ReplayGain.Mode = static_cast<TReplayGainMode>(value);
    // The result is not needed: a missing or bad value simply leaves the default in place.
    readDecibels(storage, kReplayGainPreampKey, out.ReplayGain.PreampDb);
    readDecibels(storage, kReplayGainFallbackKey, out.ReplayGain.FallbackDb);
    if (storage.TryReadBoolean(WindowSettingPath(kReplayGainPreventClippingKey), on) == rsRead)
      out.ReplayGain.PreventClipping = on;
  } catch (const ESettingsError&) {
    return TPlayerOptions();
  }
  return out;
}

void WritePlayerOptions(TSettingsStorage& storage, const TPlayerOptions& options) {
  // Lives until the return, so all nine writes below fall within it.
  TSettingsUpdate update(storage);
  storage.WriteInteger(WindowSettingPath(kRepeatKey), options.Repeat);
  storage.WriteBoolean(WindowSettingPath(kShuffleKey), options.Shuffle);
  storage.WriteBoolean(WindowSettingPath(kNotificationsKey), options.Notifications);
  storage.WriteInteger(WindowSettingPath(kTimeReadoutKey), options.TimeReadout);
  storage.WriteBoolean(WindowSettingPath(kGaplessKey), options.Gapless);
  storage.WriteInteger(WindowSettingPath(kReplayGainKey), options.ReplayGain.Mode);
  writeDecibels(storage, kReplayGainPreampKey, options.ReplayGain.PreampDb);
  writeDecibels(storage, kReplayGainFallbackKey, options.ReplayGain.FallbackDb);
  storage.WriteBoolean(WindowSettingPath(kReplayGainPreventClippingKey),
                       options.ReplayGain.PreventClipping);
}

}  // namespace varlo::player
