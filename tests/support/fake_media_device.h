// A media-control player without sound whose clock moves only when told, for
// tests of the code that drives the player.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/media_device.h"

namespace varlo::platform {

class TFakeMediaDevice : public TMediaDevice {
 public:
  // Names that open, with their lengths in ms and their sample rate; any other
  // name fails to open. Only a track of the same rate follows without a gap.
  void AddTrack(const std::string& fileName, std::int64_t lengthMs, int rate = 44100);
  // Moves a playing device on by ms; at the end the prepared next track takes
  // over (and the rest of ms plays on in it), else the device stops with the
  // position equal to the length; either is told, as the real device does.
  void Advance(std::int64_t ms);
  // The open track's length becomes ms and is told, as the real device tells
  // it once it has read a file through whose header said another.
  void ChangeLength(std::int64_t ms);
  const std::string& FileName() const { return FFileName; }
  // The file prepared to follow, empty when none is, and the gains in dB.
  const std::string& NextFileName() const { return FNext; }
  double GainDb() const { return FGainDb; }
  double NextGainDb() const { return FNextGainDb; }

  // Every command made through the interface, failed ones included: "Open a.mp3",
  // "Close", "Play", "Pause", "Resume", "Stop", "Seek 500", "SetVolume 300".
  const std::vector<std::string>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }
  // Position and Length queries so far.
  int StatusQueries() const { return FStatusQueries; }

  void Open(const std::string& fileName) override;
  void Close() override;
  bool IsOpen() const override { return FOpen; }
  TMPModes Mode() const override { return FOpen ? FMode : mpNotReady; }
  void Play() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void Seek(std::int64_t ms) override;
  std::int64_t Position() const override;
  std::int64_t Length() const override;
  void SetVolume(int value) override;
  int Volume() const override { return FOpen ? FVolume : 0; }
  void SetGain(double db) override;
  bool SetNext(const std::string& fileName, double gainDb) override;
  void ClearNext() override;
  std::uint64_t Followed() const override { return FOpen ? FFollowed : 0; }

 private:
  void RequireOpen() const;

  struct TTrack {
    std::int64_t LengthMs;
    int Rate;
  };
  std::map<std::string, TTrack> FTracks;
  std::vector<std::string> FCalls;
  mutable int FStatusQueries = 0;
  bool FOpen = false;
  std::string FFileName;
  TMPModes FMode = mpNotReady;
  std::int64_t FPosition = 0;
  std::int64_t FLength = 0;
  int FVolume = kMaxVolume;
  int FRate = 0;
  double FGainDb = 0;
  std::string FNext;
  double FNextGainDb = 0;
  std::uint64_t FFollowed = 0;
};

}  // namespace varlo::platform
