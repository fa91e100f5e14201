#include "after_first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace varlo::shell {

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::function<void()> task, int latestMs)
    : window_(window), task_(std::move(task)) {
  // The window's own area may be wholly covered by its children, so the first
  // paint of any widget inside it counts.
  qApp->installEventFilter(this);
  latest_.setSingleShot(true);
  connect(&latest_, &QTimer::timeout, this, [this] { run(); });
  latest_.start(latestMs);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  // After the paint has reached the screen, not inside it.
  if (event->type() == QEvent::Paint && task_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window_)
    QTimer::singleShot(0, this, [this] { run(); });
  return false;
}

void AfterFirstPaint::run() {
  if (!task_) return;
  qApp->removeEventFilter(this);
  latest_.stop();
  const auto task = std::move(task_);
  task_ = nullptr;
  task();
}

}  // namespace varlo::shell
