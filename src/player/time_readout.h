// The time readout beside the position bar: the track's elapsed (or
// remaining) time and its length, as desktop players show them.
#pragma once

#include <cstdint>
#include <string>

namespace varlo::player {

enum TTimeReadoutMode : std::uint8_t { trElapsed = 0, trRemaining = 1 };

// "m:ss" below an hour, "h:mm:ss" from an hour on (whole seconds, cut, never
// rounded up, so the readout never shows a second that has not passed);
// a negative time counts as 0. withHours forces the hour form.
std::u16string FormatTrackTime(std::int64_t ms, bool withHours = false);

// "1:05 / 3:20" (elapsed) or "-2:15 / 3:20" (remaining). Both sides take the
// hour form when the length reaches an hour, so the text does not jump in
// width. Elapsed and remaining add up to the length shown. An unknown length
// (0 or less) shows the elapsed time alone, in either mode.
std::u16string TimeReadout(std::int64_t positionMs, std::int64_t lengthMs, TTimeReadoutMode mode);

// What a click on the readout switches to.
inline TTimeReadoutMode ToggledTimeReadout(TTimeReadoutMode mode) {
  return mode == trElapsed ? trRemaining : trElapsed;
}

}  // namespace varlo::player
