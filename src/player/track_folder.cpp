#include "player/track_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>

namespace varlo::player {

namespace {

// The name's extension in lower case when it has three or four letters, as
// every kind looked for has; empty otherwise.
std::string shortExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot < 4 || name.size() - dot > 5) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext;
}

bool isOneOf(const std::string& ext, const char* const* wanted) {
  for (; *wanted; ++wanted)
    if (ext == *wanted) return true;
  return false;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A name the listing gives without its kind, or as a link, is asked once.
bool isFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type == DT_REG) return false;
  struct stat target {};
  return ::stat((folder + "/" + entry.d_name).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

}  // namespace

const TTrackFolder& TrackFolder(const std::string& folder) {
  static const char* const kPictures[] = {"jpg", "png", "bmp", nullptr};
  static const char* const kLyrics[] = {"lrc", nullptr};
  static const char* const kArt[] = {"jpg", "jpeg", "png", nullptr};
  static std::string lastFolder;
  static timespec lastChanged{};
  static TTrackFolder last;
  static std::uint64_t listings = 0;

  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    lastFolder.clear();
    last = TTrackFolder{{}, {}, {}, ++listings};
    return last;
  }
  const bool settled = st.st_mtim.tv_sec + 2 < std::time(nullptr);
  if (settled && lastFolder == folder && sameTime(lastChanged, st.st_mtim)) return last;
  lastFolder = settled ? folder : std::string();
  lastChanged = st.st_mtim;
  last = TTrackFolder{{}, {}, {}, ++listings};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    lastFolder.clear();
    return last;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    const std::string ext = shortExtension(name);
    if (ext.empty()) continue;
    const bool picture = isOneOf(ext, kPictures);
    const bool art = isOneOf(ext, kArt);
    const bool lyrics = isOneOf(ext, kLyrics);
    // A folder by a lyrics file's name is kept: reading it says why it is not one.
    if (!picture && !art && !lyrics) continue;
    if ((picture || art) && isFolder(folder, *entry)) continue;
    if (picture) last.Pictures.push_back(name);
    if (art) last.Art.push_back(name);
    if (lyrics) last.Lyrics.push_back(name);
  }
  return last;
}

}  // namespace varlo::player
