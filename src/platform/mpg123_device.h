// The media-control player for MPEG audio files: libmpg123 decodes, SDL plays.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media_device.h"

struct mpg123_handle_struct;

namespace varlo::platform {

// Decoding happens on SDL's audio thread, in its callback; the position is the
// number of samples that callback has handed to the output, so a track that
// plays to its end reports a position equal to its length.
class TMpg123Device : public TMediaDevice {
 public:
  TMpg123Device() = default;
  ~TMpg123Device() override;
  TMpg123Device(const TMpg123Device&) = delete;
  TMpg123Device& operator=(const TMpg123Device&) = delete;

  void Open(const std::string& fileName) override;
  void Close() override;
  bool IsOpen() const override { return FHandle != nullptr; }
  TMPModes Mode() const override;
  void Play() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void Seek(std::int64_t ms) override;
  std::int64_t Position() const override;
  std::int64_t Length() const override;
  void SetVolume(int value) override;
  int Volume() const override;

 private:
  static void AudioCallback(void* user, std::uint8_t* stream, int len);
  // True when the track reached its end in this call.
  bool Fill(std::int16_t* out, std::size_t frames);
  bool DecodeMore();
  void SeekSample(std::int64_t sample);
  void RequireOpen() const;
  void SettleEnd() const;
  std::int64_t ToMs(std::int64_t samples) const;

  // Fields below FMutex are shared with the audio thread. SDL is never called
  // while FMutex is held: the callback runs under SDL's own device lock.
  int FFile = -1;
  mpg123_handle_struct* FHandle = nullptr;
  std::uint32_t FOutput = 0;
  mutable bool FOutputRunning = false;
  long FRate = 0;
  std::int64_t FLengthSamples = 0;

  mutable std::mutex FMutex;
  TMPModes FMode = mpNotReady;
  bool FEnded = false;
  std::int64_t FConsumed = 0;
  int FVolume = kMaxVolume;
  std::vector<std::int16_t> FDecoded;
  std::size_t FDecodedPos = 0;
  std::size_t FDecodedEnd = 0;
};

}  // namespace varlo::platform
