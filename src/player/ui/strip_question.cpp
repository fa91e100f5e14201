#include "player/ui/strip_question.h"

#include <QMessageBox>
#include <QPushButton>

namespace varlo::player::ui {

namespace {

StripQuestionPresenter& presenter() {
  static StripQuestionPresenter p;
  return p;
}

}  // namespace

void AskAboutStripping(QWidget* parent, const QString& text, StripAnswer answer) {
  if (presenter()) {
    presenter()(parent, text, std::move(answer));
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("VarloPlayer"), text,
                              QMessageBox::NoButton, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* keep = box->addButton(QStringLiteral("Keep stripping"), QMessageBox::AcceptRole);
  QPushButton* leave =
      box->addButton(QStringLiteral("Leave my files alone"), QMessageBox::RejectRole);
  box->setDefaultButton(leave);
  box->setEscapeButton(leave);
  // Only a button is an answer (Escape presses "Leave my files alone"); a box
  // closed with the window asks again at the next start, nothing stripped meanwhile.
  QObject::connect(keep, &QPushButton::clicked, box, [answer] { answer(true); });
  QObject::connect(leave, &QPushButton::clicked, box, [answer] { answer(false); });
  box->open();
}

StripQuestionPresenter SetStripQuestionPresenter(StripQuestionPresenter p) {
  std::swap(presenter(), p);
  return p;
}

}  // namespace varlo::player::ui
