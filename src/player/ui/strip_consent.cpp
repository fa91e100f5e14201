// Stripping rewrites the user's files, so the player asks once before it
// first does, and takes the answer as the catalogue's tick. The question does
// not hold the window: the track plays meanwhile, unstripped.
#include <QMessageBox>
#include <QPushButton>

#include "player/settings_paths.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

constexpr char16_t kStrippingAskedKey[] = u"StrippingAsked";

}  // namespace

bool PlayerWindow::mayStripPictures() {
  bool asked = false;
  if (settingsStorage_->TryReadBoolean(WindowSettingPath(kStrippingAskedKey), asked) == rsRead && asked) return true;
  if (stripQuestion_ || stripQuestionWaiting_) return false;
  stripQuestionWaiting_ = true;
  whenOnScreen(this, [this] { askAboutStripping(); });
  return false;
}

void PlayerWindow::askAboutStripping() {
  // A window closed meanwhile asks again next start.
  if (!stripQuestionWaiting_ || !isVisible()) return;
  stripQuestionWaiting_ = false;
  auto* box = new QMessageBox(
      QMessageBox::Question, QStringLiteral("VarloPlayer"),
      tr("VarloPlayer is set to remove the pictures attached to each MP3 file and its "
         "old ID3v1 tag before playing it. This rewrites your music files, and "
         "the pictures cannot be brought back.\n\nNo file has been changed yet. "
         "You can change this later with \"DeleteImagesFrames\" in the tools."),
      QMessageBox::NoButton, this);
  box->setObjectName(QStringLiteral("stripQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Not modal, so the window can still be closed; as the window's dialog it
  // opens centred over it and the desktop keeps it above it.
  box->setWindowModality(Qt::NonModal);
  QPushButton* keep = box->addButton(tr("Keep stripping"), QMessageBox::AcceptRole);
  QPushButton* leave = box->addButton(tr("Leave my files alone"), QMessageBox::RejectRole);
  box->setDefaultButton(leave);
  box->setEscapeButton(leave);
  // Only a button is an answer (Escape presses "Leave my files alone"); a box
  // closed with the window asks again at the next start, nothing stripped meanwhile.
  auto answer = [this](bool keepStripping) {
    settingsStorage_->WriteBoolean(WindowSettingPath(kStrippingAskedKey), true);
    const int row = catalogue_.Table().FindByName(kDeleteImagesFrames);
    if (row >= 0)
      catalogueModel_->setData(catalogueModel_->index(row, ccChecked),
                               keepStripping ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  };
  connect(keep, &QPushButton::clicked, this, [answer] { answer(true); });
  connect(leave, &QPushButton::clicked, this, [answer] { answer(false); });
  stripQuestion_ = box;
  box->show();
  box->raise();
  box->activateWindow();
}

void PlayerWindow::dropStripQuestion() {
  stripQuestionWaiting_ = false;
  if (!stripQuestion_) return;
  // Closing is no answer: nothing is stored, and nothing was stripped.
  stripQuestion_->disconnect(this);
  for (QAbstractButton* b : stripQuestion_->buttons()) b->disconnect(this);
  stripQuestion_->close();
}

}  // namespace varlo::player::ui
