// The application object: one place that shows any error escaping an event
// handler, in the application's standard error box.
#pragma once

#include <QApplication>
#include <functional>

namespace varlo::shell {

class VarloApplication : public QApplication {
 public:
  VarloApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the error; tests replace it to see what would have been shown.
  static std::function<void(const QString&)> showError;
  // What is shown of an error that says nothing of itself.
  static QString unknownErrorText();
};

}  // namespace varlo::shell
