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

  // Told each time a playing track reaches its end by itself, on the thread
  // the device plays on; it must return at once. Set before anything plays.
  void SetOnEnded(std::function<void()> onEnded) { FOnEnded = std::move(onEnded); }
  // Told when the open track's length changes, on one of the device's own
  // threads; it must return at once. Set before anything is opened.
  void SetOnLengthChanged(std::function<void()> onLengthChanged) {
    FOnLengthChanged = std::move(onLengthChanged);
  }

 protected:
  void NotifyEnded() const {
    if (FOnEnded) FOnEnded();
  }
  void NotifyLengthChanged() const {
    if (FOnLengthChanged) FOnLengthChanged();
  }

 private:
  std::function<void()> FOnEnded;
  std::function<void()> FOnLengthChanged;
};

}  // namespace varlo::platform
