// Requests that only the test build of the player answers on its hand-off
// socket: its window's state as text, minimise, close, the top bar's and the
// roll's pictures, play or pause, lyrics sooner.
#pragma once

#include <cstdint>

namespace varlo::shell::test {

enum TPlayerProbe : std::uint32_t {
  // The reply's payload: "key\tvalue" lines, one "entry" line per track list entry.
  probeState = 0x8101,
  probeMinimize = 0x8102,
  probeClose = 0x8103,
  // The payload names a PNG file, which gets the top bar as the window draws it.
  probeGrabTopBar = 0x8104,
  // The same for the part of the window the credits roll over.
  probeGrabRoll = 0x8105,
  // Pauses or plays on, as the play/pause key does.
  probePlayPause = 0x8106,
  // Timed lyrics a tenth of a second sooner, as the "[" key does.
  probeLyricsSooner = 0x8107,
};

// While the file this names exists (30 s at most), the test build holds its
// start-up after its socket listens and before the first run, so that
// requests can arrive during start-up.
inline constexpr char kHoldStartupVariable[] = "VARLO_HOLD_STARTUP";

}  // namespace varlo::shell::test
