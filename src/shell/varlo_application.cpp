/*
 * Puts every event delivery inside a try block, so an exception escaping any handler goes to the
 * replaceable showError hook instead of ending the program.
 */
#include "varlo_application.h"

#include <exception>

#include "player/ui/message_box.h"

namespace varlo::shell {

std::function<void(const QString&)> VarloApplication::showError = [](const QString& text) {
  player::ui::showError(QApplication::activeWindow(), text);
};

VarloApplication::VarloApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("VarloPlayer"));
}

QString VarloApplication::unknownErrorText() {
  return QCoreApplication::translate("varlo::shell::VarloApplication", "Unknown error");
}

bool VarloApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  } catch (...) {
    showError(unknownErrorText());
  }
  // After an error the event counts as unhandled, and the exception goes no further than here.
  return false;
}

}  // namespace varlo::shell
