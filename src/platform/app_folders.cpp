/*
 * Decides where the player's files go. A program folder that holds the settings file or the
 * catalogue file makes the setup portable, with everything kept there. Otherwise each folder is
 * VarloPlayer under the XDG config, cache and state homes, or the program folder when that home is
 * empty. Creating folders is left to CreateUserFolders.
 */
#include "app_folders.h"

#include <sys/stat.h>

#include "platform/user_files.h"
#include "platform/xdg_folders.h"

namespace varlo::platform {

namespace {

std::string join(std::string folder, const std::string& name) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + name;
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat, so a symbolic link counts as present even when its target is gone.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

TAppFolders AppFolders(const std::string& exeFolder) {
  TAppFolders out;
  if (!exeFolder.empty() &&
      (exists(join(exeFolder, kSettingsFileName)) || exists(join(exeFolder, kCatalogueFileName)))) {
    out.Portable = true;
    out.Config = exeFolder;
    // Even portable, pictures go into a Data subfolder of the program folder.
    out.PictureCache = join(exeFolder, kPictureCacheName);
    out.State = exeFolder;
    return out;
  }
  const std::string config = XdgConfigHome();
  const std::string cache = XdgCacheHome();
  const std::string state = XdgStateHome();
  // No home at all: the program folder is the only place left.
  out.Config = config.empty() ? exeFolder : join(config, kAppFolderName);
  out.PictureCache =
      join(cache.empty() ? exeFolder : join(cache, kAppFolderName), kPictureCacheName);
  out.State = state.empty() ? exeFolder : join(state, kAppFolderName);
  return out;
}

bool CreateConfigFolder(const TAppFolders& folders) { return CreateUserFolders(folders.Config); }

bool CreateStateFolder(const TAppFolders& folders) { return CreateUserFolders(folders.State); }

}  // namespace varlo::platform
