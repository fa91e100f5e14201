#include "player/ui/message_box.h"

#include <QMessageBox>
#include <utility>

namespace varlo::player::ui {

namespace {

TShowMessage& hook() {
  static TShowMessage h;
  return h;
}

TShowMessage& errorHook() {
  static TShowMessage h;
  return h;
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
  if (hook()) {
    hook()(parent, text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VarloPlayer"), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

TShowMessage SetShowMessageHook(TShowMessage newHook) {
  return std::exchange(hook(), std::move(newHook));
}

void ShowError(QWidget* parent, const QString& text) {
  if (errorHook()) {
    errorHook()(parent, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("VarloPlayer"), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

TShowMessage SetShowErrorHook(TShowMessage newHook) {
  return std::exchange(errorHook(), std::move(newHook));
}

}  // namespace varlo::player::ui
