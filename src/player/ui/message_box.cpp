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

MessagePresenter& messagePresenter() {
  static MessagePresenter h;
  return h;
}

MessagePresenter& errorPresenter() {
  static MessagePresenter h;
  return h;
}

void Exec(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
  QMessageBox box(icon, QStringLiteral("VarloPlayer"), text, QMessageBox::Ok, parent);
  box.exec();
}

bool IsOnScreen(QWidget* window) {
  return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// A box asked for while its window is not on the screen yet (during start-up,
// before the window is shown or while the window manager maps it) waits for
// the window: opened first, it would be mapped before the window, which stays
// unmapped behind it until the box is closed. Dies with the window.
class TBoxAfterShow : public QObject {
 public:
  TBoxAfterShow(QWidget* window, QMessageBox::Icon icon, QString text)
      : QObject(window), window_(window), icon_(icon), text_(std::move(text)) {
    window_->installEventFilter(this);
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
    if (!handle || handle->isExposed()) return Open();
    handle->installEventFilter(this);
    // A window manager that never says the window is drawn does not hold the box back for long.
    QTimer::singleShot(1500, this, [this] { Open(); });
  }

  void Open() {
    if (opened_) return;
    opened_ = true;
    QTimer::singleShot(0, this, [this] {
      Exec(icon_, window_, text_);
      deleteLater();
    });
  }

  QWidget* window_;
  QMessageBox::Icon icon_;
  QString text_;
  bool opened_ = false;
};

void Show(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
  if (parent && !IsOnScreen(parent->window())) {
    new TBoxAfterShow(parent->window(), icon, text);
    return;
  }
  Exec(icon, parent, text);
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
  if (messagePresenter()) {
    messagePresenter()(parent, text);
    return;
  }
  Show(QMessageBox::NoIcon, parent, text);
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
  return std::exchange(messagePresenter(), std::move(presenter));
}

void ShowError(QWidget* parent, const QString& text) {
  if (errorPresenter()) {
    errorPresenter()(parent, text);
    return;
  }
  Show(QMessageBox::Critical, parent, text);
}

MessagePresenter SetErrorPresenter(MessagePresenter presenter) {
  return std::exchange(errorPresenter(), std::move(presenter));
}

}  // namespace varlo::player::ui
