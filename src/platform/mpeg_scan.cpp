/*
 * Scans a whole MPEG file with libmpg123 on a thread that the constructor starts, to get the exact
 * sample count and seek index. The scan reads through a duplicated descriptor with pread at its
 * own position, so the shared file offset is never moved. The thread first waits out the delay,
 * then lowers its priority, scans, and hands a non-empty result to the callback. The destructor
 * sets the cancel flag, wakes the thread and joins it before closing the descriptor.
 */
#include "mpeg_scan.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace varlo::platform {

namespace {

// The scan yields to everything else: the sound, the window and the disk reads
// of whoever else wants the disk.
void yieldToOthers() {
  // Given a thread id, setpriority and ioprio_set lower only this scan thread, not the whole
  // process.
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(self), 19);
  constexpr int kWhoProcess = 1;
  constexpr int kClassIdle = 3;
  constexpr int kClassShift = 13;
  (void)::syscall(SYS_ioprio_set, kWhoProcess, self, kClassIdle << kClassShift);
}

}  // namespace

// When the duplicate fails, FFile is negative: no thread starts and done is never called.
TMpegScan::TMpegScan(int fd, int delayMs, TDone done)
    : FFile(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), FDone(std::move(done)) {
  if (FFile >= 0) FThread = std::thread([this, delayMs] { run(delayMs); });
}

TMpegScan::~TMpegScan() {
  {
    // Set under the wait mutex, so the thread cannot test the flag and then begin waiting after
    // the notify, which would hold the join for the whole delay.
    std::lock_guard<std::mutex> lock(FWaitMutex);
    FCancelled = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
  // Closed only after the join, because readAt may still be using FFile until then.
  if (FFile >= 0) ::close(FFile);
}

void TMpegScan::run(int delayMs) {
  {
    std::unique_lock<std::mutex> lock(FWaitMutex);
    // Returns true at once when cancelled; a timeout with the flag still clear goes on to scan.
    if (FWake.wait_for(lock, std::chrono::milliseconds(delayMs),
                       [this] { return FCancelled.load(); }))
      return;
  }
  yieldToOthers();
  int error = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &error);
  if (!mh) return;
  // The same reading of delay and padding as the decoder that plays, so that
  // the lengths agree.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0);
  TMpegScanResult result;
  // The handle passed to open_handle is this object, which readAt and seekTo receive as self.
  if (mpg123_replace_reader_handle(mh, &TMpegScan::readAt, &TMpegScan::seekTo, nullptr) ==
          MPG123_OK &&
      mpg123_open_handle(mh, this) == MPG123_OK && mpg123_scan(mh) == MPG123_OK && !FCancelled) {
    result.Samples = mpg123_length(mh);
    off_t* offsets = nullptr;
    size_t fill = 0;
    // The index array belongs to mh, so it is copied before mpg123_delete.
    if (mpg123_index(mh, &offsets, &result.Step, &fill) == MPG123_OK && offsets)
      result.Offsets.assign(offsets, offsets + fill);
  }
  mpg123_delete(mh);
  // A negative error code or zero from mpg123_length never reaches the callback.
  if (result.Samples > 0 && !FCancelled) FDone(result);
}

ssize_t TMpegScan::readAt(void* self, void* to, size_t size) {
  auto* scan = static_cast<TMpegScan*>(self);
  // A scan that is no longer wanted ends at its next read.
  if (scan->FCancelled) {
    errno = ECANCELED;
    return -1;
  }
  ssize_t n;
  do n = ::pread(scan->FFile, to, size, scan->FPosition);
  while (n < 0 && errno == EINTR);
  if (n > 0) scan->FPosition += n;
  return n;
}

// The result is only stored in FPosition; for example, SEEK_END with offset -128 on a 1000-byte
// file gives 872, and a negative result fails with EINVAL.
off_t TMpegScan::seekTo(void* self, off_t offset, int whence) {
  auto* scan = static_cast<TMpegScan*>(self);
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = scan->FPosition;
  } else if (whence == SEEK_END) {
    struct stat st {};
    if (::fstat(scan->FFile, &st) != 0) return -1;
    base = st.st_size;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  if (base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  return scan->FPosition = base + offset;
}

}  // namespace varlo::platform
