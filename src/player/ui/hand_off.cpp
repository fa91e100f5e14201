// The window's side of a later start: it comes to the front.
#include <QGuiApplication>
#include <QMessageBox>

#include "platform/x11_activation.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// Activates window with what the desktop gave the start that asked for it.
void activate(QWidget* window, const platform::TActivation& activation) {
  const QString platform = QGuiApplication::platformName();
  // Qt's Wayland windows take the xdg-activation token from the environment
  // at their next activation, and remove it there.
  if (platform.startsWith(QLatin1String("wayland")) && !activation.Token.empty())
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activation.Token));
  window->activateWindow();
  if (platform == QLatin1String("xcb") && !activation.StartupId.empty())
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      platform::ActivateForStartup(x11->connection(), static_cast<std::uint32_t>(window->winId()),
                                   activation.StartupId);
}

}  // namespace

void PlayerWindow::bringToFront(const platform::TActivation& activation) {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  // A start with thousands of files asks this once per file: the window is
  // raised at once, and once more when the burst is over, not thousands of times.
  if (frontTimer_.isActive()) {
    if (!activation.Empty()) frontActivation_ = activation;
    frontAgain_ = true;
    return;
  }
  raise();
  // The question before the first strip stays above the window it belongs
  // to, and takes the focus the desktop granted.
  if (stripQuestion_) {
    stripQuestion_->raise();
    activate(stripQuestion_, activation);
  } else {
    activate(this, activation);
  }
  frontAgain_ = false;
  frontActivation_ = {};
  frontTimer_.start();
}

}  // namespace varlo::player::ui
