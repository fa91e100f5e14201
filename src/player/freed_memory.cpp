#include "player/freed_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varlo::player {

namespace {

// Calls that come together (a list's last tags read, then dropped) give
// back once.
constexpr int kSettleMs = 100;
// The allocator's own first bound.
constexpr int kLargeBlockBytes = 128 * 1024;

void returnNow() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void ReturnFreedMemorySoon() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    returnNow();
    return;
  }
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(app);
    timer->setSingleShot(true);
    timer->setInterval(kSettleMs);
    QObject::connect(timer, &QTimer::timeout, [] { returnNow(); });
  }
  timer->start();
}

void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

}  // namespace varlo::player
