// The slideshow on the window: filled from the track's folder for each loaded
// track, then from the picture cache as the picture loader reports.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/user_files.h"
#include "player/ui/player_window.h"
#include "player/ui/slideshow.h"
#include "tags/picture_frame.h"

namespace varlo::player::ui {

namespace {

bool isSlideshowPicture(const QFileInfo& entry) {
  const QString ext = entry.suffix().toUpper();
  return ext == QLatin1String("JPG") || ext == QLatin1String("PNG") || ext == QLatin1String("BMP");
}

}  // namespace

void PlayerWindow::FillSlideshow() {
  Slideshow* show = slideshow_;
  show->BeginUpdate();
  show->Clear();
  const QFileInfo track(trackListBox_->currentText());
  // The cover the track carries comes first; the tag was read for the details.
  if (id3v2_ && id3v2_->Active()) {
    const tags::TID3PictureFrame* cover =
        tags::TID3PictureFrame::Find(id3v2_.get(), tags::ptCoverFront);
    if (cover && !cover->IsLink() && cover->DataSize() > 0)
      show->AddTagCover(track.absoluteFilePath());
  }
  // A folder that cannot be listed gives no entries.
  const QFileInfoList entries =
      QDir(track.absolutePath())
          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) continue;
    if (isSlideshowPicture(entry)) show->AddItem(entry.absoluteFilePath());
  }

  if (isDisplayWikiImages_) {
    isDownLoadingImages_ = false;
    endIndex_ = -1;
    const QString cache = PictureCacheFolder();
    platform::CreateUserFolders(QFile::encodeName(cache).toStdString());
    if (StartPictureLoader) StartPictureLoader(QString::fromStdU16String(Artist()), cache);
  }

  show->SetRotation(false);
  show->SetRotationInterval(10000);
  show->SetFadeFactor(10);
  show->SetThumbnails(false);
  show->SetLoadEffect(true);
  show->SetDescriptionOpacity(50);
  show->SetRotation(true);
  show->EndUpdate();
}

void PlayerWindow::AddSlideshowPictures(const QStringList& paths) {
  slideshow_->BeginUpdate();
  for (const QString& path : paths) slideshow_->AddItem(path);
  slideshow_->EndUpdate();
}

void PlayerWindow::StopSlideshowRotation() { slideshow_->SetRotation(false); }

}  // namespace varlo::player::ui
