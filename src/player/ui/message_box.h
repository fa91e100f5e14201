// The window's modal message box ("Can not play file!") and the error box,
// each behind a hook so that tests can take the text without a modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace varlo::player::ui {

using TShowMessage = std::function<void(QWidget* parent, const QString& text)>;

// Shows text modally, or hands it to the hook when one is set.
void ShowMessage(QWidget* parent, const QString& text);
// Sets the hook and returns the previous one; an empty hook restores the box.
TShowMessage SetShowMessageHook(TShowMessage hook);

// The application's error box, for errors the window reports itself rather
// than letting them leave a handler; the same look as for those that do.
void ShowError(QWidget* parent, const QString& text);
TShowMessage SetShowErrorHook(TShowMessage hook);

}  // namespace varlo::player::ui
