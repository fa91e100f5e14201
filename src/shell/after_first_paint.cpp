#include "after_first_paint.h"

#include <QEvent>
#include <QWidget>

namespace varlo::shell {

TAfterFirstPaint::TAfterFirstPaint(QWidget* window, std::function<void()> task, int latestMs)
    : window_(window), task_(std::move(task)) {
  window_->installEventFilter(this);
  latest_.setSingleShot(true);
  connect(&latest_, &QTimer::timeout, this, [this] { run(); });
  latest_.start(latestMs);
}

bool TAfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  // After the paint has reached the screen, not inside it.
  if (watched == window_ && event->type() == QEvent::Paint && task_)
    QTimer::singleShot(0, this, [this] { run(); });
  return false;
}

void TAfterFirstPaint::run() {
  if (!task_) return;
  window_->removeEventFilter(this);
  latest_.stop();
  const auto task = std::move(task_);
  task_ = nullptr;
  task();
}

}  // namespace varlo::shell
