/*
 * Computes how far the lyrics are scrolled at a playback time and which line is current. The
 * scroll glides linearly from one line's reading position to the next's between their start times.
 * The time comes from TPlaybackClock, which extrapolates from the last Report.
 */
#include "lyrics_roll.h"

#include <algorithm>

namespace varlo::player {

namespace {

// Puts the line's middle at readingHeight, a fraction of the area. For example, Top 300, Height
// 40, area 400 and 0.25 give 220.
double offsetFor(const TRollLine& line, double areaHeight, double readingHeight) {
  return line.Top + line.Height / 2 - areaHeight * readingHeight;
}

double between(double from, double to, std::int64_t start, std::int64_t end, std::int64_t t) {
  // Equal or reversed times take the target at once instead of dividing by zero.
  if (end <= start) return to;
  return from + (to - from) * static_cast<double>(t - start) / static_cast<double>(end - start);
}

}  // namespace

TRollPosition RollPosition(const std::vector<TRollLine>& lines, std::int64_t timeMs,
                           double areaHeight, double startOffset, double readingHeight) {
  TRollPosition out;
  out.Offset = startOffset;
  if (lines.empty()) return out;
  // The last line whose time has come.
  const auto next =
      std::upper_bound(lines.begin(), lines.end(), timeMs,
                       [](std::int64_t t, const TRollLine& l) { return t < l.TimeMs; });
  const int current = static_cast<int>(next - lines.begin()) - 1;
  out.CurrentLine = current;
  if (current < 0) {
    // Before the first line, the roll slides from startOffset, beginning at time 0 or at the first
    // line's time if it is negative.
    const std::int64_t from = std::min<std::int64_t>(0, lines[0].TimeMs);
    out.Offset = between(startOffset, offsetFor(lines[0], areaHeight, readingHeight), from,
                         lines[0].TimeMs, std::max(timeMs, from));
    return out;
  }
  const TRollLine& here = lines[static_cast<std::size_t>(current)];
  const double at = offsetFor(here, areaHeight, readingHeight);
  if (next == lines.end()) {
    out.Offset = at;
    return out;
  }
  out.Offset =
      between(at, offsetFor(*next, areaHeight, readingHeight), here.TimeMs, next->TimeMs, timeMs);
  return out;
}

int RollLineAt(const std::vector<TRollLine>& lines, double y) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (y >= lines[i].Top && y < lines[i].Top + lines[i].Height) return static_cast<int>(i);
  return -1;
}

void TPlaybackClock::Report(std::int64_t positionMs, bool playing, std::int64_t nowMs,
                            double rate) {
  FPosition = positionMs;
  FPlaying = playing;
  FReportedAt = nowMs;
  // A rate of zero or below counts as 1.0.
  FRate = rate > 0 ? rate : 1.0;
}

std::int64_t TPlaybackClock::PositionAt(std::int64_t nowMs) const {
  if (!FPlaying) return FPosition;
  // Elapsed time is clamped to 0..maxAheadMs. At rate 2 with 300 ms elapsed, the estimate moves
  // 600 ms on.
  const std::int64_t elapsed = std::clamp<std::int64_t>(nowMs - FReportedAt, 0, maxAheadMs);
  return FPosition + static_cast<std::int64_t>(static_cast<double>(elapsed) * FRate + 0.5);
}

}  // namespace varlo::player
