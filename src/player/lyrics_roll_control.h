// The timed roll with the user in charge: a drag moves the text and the roll
// returns to the song 3 seconds after release; a click on a line (press and
// release without moving) asks to seek there; "[" and "]" shift the timing.
// Times come from the caller (a monotonic clock), so it runs without a GUI.
#pragma once

#include <cstdint>
#include <vector>

#include "player/lyrics_roll.h"

namespace varlo::player {

class TLyricsRollControl {
 public:
  // After a drag the text stays where the user left it this long, then
  // glides back to the song.
  static constexpr std::int64_t kReturnAfterMs = 3000;
  static constexpr std::int64_t kReturnGlideMs = 400;
  // A press that moves less than this many pixels is a click.
  static constexpr double kClickSlop = 4;

  // The lines with their times as the lyrics give them (no shift) and their
  // places in the text; the area's height and the offset at time 0.
  void SetLines(const std::vector<TRollLine>& lines);
  void SetArea(double height, double startOffset);
  // The timing shift in milliseconds (positive: the lines come later), as
  // TLyricsShiftStore keeps it; "[" is Shift() - kLyricsShiftStepMs, "]" + it.
  void SetShift(std::int64_t ms);
  std::int64_t Shift() const { return FShift; }

  // Pointer events, y in the area's pixels, nowMs on the caller's clock.
  void Press(double y, std::int64_t nowMs);
  void Move(double y, std::int64_t nowMs);
  // The line clicked (a release without a move, on a line), else -1.
  int Release(double y, std::int64_t nowMs);
  bool Dragging() const { return FPressed; }

  // Where the text stands at clock time nowMs for playback time positionMs.
  TRollPosition At(std::int64_t positionMs, std::int64_t nowMs) const;
  // The playback time at which a line is sung, the shift applied.
  std::int64_t LineTime(int line) const;

 private:
  std::vector<TRollLine> shifted() const;

  std::vector<TRollLine> FLines;
  double FHeight = 0;
  double FStartOffset = 0;
  std::int64_t FShift = 0;
  // The drag: where it began, the offset then, whether it moved.
  bool FPressed = false;
  bool FMoved = false;
  double FPressY = 0;
  double FPressOffset = 0;
  // The offset the user left the text at, and when; while held the song's
  // position does not move it.
  bool FHeld = false;
  double FHeldOffset = 0;
  std::int64_t FReleasedAt = 0;
  // The offset drawn last, where a new press picks the text up.
  mutable double FLastOffset = 0;
};

}  // namespace varlo::player
