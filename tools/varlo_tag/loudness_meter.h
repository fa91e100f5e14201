// EBU R128 loudness and true peak of an MP3 file's audio (libebur128), and
// the ReplayGain 2.0 gains they give.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace varlo::tools {

// ReplayGain 2.0 plays every track as loud as -18 LUFS.
inline constexpr double kReferenceLufs = -18.0;

class TLoudness {
 public:
  // Decodes the whole file (its encoder delay and padding trimmed, as the
  // player plays it) and measures it; raises std::runtime_error naming the
  // file when it cannot be decoded.
  explicit TLoudness(const std::string& fileName);
  ~TLoudness();
  TLoudness(const TLoudness&) = delete;
  TLoudness& operator=(const TLoudness&) = delete;

  // Integrated loudness in LUFS; -infinity for silence.
  double Lufs() const { return FLufs; }
  // True peak, as a fraction of full scale (above 1 where it clips).
  double Peak() const { return FPeak; }

  // The loudness of several files as one programme (an album); -infinity
  // when all are silent.
  static double LufsOfAll(const std::vector<const TLoudness*>& parts);

 private:
  // libebur128's state, which LufsOfAll needs whole.
  struct TMeter;
  std::unique_ptr<TMeter> FMeter;
  double FLufs = 0;
  double FPeak = 0;
};

// The gain that brings loudness to the reference.
inline double ReplayGainFor(double lufs) { return kReferenceLufs - lufs; }

}  // namespace varlo::tools
