// The media-control player for MPEG audio files: libmpg123 decodes, SDL plays.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media_device.h"
#include "mpeg_scan.h"

struct mpg123_handle_struct;

namespace varlo::platform {

// Decoding happens on SDL's audio thread, in its callback; the position is the
// number of samples that callback has handed to the output, so a track that
// plays to its end reports a position equal to its length. Opening reads only
// the file's first frames: the length comes from the encoder's header (or the
// tag's TLEN, or the bit rate), and a scan of the whole file after the sound
// has started makes it exact; where the scan has not told yet, the track ends
// where its audio does, and that is its length.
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
  // True when the track reached its end in this call; lengthChanged tells
  // whether its length became known there.
  bool Fill(std::int16_t* out, std::size_t frames, bool* lengthChanged);
  bool DecodeMore();
  void SeekSample(std::int64_t sample);
  void RequireOpen() const;
  void SettleEnd() const;
  std::int64_t ToMs(std::int64_t samples) const;
  // Under FMutex: what the position may reach.
  std::int64_t LengthSamples() const;
  void OnScanned(const TMpegScanResult& result);
  // Whether the decoder's position is exact (not after a seek by the header's table).
  bool PositionIsExact() const;
  bool FileShrank() const;

  // Fields below FMutex are shared with the audio thread. SDL is never called
  // while FMutex is held: the callback runs under SDL's own device lock.
  int FFile = -1;
  mpg123_handle_struct* FHandle = nullptr;
  std::uint32_t FOutput = 0;
  mutable bool FOutputRunning = false;
  long FRate = 0;
  std::int64_t FOpenedSize = 0;
  std::unique_ptr<TMpegScan> FScan;

  mutable std::mutex FMutex;
  std::int64_t FLengthSamples = 0;
  // Told by the scan or by the end of the audio; until then FLengthSamples is
  // what the header says, and the audio may run past it.
  bool FLengthFinal = false;
  TMPModes FMode = mpNotReady;
  bool FEnded = false;
  // The position stands at the end of the track (played or sought to).
  bool FAtEnd = false;
  std::int64_t FConsumed = 0;
  int FVolume = kMaxVolume;
  std::vector<std::int16_t> FDecoded;
  std::size_t FDecodedPos = 0;
  std::size_t FDecodedEnd = 0;
};

}  // namespace varlo::platform
