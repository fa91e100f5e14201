// The track list in Edit1's drop-down, and loading one track.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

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
QString notAFileReason(const QFileInfo& info) {
  return info.isDir() ? QStringLiteral("Is a directory") : QStringLiteral("Not a regular file");
}

}  // namespace

void TfrmMP3Player::rebuildListIndex() {
  listIndex_.clear();
  listIndex_.reserve(Edit1->count());
  // The first of equal entries is the one found, as a scan from the top finds it.
  for (int i = 0; i < Edit1->count(); ++i) listIndex_.try_emplace(Edit1->itemText(i).toCaseFolded(), i);
  listIndexed_ = Edit1->count();
}

int TfrmMP3Player::AddToList(const QString& fileName) {
  // Entries arrive only here; a list changed behind the index (cleared at
  // start-up) is indexed afresh.
  if (listIndexed_ != Edit1->count()) rebuildListIndex();
  const QString key = fileName.toCaseFolded();
  if (const auto found = listIndex_.find(key); found != listIndex_.end()) return found->second;
  // Adding the first item would make it current and replace the edit text.
  const QString text = Edit1->currentText();
  const QSignalBlocker block(Edit1);
  Edit1->addItem(fileName);
  if (Edit1->currentText() != text) Edit1->setEditText(text);
  const int index = Edit1->count() - 1;
  listIndex_.emplace(key, index);
  listIndexed_ = Edit1->count();
  return index;
}

void TfrmMP3Player::LoadFile(const QString& fileName) {
  // exists and isFile follow links; a dangling link is a missing file.
  const QFileInfo info(fileName);
  if (fileName.isEmpty() || !info.exists()) return;
  if (!isMp3Name(fileName)) return;
  if (!info.isFile()) {
    ShowMessage(this, QStringLiteral("Can not play file!\n") + fileName + QStringLiteral(": ") +
                          notAFileReason(info));
    return;
  }
  if (Edit1->currentText() != fileName) Edit1->setEditText(fileName);
  const int index = AddToList(fileName);
  // The entry shown is also the one selected, so that the combo box itself
  // never finds a "new" match in the edit text and reports it as a choice.
  if (Edit1->currentIndex() != index) {
    const QSignalBlocker block(Edit1);
    Edit1->setCurrentIndex(index);
    if (Edit1->currentText() != fileName) Edit1->setEditText(fileName);
  }
  IsPlaying = false;

  if (Catalogue().IsPropertyChecked(kDeleteImagesFrames)) StripPictures(fileName);

  try {
    MediaPlayer1->SetFileName(fileName);
    MediaPlayer1->Open();
  } catch (const std::exception& e) {
    // The device's reason follows, so that the user can do something about it.
    ShowMessage(this, QStringLiteral("Can not play file!\n") + QString::fromUtf8(e.what()));
    return;
  }
  IsFileExists = true;
  TrackBar4Change();
  TrackBar1Change();
  MediaPlayer1->Play();
  IsPlaying = true;
  setWindowTitle(QStringLiteral("VarloPlayer - ") + QFileInfo(fileName).fileName());
  RefreshTrackDetails(true);

  const QString caption = Label1->Caption();
  FillSlideshow();
  Label1->SetCaption(caption);

  Catalogue().ReadOptions();
  IsScroll = Catalogue().IsScroll();
  IsDisplayWikiImages = Catalogue().IsDisplayWikiImages();

  // With scrolling on, the text rises from just above the transport.
  const int top =
      IsScroll ? frameGeometry().height() - TrackBar2->height() - MediaPlayer1->height() : 0;
  Label1->SetTop(top);
  Label2->SetTop(top);
  FormResize();
}

void TfrmMP3Player::StripPictures(const QString& fileName) {
  try {
    if (tags::StripPictureFrames(*id3v2_, QFile::encodeName(fileName).toStdString()))
      id3v2_->SetActive(false);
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
    const QString text = QStringLiteral("The pictures could not be removed from \"%1\"; it plays "
                                   "unchanged.\n\n%2")
                        .arg(QFileInfo(fileName).fileName(), QString::fromUtf8(e.what()));
    QTimer::singleShot(0, this, [this, text] { ShowError(this, text); });
  }
}

void TfrmMP3Player::Edit1Select() {
  const int index = Edit1->currentIndex();
  if (index >= 0) Edit1->setEditText(Edit1->itemText(index));
  LoadFile(Edit1->currentText());
}

void TfrmMP3Player::Image3Click() {
  const QString fileName = Edit1->currentText();
  // With no file named (an empty edit, or the caption shown at start) the
  // button offers the Open dialog.
  if (fileName.trimmed().isEmpty() ||
      (fileName == QStringLiteral("VarloPlayer") && !QFileInfo(fileName).isFile())) {
    OpenFilesDialog();
    return;
  }
  // A folder or a FIFO gets LoadFile's own message.
  if (fileName.isEmpty() || !QFileInfo::exists(fileName)) {
    ShowMessage(this, QStringLiteral("File does not exist!"));
    return;
  }
  LoadFile(fileName);
}

void TfrmMP3Player::WMDropFiles(const QStringList& files) {
  int first = -1;
  for (const QString& name : files) {
    if (!isMp3Name(name)) continue;
    const int index = AddToList(name);
    if (first == -1) first = index;
  }
  FileIndex = first > -1 ? first - 1 : -1;
  DoNext();
}

}  // namespace varlo::player::ui
