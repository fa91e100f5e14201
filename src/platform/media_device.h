// The media-control player: one device that plays the file opened last, with
// positions and the length in milliseconds and a volume from 0 to 1000.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace varlo::platform {

// Raised by every operation that needs an open device while none is open.
inline constexpr const char* kNoDeviceOpen = "No MCI device open";

class EMediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ordinals as the media-control component reports its modes.
enum TMPModes : std::uint8_t {
  mpNotReady = 0,
  mpStopped = 1,
  mpPlaying = 2,
  mpRecording = 3,
  mpSeeking = 4,
  mpPaused = 5,
  mpOpen = 6
};

inline constexpr int kMaxVolume = 1000;
// A gain beyond this is no loudness correction but a damaged tag or a typo.
inline constexpr double kMaxGainDb = 24.0;

// Operations marked "open device" raise EMediaError(kNoDeviceOpen) when no
// device is open. Meant for one thread (the user-interface thread).
class TMediaDevice {
 public:
  virtual ~TMediaDevice() = default;

  // Closes an open device first. A file that cannot be played raises
  // EMediaError with the reason and leaves no device open. A new device
  // starts stopped at position 0 with volume kMaxVolume.
  virtual void Open(const std::string& fileName) = 0;
  // Nothing happens when no device is open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // mpNotReady when no device is open.
  virtual TMPModes Mode() const = 0;

  // Open device. Plays from the current position; from the start when the
  // position equals the length. At the end of the track the device stops by
  // itself with the position equal to the length.
  virtual void Play() = 0;
  // Open device. Pauses a playing device; otherwise nothing changes.
  virtual void Pause() = 0;
  // Open device. Resumes a paused device; otherwise nothing changes.
  virtual void Resume() = 0;
  // Open device. Stops where it is; the position stays.
  virtual void Stop() = 0;
  // Open device. Moves to ms, clamped to 0..Length(): a playing device plays
  // on from there, a paused or stopped one stays as it is.
  virtual void Seek(std::int64_t ms) = 0;
  // Open device.
  virtual std::int64_t Position() const = 0;
  // Open device. Known at once where the file's header gives it, else an
  // estimate that is made exact soon after the track starts (told by
  // SetOnLengthChanged's event) and at the latest when it ends.
  virtual std::int64_t Length() const = 0;

  // Clamped to 0..kMaxVolume; without an open device it does nothing.
  virtual void SetVolume(int value) = 0;
  // 0 when no device is open.
  virtual int Volume() const = 0;
  // Open device. Scales the track's samples by db (clamped to kMaxGainDb either
  // way) before the volume does: the loudness correction of its tags. A new
  // device starts at 0 dB, where the samples pass unchanged.
  virtual void SetGain(double db) = 0;

  // Open device. Prepares fileName to follow the track without a gap: when the
  // track plays to its end, the next one's first sample follows its last in the
  // same stream, at gainDb, and the device tells it by OnFollowed instead of
  // OnEnded. False when the file cannot follow so (it plays at another rate):
  // the track then ends as usual. A file that cannot be played raises
  // EMediaError as Open does. Replaces what was prepared before.
  virtual bool SetNext(const std::string& fileName, double gainDb) = 0;
  // Drops what was prepared; nothing happens when nothing was, or when it has
  // taken over already (Followed tells which).
  virtual void ClearNext() = 0;
  // How many prepared files have taken over since the device was opened; 0
  // when none is open.
  virtual std::uint64_t Followed() const = 0;

  // Told each time a playing track reaches its end by itself, on the thread
  // the device plays on; it must return at once. Set before anything plays.
  void SetOnEnded(std::function<void()> onEnded) { FOnEnded = std::move(onEnded); }
  // Told each time a prepared file takes over, the same way.
  void SetOnFollowed(std::function<void()> onFollowed) { FOnFollowed = std::move(onFollowed); }
  // Told when the open track's length changes, on one of the device's own
  // threads; it must return at once. Set before anything is opened.
  void SetOnLengthChanged(std::function<void()> onLengthChanged) {
    FOnLengthChanged = std::move(onLengthChanged);
  }

 protected:
  void NotifyEnded() const {
    if (FOnEnded) FOnEnded();
  }
  void NotifyFollowed() const {
    if (FOnFollowed) FOnFollowed();
  }
  void NotifyLengthChanged() const {
    if (FOnLengthChanged) FOnLengthChanged();
  }

 private:
  std::function<void()> FOnEnded;
  std::function<void()> FOnFollowed;
  std::function<void()> FOnLengthChanged;
};

}  // namespace varlo::platform
