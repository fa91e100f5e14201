// The window's modal message box ("Can not play file!") and the error box.
// Each can be handed to a presenter instead, which takes the text without a
// modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace varlo::player::ui {

using MessagePresenter = std::function<void(QWidget* parent, const QString& text)>;

// Shows text modally, or hands it to the presenter when one is set.
void ShowMessage(QWidget* parent, const QString& text);
// Sets the presenter and returns the previous one; an empty one restores the box.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

// The application's error box, for errors the window reports itself rather
// than letting them leave a handler; the same look as for those that do.
void ShowError(QWidget* parent, const QString& text);
MessagePresenter SetErrorPresenter(MessagePresenter presenter);

}  // namespace varlo::player::ui
