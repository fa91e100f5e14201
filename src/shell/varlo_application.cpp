#include "varlo_application.h"

#include "player/ui/message_box.h"
#include <exception>

namespace varlo::shell {

std::function<void(const QString&)> TVarloApplication::ShowError = [](const QString& text) {
  player::ui::ShowError(QApplication::activeWindow(), text);
};

TVarloApplication::TVarloApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("VarloPlayer"));
}

bool TVarloApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
  return false;
}

}  // namespace varlo::shell
