#include "varlo_application.h"

#include <exception>

#include "player/ui/message_box.h"

namespace varlo::shell {

std::function<void(const QString&)> VarloApplication::ShowError = [](const QString& text) {
  player::ui::ShowError(QApplication::activeWindow(), text);
};

VarloApplication::VarloApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("VarloPlayer"));
}

QString VarloApplication::UnknownErrorText() {
  return QCoreApplication::translate("varlo::shell::VarloApplication", "Unknown error");
}

bool VarloApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowError(UnknownErrorText());
  }
  return false;
}

}  // namespace varlo::shell
