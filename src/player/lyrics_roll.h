// Where the credits roll stands while timed lyrics play: a pure function of
// the playback time, so that pause, seek and a change of playback speed put
// it in step at once; and the playback time between the device's reports.
#pragma once

#include <cstdint>
#include <vector>

namespace varlo::player {

// About two fifths down the scroll area: the eye rests there, with the lines
// to come in view below.
inline constexpr double kReadingHeight = 0.4;

// A line's place in the scroll text, in pixels from the text's top.
struct TRollLine {
  std::int64_t TimeMs = 0;  // when it starts, timing shift applied
  double Top = 0;
  double Height = 0;
};

struct TRollPosition {
  // The text's y that stands at the top of the scroll area (the text is drawn
  // at -Offset); negative while the text starts below the top.
  double Offset = 0;
  int CurrentLine = -1;  // the line sung at the time; -1 before the first
};

// At each line's time the middle of that line stands at readingHeight of the
// area; between two line times the text moves evenly from one to the next, so
// it never jumps. Before the first line's time it moves from startOffset (its
// place at time 0) to the first line; after the last it stays there. Lines are
// in time order. Without lines: startOffset and no current line.
TRollPosition RollPosition(const std::vector<TRollLine>& lines, std::int64_t timeMs,
                           double areaHeight, double startOffset,
                           double readingHeight = kReadingHeight);

// The line whose text covers y (a click), -1 for none.
int RollLineAt(const std::vector<TRollLine>& lines, double y);

// The playback time between the device's reports: the device tells the
// position only now and then (and a paint may come between two reports), so
// the time runs on from the last report at the playback rate while playing.
class TPlaybackClock {
 public:
  // A position read from the device at clock time nowMs (any monotonic
  // clock), whether it is playing, and the playback rate (1 = normal).
  void Report(std::int64_t positionMs, bool playing, std::int64_t nowMs, double rate = 1.0);
  // The position at clock time nowMs: the last report, run on while playing,
  // but never further than maxAheadMs past it, so that a stalled device does
  // not carry the roll away.
  std::int64_t PositionAt(std::int64_t nowMs) const;

  static constexpr std::int64_t maxAheadMs = 1000;

 private:
  std::int64_t FPosition = 0;
  std::int64_t FReportedAt = 0;
  bool FPlaying = false;
  double FRate = 1.0;
};

}  // namespace varlo::player
