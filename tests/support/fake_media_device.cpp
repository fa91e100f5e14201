/*
 * A device without sound whose state is only its fields. AddTrack registers the names Open
 * accepts, and only Advance moves the clock, handing over to the track SetNext prepared. Every
 * control command is recorded in FCalls before it runs. Play, Pause, Resume, Stop, Seek, the
 * position and length queries, SetGain and SetNext throw EMediaError when nothing is open.
 */
#include "fake_media_device.h"

#include <algorithm>

namespace varlo::platform {

// Negative lengths become 0, and adding a name again replaces its length and rate.
void TFakeMediaDevice::AddTrack(const std::string& fileName, std::int64_t lengthMs, int rate) {
  FTracks[fileName] = {std::max<std::int64_t>(lengthMs, 0), rate};
}

// Example: with length 60000, position 59000 and Advance(3000), rest is 2000. With a next track,
// that track becomes current and the loop plays the 2000 ms left in it. Otherwise the position
// stays at 60000 and the device stops.
void TFakeMediaDevice::Advance(std::int64_t ms) {
  if (!FOpen || FMode != mpPlaying || ms <= 0) return;
  for (;;) {
    const std::int64_t rest = FPosition + ms - FLength;
    FPosition = std::min(FLength, FPosition + ms);
    if (rest < 0) return;
    if (FNext.empty()) break;
    FFileName = FNext;
    FNext.clear();
    FLength = FTracks[FFileName].LengthMs;
    FPosition = 0;
    FGainDb = FNextGainDb;
    ++FFollowed;
    NotifyFollowed();
    ms = rest;
    // A run that ends exactly at the old track's end leaves the new track playing at position 0.
    if (ms == 0) return;
  }
  FMode = mpStopped;
  NotifyEnded();
}

void TFakeMediaDevice::ChangeLength(std::int64_t ms) {
  if (!FOpen) return;
  FLength = ms;
  FPosition = std::min(FPosition, FLength);
  NotifyLengthChanged();
}

// State is cleared before the lookup, so an unknown name is still recorded, leaves the device
// closed, and throws.
void TFakeMediaDevice::Open(const std::string& fileName) {
  FCalls.push_back("Open " + fileName);
  FOpen = false;
  FFileName.clear();
  FMode = mpNotReady;
  auto it = FTracks.find(fileName);
  if (it == FTracks.end()) throw EMediaError(fileName + " holds no MPEG audio");
  FOpen = true;
  FFileName = fileName;
  FMode = mpStopped;
  FPosition = 0;
  FLength = it->second.LengthMs;
  FRate = it->second.Rate;
  FVolume = kMaxVolume;
  FGainDb = 0;
  FNext.clear();
  FFollowed = 0;
}

void TFakeMediaDevice::Close() {
  FCalls.push_back("Close");
  FOpen = false;
  FFileName.clear();
  FNext.clear();
  FMode = mpNotReady;
}

void TFakeMediaDevice::Play() {
  FCalls.push_back("Play");
  RequireOpen();
  if (FPosition >= FLength) FPosition = 0;
  FMode = mpPlaying;
}

void TFakeMediaDevice::Pause() {
  FCalls.push_back("Pause");
  RequireOpen();
  if (FMode == mpPlaying) FMode = mpPaused;
}

void TFakeMediaDevice::Resume() {
  FCalls.push_back("Resume");
  RequireOpen();
  if (FMode == mpPaused) FMode = mpPlaying;
}

void TFakeMediaDevice::Stop() {
  FCalls.push_back("Stop");
  RequireOpen();
  if (FMode == mpPlaying || FMode == mpPaused) FMode = mpStopped;
}

void TFakeMediaDevice::Seek(std::int64_t ms) {
  FCalls.push_back("Seek " + std::to_string(ms));
  RequireOpen();
  FPosition = std::clamp<std::int64_t>(ms, 0, FLength);
}

std::int64_t TFakeMediaDevice::Position() const {
  // This is counted before the open check, so failed queries count too.
  ++FStatusQueries;
  RequireOpen();
  return FPosition;
}

std::int64_t TFakeMediaDevice::Length() const {
  ++FStatusQueries;
  RequireOpen();
  return FLength;
}

void TFakeMediaDevice::SetVolume(int value) {
  FCalls.push_back("SetVolume " + std::to_string(value));
  // On a closed device the call is recorded but changes nothing and does not throw.
  if (FOpen) FVolume = std::clamp(value, 0, kMaxVolume);
}

void TFakeMediaDevice::SetGain(double db) {
  RequireOpen();
  FGainDb = std::clamp(db, -kMaxGainDb, kMaxGainDb);
}

bool TFakeMediaDevice::SetNext(const std::string& fileName, double gainDb) {
  RequireOpen();
  // The old next track is dropped first, so an unknown name or a rate mismatch leaves none
  // prepared.
  FNext.clear();
  auto it = FTracks.find(fileName);
  if (it == FTracks.end()) throw EMediaError(fileName + " holds no MPEG audio");
  if (it->second.Rate != FRate) return false;
  FNext = fileName;
  FNextGainDb = std::clamp(gainDb, -kMaxGainDb, kMaxGainDb);
  return true;
}

void TFakeMediaDevice::ClearNext() { FNext.clear(); }

void TFakeMediaDevice::RequireOpen() const {
  if (!FOpen) throw EMediaError(kNoDeviceOpen);
}

}  // namespace varlo::platform
