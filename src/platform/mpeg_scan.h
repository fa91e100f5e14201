// A full reading of an MPEG file's frames on a thread of its own, after the
// sound has started: the exact length where no header gives it (or a header
// lies), and a seek index, so that a seek into a long track does not read up to
// its place while the user waits.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varlo::platform {

struct TMpegScanResult {
  // In samples, as the decoder gives them (encoder delay and padding left out).
  std::int64_t Samples = 0;
  // Byte offsets of every Step-th frame, as libmpg123 keeps its seek index.
  std::vector<off_t> Offsets;
  off_t Step = 0;
};

class TMpegScan {
 public:
  using TDone = std::function<void(const TMpegScanResult&)>;
  // Reads the file open at fd (a descriptor of its own is kept, so the caller
  // may close fd) once delayMs have passed; done is called on the scan's
  // thread when it succeeded, never after the scan is destroyed.
  TMpegScan(int fd, int delayMs, TDone done);
  // Stops a scan under way at its next read and waits for its thread.
  ~TMpegScan();
  TMpegScan(const TMpegScan&) = delete;
  TMpegScan& operator=(const TMpegScan&) = delete;

 private:
  void run(int delayMs);
  static ssize_t readAt(void* self, void* to, size_t size);
  static off_t seekTo(void* self, off_t offset, int whence);

  int FFile = -1;
  off_t FPosition = 0;
  TDone FDone;
  std::atomic<bool> FCancelled{false};
  std::mutex FWaitMutex;
  std::condition_variable FWake;
  std::thread FThread;
};

}  // namespace varlo::platform
