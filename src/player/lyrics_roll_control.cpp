/*
 * Puts the roll where the song is, unless a drag holds it. At gets the song's offset from
 * RollPosition over the shifted lines; while the text is held it shows the held offset instead,
 * and after kReturnAfterMs it glides back. A press picks the text up at FLastOffset, the offset At
 * last returned, so a drag starts where the text was drawn.
 */
#include "lyrics_roll_control.h"

#include <cmath>

namespace varlo::player {

void TLyricsRollControl::SetLines(const std::vector<TRollLine>& lines) {
  FLines = lines;
  // New lines drop any held drag offset, so the roll follows the new song at once.
  FHeld = false;
}

void TLyricsRollControl::SetArea(double height, double startOffset) {
  FHeight = height;
  FStartOffset = startOffset;
}

void TLyricsRollControl::SetShift(std::int64_t ms) { FShift = ms; }

std::vector<TRollLine> TLyricsRollControl::shifted() const {
  std::vector<TRollLine> lines = FLines;
  for (TRollLine& l : lines) l.TimeMs += FShift;
  return lines;
}

std::int64_t TLyricsRollControl::LineTime(int line) const {
  if (line < 0 || line >= static_cast<int>(FLines.size())) return 0;
  const std::int64_t t = FLines[static_cast<std::size_t>(line)].TimeMs + FShift;
  // A line shifted before the song's start seeks to 0, not to a negative time.
  return t < 0 ? 0 : t;
}

void TLyricsRollControl::Press(double y, std::int64_t) {
  FPressed = true;
  FMoved = false;
  FPressY = y;
  FPressOffset = FLastOffset;
}

void TLyricsRollControl::Move(double y, std::int64_t) {
  if (!FPressed) return;
  if (std::abs(y - FPressY) >= kClickSlop) FMoved = true;
  if (!FMoved) return;
  // The text follows the pointer: down the screen is back in the text.
  FHeld = true;
  FHeldOffset = FPressOffset - (y - FPressY);
}

int TLyricsRollControl::Release(double y, std::int64_t nowMs) {
  if (!FPressed) return -1;
  Move(y, nowMs);
  FPressed = false;
  if (FMoved) {
    FReleasedAt = nowMs;
    return -1;
  }
  return RollLineAt(FLines, FLastOffset + y);
}

TRollPosition TLyricsRollControl::At(std::int64_t positionMs, std::int64_t nowMs) const {
  TRollPosition p = RollPosition(shifted(), positionMs, FHeight, FStartOffset);
  if (FHeld) {
    const std::int64_t since = FPressed ? 0 : nowMs - FReleasedAt;
    if (since < kReturnAfterMs) {
      p.Offset = FHeldOffset;
    } else if (since < kReturnAfterMs + kReturnGlideMs) {
      // f runs from 0 to 1 over the glide: 200 ms into a 400 ms glide gives 0.5, halfway between
      // the held offset and the song's offset.
      const double f = static_cast<double>(since - kReturnAfterMs) / kReturnGlideMs;
      p.Offset = FHeldOffset + (p.Offset - FHeldOffset) * f;
    }
  }
  FLastOffset = p.Offset;
  return p;
}

}  // namespace varlo::player
