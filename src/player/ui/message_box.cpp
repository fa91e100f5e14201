/*
 * Opens message and error boxes over a window without blocking the caller, and only once that
 * window is shown and drawn. Show builds a closure that opens a window-modal box, deleted on
 * close, over the parent. If the parent's top-level window is not yet on the screen, whenOnScreen
 * hands the closure to a TAfterShow. TAfterShow is parented to the window and watches the window's
 * Show and its native handle's Expose. It runs the closure once, on a later turn of the event
 * loop, then deletes itself.
 */
#include "player/ui/message_box.h"

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace varlo::player::ui {

namespace {

// Visible alone is not enough: the native window must also be exposed.
bool IsOnScreen(QWidget* window) {
  return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// Waits for the window to be shown and drawn, then runs what waits. Dies
// with the window.
class TAfterShow : public QObject {
 public:
  TAfterShow(QWidget* window, std::function<void()> open)
      : QObject(window), window_(window), open_(std::move(open)) {
    window_->installEventFilter(this);
    // A window that is already visible sends no further Show, so watching starts now.
    if (window_->isVisible()) Watch();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show)
      Watch();
    else if (watched != window_ && event->type() == QEvent::Expose &&
             static_cast<QWindow*>(watched)->isExposed())
      Open();
    return false;
  }

 private:
  void Watch() {
    QWindow* handle = window_->windowHandle();
    // Without a native handle there is no Expose to wait for, so the box opens at once.
    if (!handle || handle->isExposed()) return Open();
    handle->installEventFilter(this);
    // A window manager that never says the window is drawn does not hold the box back for long.
    QTimer::singleShot(1500, this, [this] { Open(); });
  }

  void Open() {
    // The expose and the timer can both arrive; opened_ lets only the first one run open_.
    if (opened_) return;
    opened_ = true;
    QTimer::singleShot(0, this, [this] {
      open_();
      deleteLater();
    });
  }

  QWidget* window_;
  std::function<void()> open_;
  bool opened_ = false;
};

void Show(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
  QPointer<QWidget> owner = parent;
  // If the parent is destroyed before the box opens, owner becomes null and nothing opens; a box
  // made without a parent always opens.
  auto open = [icon, owner, text, orphan = parent == nullptr] {
    if (!orphan && !owner) return;
    auto* box = new QMessageBox(icon, QStringLiteral("VarloPlayer"), text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
  if (parent && !IsOnScreen(parent->window())) {
    whenOnScreen(parent->window(), std::move(open));
    return;
  }
  open();
}

}  // namespace

void whenOnScreen(QWidget* window, std::function<void()> open) {
  if (IsOnScreen(window)) {
    open();
    return;
  }
  new TAfterShow(window, std::move(open));
}

void showMessage(QWidget* parent, const QString& text) { Show(QMessageBox::NoIcon, parent, text); }

void showError(QWidget* parent, const QString& text) { Show(QMessageBox::Critical, parent, text); }

}  // namespace varlo::player::ui
