/*
 * Turns playback milliseconds into the readout's clock text: both public functions cut to whole
 * seconds and hand them to one formatter that picks the minute or the hour form, and TimeReadout
 * takes that form for both sides from the length alone.
 */
#include "time_readout.h"

#include <algorithm>

namespace varlo::player {

namespace {

constexpr std::int64_t kHourSeconds = 3600;

void appendTwoDigits(std::u16string& out, std::int64_t value) {
  out += static_cast<char16_t>(u'0' + value / 10);
  out += static_cast<char16_t>(u'0' + value % 10);
}

// Hour form: 3725 s gives hours 1, minutes 2 and seconds 5, so "1:02:05". Minute form: 200 s gives
// "3:20" with unpadded minutes, and it is only taken when hours is 0, so those minutes stay below
// 60.
std::u16string formatSeconds(std::int64_t seconds, bool withHours) {
  std::u16string out;
  const std::int64_t hours = seconds / kHourSeconds;
  const std::int64_t minutes = seconds / 60 % 60;
  if (withHours || hours > 0) {
    for (char c : std::to_string(hours)) out += static_cast<char16_t>(c);
    out += u':';
    appendTwoDigits(out, minutes);
  } else {
    for (char c : std::to_string(seconds / 60)) out += static_cast<char16_t>(c);
  }
  out += u':';
  appendTwoDigits(out, seconds % 60);
  return out;
}

}  // namespace

std::u16string FormatTrackTime(std::int64_t ms, bool withHours) {
  return formatSeconds(std::max<std::int64_t>(ms, 0) / 1000, withHours);
}

std::u16string TimeReadout(std::int64_t positionMs, std::int64_t lengthMs, TTimeReadoutMode mode) {
  if (lengthMs <= 0) return FormatTrackTime(positionMs);
  const std::int64_t total = lengthMs / 1000;
  // Clamping to the length keeps remaining from going below 0: position 65 400 ms of 200 000 ms
  // gives 65 s elapsed and 135 s remaining, so "-2:15 / 3:20".
  const std::int64_t elapsed = std::clamp<std::int64_t>(positionMs / 1000, 0, total);
  const bool hours = total >= kHourSeconds;
  std::u16string out = mode == trRemaining ? u"-" + formatSeconds(total - elapsed, hours)
                                           : formatSeconds(elapsed, hours);
  return out + u" / " + formatSeconds(total, hours);
}

}  // namespace varlo::player
