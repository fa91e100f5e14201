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
  // Names that open, with their lengths in ms; any other name fails to open.
  void AddTrack(const std::string& fileName, std::int64_t lengthMs);
  // Moves a playing device on by ms; at the end it stops with the position
  // equal to the length and tells so, as the real device does.
  void Advance(std::int64_t ms);
  // The open track's length becomes ms and is told, as the real device tells
  // it once it has read a file through whose header said another.
  void ChangeLength(std::int64_t ms);
  const std::string& FileName() const { return FFileName; }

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

 private:
  void RequireOpen() const;

  std::map<std::string, std::int64_t> FTracks;
  std::vector<std::string> FCalls;
  mutable int FStatusQueries = 0;
  bool FOpen = false;
  std::string FFileName;
  TMPModes FMode = mpNotReady;
  std::int64_t FPosition = 0;
  std::int64_t FLength = 0;
  int FVolume = kMaxVolume;
};

}  // namespace varlo::platform
