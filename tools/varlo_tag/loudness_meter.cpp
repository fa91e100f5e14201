/*
 * Decodes an MP3 file to float samples and feeds them in chunks to a libebur128 meter set up for
 * integrated loudness and true peak. The meter state is kept in a TMeter owned by each TLoudness,
 * so that LufsOfAll can combine several files' states into one album loudness.
 */
#include "loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/mpeg_decoder.h"

namespace varlo::tools {

namespace {

// Sample frames handed to the meter at a time.
constexpr std::size_t kChunkFrames = 16384;

}  // namespace

struct TLoudness::TMeter {
  explicit TMeter(ebur128_state* state) : State(state) {}
  // Frees the libebur128 state once the TLoudness that owns it goes away.
  ~TMeter() { ebur128_destroy(&State); }
  TMeter(const TMeter&) = delete;
  TMeter& operator=(const TMeter&) = delete;
  ebur128_state* State;
};

TLoudness::TLoudness(const std::string& fileName) {
  platform::TMpegDecoder decoder(fileName, platform::dsFloat);
  const unsigned channels = static_cast<unsigned>(decoder.Channels());
  ebur128_state* state = ebur128_init(channels, static_cast<unsigned long>(decoder.Rate()),
                                      EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!state) throw std::runtime_error(fileName + ": cannot measure this audio");
  // The state is owned here, before decoding starts, so a throw from the loop below still frees
  // it.
  FMeter = std::make_unique<TMeter>(state);
  // A mono file is measured as one channel, as other ReplayGain 2.0 taggers
  // do, so that its tags agree with theirs.
  const float* samples = nullptr;
  // Take gives the number of frames it put at samples, at most kChunkFrames, and 0 at the end of
  // the audio.
  while (std::size_t frames = decoder.Take(samples, kChunkFrames)) {
    if (ebur128_add_frames_float(state, samples, frames) != EBUR128_SUCCESS)
      throw std::runtime_error(fileName + ": cannot measure this audio");
  }
  // When libebur128 cannot give a global loudness, the value becomes -infinity, the same as
  // silence.
  if (ebur128_loudness_global(state, &FLufs) != EBUR128_SUCCESS) FLufs = -HUGE_VAL;
  for (unsigned c = 0; c < channels; ++c) {
    double peak = 0;
    // The peak is the highest over all channels. A channel whose query fails is skipped, and FPeak
    // stays 0 when every query fails.
    if (ebur128_true_peak(state, c, &peak) == EBUR128_SUCCESS) FPeak = std::max(FPeak, peak);
  }
}

TLoudness::~TLoudness() = default;

double TLoudness::LufsOfAll(const std::vector<const TLoudness*>& parts) {
  std::vector<ebur128_state*> states;
  // Every part has a meter, because the constructor throws before a TLoudness without one could
  // exist.
  for (const TLoudness* p : parts) states.push_back(p->FMeter->State);
  double lufs = -HUGE_VAL;
  if (states.empty() ||
      ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS)
    return -HUGE_VAL;
  return lufs;
}

}  // namespace varlo::tools
