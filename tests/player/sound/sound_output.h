// The sound the player makes, as SDL's disk driver writes it, beside what
// mpg123 decodes from the same files.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varlo::player {
class Playback;
}

namespace varlo::test {

// Interleaved 16-bit stereo samples.
using Samples = std::vector<std::int16_t>;

// The file SDL's disk driver writes for this process (the test program's main
// sets it). The output device stays open from test to test and writes silence
// while nothing plays, so each look starts where the file stood.
class DiskOutput {
 public:
  DiskOutput();
  // Waits until `frames` sample frames after the first sound since the look
  // began are written, and a second of what follows; false after the deadline.
  bool WaitFor(std::size_t frames);
  // What was written since the look began.
  Samples Since() const;

 private:
  std::int64_t FStart;
};

// Where in `out` the first sample of `expected` lies: both are aligned on the
// first sample that is not silence. -1 when `out` holds no sound.
std::ptrdiff_t Align(const Samples& out, const Samples& expected);

// The largest difference between out (from at) and expected, sample by sample.
int LargestDifference(const Samples& out, std::ptrdiff_t at, const Samples& expected);

// mpg123 --gapless's decoding of the file; empty when mpg123 is missing.
Samples DecodedByMpg123(const std::string& mp3);

// A stereo tone of `frames` sample frames at 44.1 kHz from sample `from` on,
// so that two calls can cut one tone in two.
Samples Tone(std::int64_t from, std::int64_t frames, double hz, int amplitude);

// Encodes the samples with lame (its delay and padding in its LAME header).
bool EncodeWithLame(const Samples& samples, const std::string& mp3);

// Runs the event loop while the playback plays, until it stops (or a
// generous deadline passes); the files it played, in order. changed runs at
// each change of track with the number of changes so far.
QStringList PlayedUntilStopped(player::Playback& playback,
                               const std::function<void(int changes)>& changed = {});

// Root mean square of the left channel over frames [from, from + count).
double Rms(const Samples& s, std::size_t from, std::size_t count);

}  // namespace varlo::test
