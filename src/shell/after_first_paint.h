// Runs a task once the window has painted for the first time (or after a
// while, for a window that starts minimised), so that work the first paint
// does not need waits until the user sees the window.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace varlo::shell {

class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> task, int latestMs = 1500);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run();

  QWidget* window_;
  std::function<void()> task_;
  QTimer latest_;
};

}  // namespace varlo::shell
