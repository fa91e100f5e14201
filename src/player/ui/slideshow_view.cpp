// The slideshow on the window: filled from the track's folder for each loaded
// track, then from the picture cache as the picture loader reports.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/user_files.h"
#include "player/track_folder.h"
#include "player/file_names.h"
#include "player/ui/player_window.h"
#include "player/ui/slideshow.h"
#include "tags/picture_frame.h"

namespace varlo::player::ui {

namespace {

// The picture files in a folder, sorted by name without regard to case; none
// when it cannot be listed. Sorted again only when the folder was read again.
const std::vector<std::string>& picturesIn(const std::string& folder) {
  static std::uint64_t sortedListing = 0;
  static std::vector<std::string> sorted;
  const TTrackFolder& entries = TrackFolder(folder);
  if (entries.Listing == sortedListing) return sorted;
  sortedListing = entries.Listing;
  sorted = entries.Pictures;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return FileNameText(a).compare(FileNameText(b), Qt::CaseInsensitive) < 0;
  });
  return sorted;
}

}  // namespace

void PlayerWindow::fillSlideshow() {
  Slideshow* show = slideshow_;
  show->beginUpdate();
  show->clear();
  const QFileInfo track(shownFile_);
  // The cover the track carries comes first; the tag was read for the details.
  if (id3v2_ && id3v2_->Active()) {
    const tags::TID3PictureFrame* cover =
        tags::TID3PictureFrame::Find(id3v2_.get(), tags::ptCoverFront);
    if (cover && !cover->IsLink() && cover->DataSize() > 0)
      show->addTagCover(track.absoluteFilePath());
  }
  // A folder that cannot be listed gives no entries.
  const std::string folder = FileNameBytes(track.absolutePath());
  for (const std::string& name : picturesIn(folder))
    show->addItem(FileNameText(folder + "/" + name));

  if (isDisplayWikiImages_) {
    isDownLoadingImages_ = false;
    endIndex_ = -1;
    const QString cache = pictureCacheFolder();
    platform::CreateUserFolders(QFile::encodeName(cache).toStdString());
    startPictureLoader(QString::fromStdU16String(artist()), cache);
  }

  show->setRotation(false);
  show->setRotationInterval(10000);
  show->setFadeFactor(10);
  show->setThumbnails(false);
  show->setLoadEffect(true);
  show->setDescriptionOpacity(50);
  show->setRotation(true);
  show->endUpdate();
}

void PlayerWindow::addSlideshowPictures(const QStringList& paths) {
  slideshow_->beginUpdate();
  for (const QString& path : paths) slideshow_->addItem(path);
  slideshow_->endUpdate();
}

void PlayerWindow::stopSlideshowRotation() { slideshow_->setRotation(false); }

}  // namespace varlo::player::ui
