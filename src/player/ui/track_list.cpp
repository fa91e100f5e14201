// The track list in trackListBox_'s drop-down, and loading one track.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "player/ui/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"
#include "tags/picture_stripping.h"

namespace varlo::player::ui {

namespace {

bool isMp3Name(const QString& fileName) {
  return fileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
}

// Why something that exists cannot be played as a track; nothing is opened, so
// a FIFO cannot block the window.
QString notAFileReason(const std::filesystem::file_status& info) {
  return std::filesystem::is_directory(info) ? QStringLiteral("Is a directory")
                                             : QStringLiteral("Not a regular file");
}

}  // namespace

void PlayerWindow::rebuildListIndex() {
  listIndex_.clear();
  listIndex_.reserve(trackListBox_->count());
  // The first of equal entries is the one found, as a scan from the top finds it.
  for (int i = 0; i < trackListBox_->count(); ++i)
    listIndex_.try_emplace(trackListBox_->itemText(i).toCaseFolded(), i);
  listIndexed_ = trackListBox_->count();
}

int PlayerWindow::AddToList(const QString& fileName) {
  // Entries arrive only here; a list changed behind the index (cleared at
  // start-up) is indexed afresh.
  if (listIndexed_ != trackListBox_->count()) rebuildListIndex();
  const QString key = fileName.toCaseFolded();
  if (const auto found = listIndex_.find(key); found != listIndex_.end()) return found->second;
  // Adding the first item would make it current and replace the edit text.
  const QString text = trackListBox_->currentText();
  const QSignalBlocker block(trackListBox_);
  trackListBox_->addItem(fileName);
  if (trackListBox_->currentText() != text) trackListBox_->setEditText(text);
  const int index = trackListBox_->count() - 1;
  listIndex_.emplace(key, index);
  listIndexed_ = trackListBox_->count();
  return index;
}

void PlayerWindow::LoadFile(const QString& fileName) {
  // exists and isFile follow links; a dangling link is a missing file.
  const std::filesystem::file_status info = FileNameStatus(fileName);
  if (fileName.isEmpty() || !std::filesystem::exists(info)) return;
  if (!isMp3Name(fileName)) return;
  if (!std::filesystem::is_regular_file(info)) {
    ShowMessage(this, QStringLiteral("Can not play file!\n") + ShownFileName(fileName) +
                          QStringLiteral(": ") + notAFileReason(info));
    return;
  }
  if (trackListBox_->currentText() != fileName) trackListBox_->setEditText(fileName);
  const int index = AddToList(fileName);
  // The entry shown is also the one selected, so that the combo box itself
  // never finds a "new" match in the edit text and reports it as a choice.
  if (trackListBox_->currentIndex() != index) {
    const QSignalBlocker block(trackListBox_);
    trackListBox_->setCurrentIndex(index);
    if (trackListBox_->currentText() != fileName) trackListBox_->setEditText(fileName);
  }
  isPlaying_ = false;

  if (Catalogue().IsPropertyChecked(kDeleteImagesFrames) && MayStripPictures())
    StripPictures(fileName);

  try {
    mediaPlayer_->SetFileName(fileName);
    mediaPlayer_->Open();
  } catch (const std::exception& e) {
    // The device's reason follows, so that the user can do something about it.
    ShowMessage(this, QStringLiteral("Can not play file!\n") + QString::fromUtf8(e.what()));
    return;
  }
  isFileExists_ = true;
  onVolumeChanged();
  onSpeedChanged();
  mediaPlayer_->Play();
  isPlaying_ = true;
  setWindowTitle(QStringLiteral("VarloPlayer - ") + ShownFileName(QFileInfo(fileName).fileName()));
  RefreshTrackDetails(true);

  const QString caption = credits_->Caption();
  FillSlideshow();
  credits_->SetCaption(caption);

  Catalogue().ReadOptions();
  isScroll_ = Catalogue().IsScroll();
  isDisplayWikiImages_ = Catalogue().IsDisplayWikiImages();

  // With scrolling on, the text rises from just above the transport.
  const int top =
      isScroll_ ? frameGeometry().height() - positionBar_->height() - mediaPlayer_->height() : 0;
  credits_->SetTop(top);
  slideshowCredits_->SetTop(top);
  onResize();
}

void PlayerWindow::StripPictures(const QString& fileName) {
  try {
    if (tags::StripPictureFrames(*id3v2_, FileNameBytes(fileName))) id3v2_->SetActive(false);
  } catch (const std::exception& e) {
    // A file that cannot be rewritten (a read-only folder or disc, another
    // user's file) is left as it was and still plays; the reason is told
    // once per file, not at every replay.
    try {
      id3v2_->SetActive(false);
    } catch (const std::exception&) {
    }
    if (!stripFailures_.insert(fileName.toCaseFolded()).second) return;
    // Told once the track plays (and, at start-up, once the window is up).
    const QString text =
        QStringLiteral(
            "The pictures could not be removed from \"%1\"; it plays "
            "unchanged.\n\n%2")
            .arg(ShownFileName(QFileInfo(fileName).fileName()), QString::fromUtf8(e.what()));
    QTimer::singleShot(0, this, [this, text] { ShowError(this, text); });
  }
}

void PlayerWindow::onTrackChosen() {
  const int index = trackListBox_->currentIndex();
  if (index >= 0) trackListBox_->setEditText(trackListBox_->itemText(index));
  LoadFile(trackListBox_->currentText());
}

void PlayerWindow::onOpenClicked() {
  const QString fileName = trackListBox_->currentText();
  // With no file named (an empty edit, or the caption shown at start) the
  // button offers the Open dialog.
  if (fileName.trimmed().isEmpty() ||
      (fileName == QStringLiteral("VarloPlayer") &&
       !std::filesystem::is_regular_file(FileNameStatus(fileName)))) {
    OpenFilesDialog();
    return;
  }
  // A folder or a FIFO gets LoadFile's own message.
  if (fileName.isEmpty() || !std::filesystem::exists(FileNameStatus(fileName))) {
    ShowMessage(this, QStringLiteral("File does not exist!"));
    return;
  }
  LoadFile(fileName);
}

void PlayerWindow::onFilesDropped(const QStringList& dropped) {
  const QStringList files = ExpandPlaylists(dropped);
  int first = -1;
  for (const QString& name : files) {
    if (!isMp3Name(name)) continue;
    const int index = AddToList(name);
    if (first == -1) first = index;
  }
  fileIndex_ = first > -1 ? first - 1 : -1;
  DoNext();
}

}  // namespace varlo::player::ui
