// The media-control player for MPEG audio files: libmpg123 decodes, SDL plays.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media_device.h"
#include "mpeg_scan.h"

namespace varlo::platform {

class TMpegDecoder;

// Decoding happens on SDL's audio thread, in its callback; the position is the
// number of samples that callback has handed to the output, so a track that
// plays to its end reports a position equal to its length. A track prepared to
// follow takes over inside the callback, at the sample after the last one of
// the track before. Opening reads only the file's first frames; a scan of the
// whole file after the sound has started makes the length exact.
class TMpg123Device : public TMediaDevice {
 public:
  TMpg123Device();
  ~TMpg123Device() override;
  TMpg123Device(const TMpg123Device&) = delete;
  TMpg123Device& operator=(const TMpg123Device&) = delete;

  void Open(const std::string& fileName) override;
  void Close() override;
  bool IsOpen() const override { return FOpen; }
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
  void SetGain(double db) override;
  bool SetNext(const std::string& fileName, double gainDb) override;
  void ClearNext() override;
  std::uint64_t Followed() const override;

 private:
  struct TTrack;
  static void AudioCallback(void* user, std::uint8_t* stream, int len);
  // Fills the output; tells whether a track ended or another took over, and
  // whether the length of the one playing became known.
  void Fill(std::int16_t* out, std::size_t frames, bool& ended, bool& followed,
            bool& lengthChanged);
  void RequireOpen() const;
  void SettleEnd() const;
  std::int64_t ToMs(std::int64_t samples) const;
  // Frees what the callback left behind; never called with FMutex held.
  void DropRetired();
  // Starts the scan of a track, which tells the device when it is done.
  void StartScan(TTrack& track);
  void OnScanned(const TTrack* track, const TMpegScanResult& result);

  bool FOpen = false;
  std::uint32_t FOutput = 0;
  mutable bool FOutputRunning = false;
  long FRate = 0;

  // Fields below FMutex are shared with the audio thread. SDL is never called
  // while FMutex is held: the callback runs under SDL's own device lock.
  mutable std::mutex FMutex;
  std::unique_ptr<TTrack> FTrack;
  std::unique_ptr<TTrack> FNext;
  // The track the next one took over from; freed off the audio thread.
  std::unique_ptr<TTrack> FRetired;
  std::uint64_t FFollowed = 0;
  TMPModes FMode = mpNotReady;
  bool FEnded = false;
  int FVolume = kMaxVolume;
};

}  // namespace varlo::platform
