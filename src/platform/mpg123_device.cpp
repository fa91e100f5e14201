#include "mpg123_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mpeg_decoder.h"
#include "sdl_audio.h"

namespace varlo::platform {
namespace {

constexpr int kChannels = 2;

// The scan of the whole file waits this long after the open: the sound has
// started by then, and a user who presses Next again and again starts none.
constexpr int kScanDelayMs = 500;

float linearGain(double db) {
  return static_cast<float>(std::pow(10.0, std::clamp(db, -kMaxGainDb, kMaxGainDb) / 20.0));
}

// The gain before the volume, so that the volume bar means what it always did;
// samples a gain drives past full scale are held there.
void scale(const std::int16_t* in, std::int16_t* out, std::size_t count, float factor) {
  if (factor == 1.0f) {
    std::memcpy(out, in, count * sizeof(std::int16_t));
    return;
  }
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(std::lrintf(in[i] * factor), -32768L, 32767L));
}

}  // namespace

struct TMpg123Device::TTrack {
  explicit TTrack(const std::string& fileName) : Decoder(fileName, dsStereo16) {}
  TMpegDecoder Decoder;
  float Gain = 1.0f;
  // Destroyed first, so that it never reaches a decoder that is gone. A track
  // is never destroyed with FMutex held: the scan's end may be waiting for it.
  std::unique_ptr<TMpegScan> Scan;
};

TMpg123Device::TMpg123Device() = default;

TMpg123Device::~TMpg123Device() { Close(); }

void TMpg123Device::Open(const std::string& fileName) {
  Close();
  try {
    auto track = std::make_unique<TTrack>(fileName);
    FRate = track->Decoder.Rate();
    StartScan(*track);
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FTrack = std::move(track);
      FMode = mpStopped;
      FEnded = false;
      FFollowed = 0;
      FVolume = kMaxVolume;
    }
    FOpen = true;
    std::string outputError;
    FOutput =
        OpenAudioOutput(static_cast<int>(FRate), kChannels, &AudioCallback, this, &outputError);
    if (FOutput == 0) throw EMediaError("No sound output: " + outputError);
  } catch (...) {
    Close();
    throw;
  }
}

void TMpg123Device::Close() {
  // First the output, so that the callback is gone before the decoders.
  CloseAudioOutput(FOutput);
  FOutput = 0;
  FOutputRunning = false;
  FOpen = false;
  FRate = 0;
  std::unique_ptr<TTrack> track, next, retired;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    track = std::move(FTrack);
    next = std::move(FNext);
    retired = std::move(FRetired);
    FMode = mpNotReady;
    FEnded = false;
  }
}

TMPModes TMpg123Device::Mode() const {
  if (!IsOpen()) return mpNotReady;
  SettleEnd();
  std::lock_guard<std::mutex> lock(FMutex);
  return FMode;
}

void TMpg123Device::Play() {
  RequireOpen();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    TMpegDecoder& d = FTrack->Decoder;
    if (d.AtEnd() || (d.LengthIsExact() && ToMs(d.Position()) >= ToMs(d.Length()))) d.Seek(0);
    FMode = mpPlaying;
    FEnded = false;
  }
  PauseAudioOutput(FOutput, false);
  FOutputRunning = true;
}

void TMpg123Device::Pause() {
  RequireOpen();
  PauseAudioOutput(FOutput, true);
  FOutputRunning = false;
  std::lock_guard<std::mutex> lock(FMutex);
  if (FMode == mpPlaying) FMode = mpPaused;
}

void TMpg123Device::Resume() {
  RequireOpen();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FMode != mpPaused) return;
    FMode = mpPlaying;
  }
  PauseAudioOutput(FOutput, false);
  FOutputRunning = true;
}

void TMpg123Device::Stop() {
  RequireOpen();
  PauseAudioOutput(FOutput, true);
  FOutputRunning = false;
  std::lock_guard<std::mutex> lock(FMutex);
  if (FMode == mpPlaying || FMode == mpPaused) FMode = mpStopped;
}

void TMpg123Device::Seek(std::int64_t ms) {
  RequireOpen();
  // The callback waits for the lock, so it goes on from the new place; a
  // playing track plays on, a paused or stopped one stays so.
  std::lock_guard<std::mutex> lock(FMutex);
  TMpegDecoder& d = FTrack->Decoder;
  // Rounded up, so that reading the position back gives ms again.
  const std::int64_t sample = ms <= 0                  ? 0
                              : ms >= ToMs(d.Length()) ? d.Length()
                                                       : (ms * FRate + 999) / 1000;
  d.Seek(sample);
  FEnded = false;
}

std::int64_t TMpg123Device::Position() const {
  RequireOpen();
  SettleEnd();
  std::lock_guard<std::mutex> lock(FMutex);
  return ToMs(FTrack->Decoder.Position());
}

std::int64_t TMpg123Device::Length() const {
  RequireOpen();
  std::lock_guard<std::mutex> lock(FMutex);
  return ToMs(FTrack->Decoder.Length());
}

