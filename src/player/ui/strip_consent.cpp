// Stripping rewrites the user's files, so the player asks once before it
// first does, and takes the answer as the catalogue's tick.
#include "player/ui/player_window.h"
#include "player/ui/strip_question.h"

namespace varlo::player::ui {

namespace {

constexpr char16_t kStrippingAskedPath[] = u"frmMP3Player\\StrippingAsked";

}  // namespace

bool PlayerWindow::MayStripPictures() {
  bool asked = false;
  if (settingsStorage_->TryReadBoolean(kStrippingAskedPath, asked) == rsRead && asked) return true;
  if (strippingQuestionOpen_) return false;
  strippingQuestionOpen_ = true;
  AskAboutStripping(
      this,
      QStringLiteral("VarloPlayer is set to remove the pictures attached to each MP3 file and its "
                     "old ID3v1 tag before playing it. This rewrites your music files, and "
                     "the pictures cannot be brought back.\n\nNo file has been changed yet. "
                     "You can change this later with \"DeleteImagesFrames\" in the tools."),
      [this](bool keep) {
        strippingQuestionOpen_ = false;
        settingsStorage_->WriteBoolean(kStrippingAskedPath, true);
        const int row = catalogue_.Table().FindByName(kDeleteImagesFrames);
        if (row >= 0)
          catalogueModel_->setData(catalogueModel_->index(row, ccChecked),
                                   keep ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
      });
  // A question answered at once (a presenter) lets this load go by the answer.
  return !strippingQuestionOpen_ && catalogue_.IsPropertyChecked(kDeleteImagesFrames);
}

}  // namespace varlo::player::ui
