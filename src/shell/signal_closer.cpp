#include "signal_closer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>

namespace varlo::shell {

namespace {

// The handler may only do what is safe in a signal: a write to a socket,
// which the event loop hears through the notifier.
int fds[2] = {-1, -1};
std::atomic<bool> pending{false};

void onSignal(int signal) {
  if (pending.exchange(true)) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  const char c = 1;
  (void)!::write(fds[1], &c, 1);
}

}  // namespace

SignalCloser::SignalCloser(QWidget* window) : window_(window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  pending = false;
  notifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char c;
    (void)!::read(fds[0], &c, 1);
    pending = false;
    window_->close();
  });
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
}

SignalCloser::~SignalCloser() {
  if (!notifier_) return;
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  notifier_.reset();
  ::close(fds[0]);
  ::close(fds[1]);
  fds[0] = fds[1] = -1;
}

}  // namespace varlo::shell