void TMpg123Device::SetVolume(int value) {
  if (!IsOpen()) return;
  std::lock_guard<std::mutex> lock(FMutex);
  FVolume = std::clamp(value, 0, kMaxVolume);
}

int TMpg123Device::Volume() const {
  if (!IsOpen()) return 0;
  std::lock_guard<std::mutex> lock(FMutex);
  return FVolume;
}

void TMpg123Device::SetGain(double db) {
  RequireOpen();
  std::lock_guard<std::mutex> lock(FMutex);
  FTrack->Gain = linearGain(db);
}

bool TMpg123Device::SetNext(const std::string& fileName, double gainDb) {
  RequireOpen();
  ClearNext();
  // Opened and its first block decoded here, so that the audio thread finds
  // it ready at the join.
  auto next = std::make_unique<TTrack>(fileName);
  if (next->Decoder.Rate() != FRate) return false;
  next->Decoder.Prime();
  next->Gain = linearGain(gainDb);
  StartScan(*next);
  std::lock_guard<std::mutex> lock(FMutex);
  FNext = std::move(next);
  return true;
}

void TMpg123Device::ClearNext() {
  if (!IsOpen()) return;
  std::unique_ptr<TTrack> next;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    next = std::move(FNext);
  }
  DropRetired();
}

std::uint64_t TMpg123Device::Followed() const {
  if (!IsOpen()) return 0;
  std::lock_guard<std::mutex> lock(FMutex);
  return FFollowed;
}

void TMpg123Device::StartScan(TTrack& track) {
  const TTrack* which = &track;
  track.Scan = std::make_unique<TMpegScan>(
      track.Decoder.File(), kScanDelayMs,
      [this, which](const TMpegScanResult& result) { OnScanned(which, result); });
}

void TMpg123Device::OnScanned(const TTrack* track, const TMpegScanResult& result) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    TTrack* owner = FTrack.get() == track ? FTrack.get() : FNext.get() == track ? FNext.get()
                                                                                : nullptr;
    if (!owner) return;
    changed = owner->Decoder.TakeScan(result) && owner == FTrack.get();
  }
  if (changed) NotifyLengthChanged();
}

void TMpg123Device::DropRetired() {
  std::unique_ptr<TTrack> retired;
  std::lock_guard<std::mutex> lock(FMutex);
  retired = std::move(FRetired);
}

void TMpg123Device::AudioCallback(void* user, std::uint8_t* stream, int len) {
  auto* device = static_cast<TMpg123Device*>(user);
  bool ended = false, followed = false, lengthChanged = false;
  device->Fill(reinterpret_cast<std::int16_t*>(stream),
               static_cast<std::size_t>(len) / (2 * kChannels), ended, followed, lengthChanged);
  // Told outside the lock, so that whoever listens may ask the device at once.
  if (lengthChanged) device->NotifyLengthChanged();
  if (followed) device->NotifyFollowed();
  if (ended) device->NotifyEnded();
}

void TMpg123Device::Fill(std::int16_t* out, std::size_t frames, bool& ended, bool& followed,
                         bool& lengthChanged) {
  std::lock_guard<std::mutex> lock(FMutex);
  std::size_t written = 0;
  while (FMode == mpPlaying && written < frames) {
    if (FTrack->Decoder.AtEnd()) {
      // A track left here is freed only once the one before is gone.
      if (FNext && !FRetired) {
        // The join: the next track's first sample follows in this same buffer.
        FRetired = std::move(FTrack);
        FTrack = std::move(FNext);
        ++FFollowed;
        followed = true;
        continue;
      }
      FMode = mpStopped;
      FEnded = true;
      ended = true;
      break;
    }
    const std::int16_t* in = nullptr;
    const bool wasExact = FTrack->Decoder.LengthIsExact();
    const std::size_t n = FTrack->Decoder.Take(in, frames - written);
    if (n == 0) {
      // Where the audio ends the track does, whatever its header said.
      if (!wasExact && FTrack->Decoder.LengthIsExact()) lengthChanged = true;
      continue;
    }
    scale(in, out + written * kChannels, n * kChannels,
          FTrack->Gain * static_cast<float>(FVolume) / kMaxVolume);
    written += n;
  }
  std::memset(out + written * kChannels, 0, (frames - written) * kChannels * sizeof(std::int16_t));
}

void TMpg123Device::RequireOpen() const {
  if (!IsOpen()) throw EMediaError(kNoDeviceOpen);
}

// An output left running after the track ended only feeds silence; pausing it
// keeps an idle player from waking up.
void TMpg123Device::SettleEnd() const {
  if (!FOutputRunning) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FEnded) return;
  }
  PauseAudioOutput(FOutput, true);
  FOutputRunning = false;
}

std::int64_t TMpg123Device::ToMs(std::int64_t samples) const {
  return FRate > 0 ? samples * 1000 / FRate : 0;
}

}  // namespace varlo::platform
