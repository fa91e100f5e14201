// The window's modal message box ("Can not play file!"), behind a hook so that
// tests can take the text without a modal loop.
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

}  // namespace varlo::player::ui
