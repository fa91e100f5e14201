// The one question before the player first strips pictures from a file.
// It does not hold the window: the track plays while it is open, and the
// answer comes back through a callback. Tests answer it themselves.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace varlo::player::ui {

// keep: "Keep stripping"; false: "Leave my files alone".
using StripAnswer = std::function<void(bool keep)>;
using StripQuestionPresenter =
    std::function<void(QWidget* parent, const QString& text, StripAnswer answer)>;

// Asks without a modal loop, or hands the question to the presenter when one is set.
void AskAboutStripping(QWidget* parent, const QString& text, StripAnswer answer);
// Sets the presenter and returns the previous one; an empty one restores the box.
StripQuestionPresenter SetStripQuestionPresenter(StripQuestionPresenter presenter);

}  // namespace varlo::player::ui
