// SIGTERM and SIGINT close the window as the user would, so that its close
// handling saves the settings, the catalogue and the track list, instead of
// ending the program on the spot. A second signal while the first is not
// yet handled ends it at once, as a signal does by default.
#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace varlo::shell {

// One at a time (the signal handler has one place to write to). Without a
// socket pair the signals keep their default.
class SignalCloser : public QObject {
 public:
  explicit SignalCloser(QWidget* window);
  ~SignalCloser() override;
  SignalCloser(const SignalCloser&) = delete;
  SignalCloser& operator=(const SignalCloser&) = delete;

 private:
  QWidget* window_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace varlo::shell
