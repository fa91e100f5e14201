// The slideshow on the window: filled from the track's folder for each loaded
// track, then from the picture cache as the picture loader reports.
#include <dirent.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/user_files.h"
#include "player/ui/file_names.h"
#include "player/ui/player_window.h"
#include "player/ui/slideshow.h"
#include "tags/picture_frame.h"

namespace varlo::player::ui {

namespace {

bool hasPictureExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext == "JPG" || ext == "PNG" || ext == "BMP";
}

// The pictures of one folder as its last listing found them. Loading the next
// track of the same folder asks only for the folder's change time, so a folder
// of thousands of tracks is not read again at every track.
struct FolderPictures {
  std::string folder;
  timespec changed{};
  std::vector<std::string> names;
};

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The picture files in a folder, sorted by name without regard to case; none
// when it cannot be listed. One directory read, and a stat only for an entry
// whose kind the listing does not give.
const std::vector<std::string>& picturesIn(const std::string& folder) {
  static FolderPictures last;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    last = FolderPictures{};
    return last.names;
  }
  // A folder changed in the last moments may change again within the clock's
  // step, where its time would not show it: such a folder is read each time.
  const bool settled = st.st_mtim.tv_sec + 2 < std::time(nullptr);
  if (settled && last.folder == folder && sameTime(last.changed, st.st_mtim)) return last.names;
  last = FolderPictures{folder, st.st_mtim, {}};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return last.names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!hasPictureExtension(name)) continue;
    if (entry->d_type == DT_DIR) continue;
    if (entry->d_type != DT_REG) {
      struct stat target {};
      if (::stat((folder + "/" + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode)) continue;
    }
    last.names.push_back(name);
  }
  std::sort(last.names.begin(), last.names.end(), [](const std::string& a, const std::string& b) {
    return FileNameText(a).compare(FileNameText(b), Qt::CaseInsensitive) < 0;
  });
  if (!settled) last.folder.clear();
  return last.names;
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
  const std::string folder = FileNameBytes(track.absolutePath());
  for (const std::string& name : picturesIn(folder))
    show->AddItem(FileNameText(folder + "/" + name));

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
