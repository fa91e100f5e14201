// The window's message box ("Can not play file!") and the error box. Neither
// holds the caller: each opens over its window, which it keeps from input
// until it is answered, and returns at once, so that a D-Bus call, a
// hand-off or a signal is never left waiting on the user.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace varlo::player::ui {

void showMessage(QWidget* parent, const QString& text);
// The application's error box, for errors the window reports itself rather
// than letting them leave a handler; the same look as for those that do.
void showError(QWidget* parent, const QString& text);

// Runs open once window is on the screen, at once when it is already: a box
// opened before its window is mapped would be mapped first and stand at the
// screen's corner, with the window held back behind it.
void whenOnScreen(QWidget* window, std::function<void()> open);

}  // namespace varlo::player::ui
