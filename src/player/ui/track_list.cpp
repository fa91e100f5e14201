// The track list in Edit1's drop-down, and loading one track.
#include <QComboBox>
#include <QFileInfo>
#include <exception>

#include "player/ui/message_box.h"
#include "player/ui/player_window.h"
#include "tags/picture_stripping.h"

namespace varlo::player::ui {

namespace {

bool isMp3Name(const QString& fileName) {
  return fileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
}

}  // namespace

int TfrmMP3Player::AddToList(const QString& fileName) {
  for (int i = 0; i < Edit1->count(); ++i)
    if (Edit1->itemText(i).compare(fileName, Qt::CaseInsensitive) == 0) return i;
  // Adding the first item would make it current and replace the edit text.
  const QString text = Edit1->currentText();
  const QSignalBlocker block(Edit1);
  Edit1->addItem(fileName);
  if (Edit1->currentText() != text) Edit1->setEditText(text);
  return Edit1->count() - 1;
}

void TfrmMP3Player::LoadFile(const QString& fileName) {
  // isFile follows links and turns down folders named like tracks.
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
  if (!isMp3Name(fileName)) return;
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

  if (Catalogue().IsPropertyChecked(kDeleteImagesFrames)) {
    // A failure here is reported by the application; the track is not opened.
    if (tags::StripPictureFrames(*id3v2_, fileName.toStdString())) id3v2_->SetActive(false);
  }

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

void TfrmMP3Player::Edit1Select() {
  const int index = Edit1->currentIndex();
  if (index >= 0) Edit1->setEditText(Edit1->itemText(index));
  LoadFile(Edit1->currentText());
}

void TfrmMP3Player::Image3Click() {
  const QString fileName = Edit1->currentText();
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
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
