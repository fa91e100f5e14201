// Where the player keeps what it writes: the catalogue and the settings in
// $XDG_CONFIG_HOME/VarloPlayer, the picture cache in
// $XDG_CACHE_HOME/VarloPlayer/Data, the track list kept across starts in
// $XDG_STATE_HOME/VarloPlayer. A program folder that already holds the
// settings or the catalogue keeps all of them beside the program (portable).
#pragma once

#include <string>

namespace varlo::platform {

inline constexpr char kAppFolderName[] = "VarloPlayer";
inline constexpr char kCatalogueFileName[] = "VarloPlayer.dat";
inline constexpr char kSettingsFileName[] = "VarloPlayer.ini";
inline constexpr char kPictureCacheName[] = "Data";

struct TAppFolders {
  std::string Config;        // the catalogue and the settings
  std::string PictureCache;  // the downloaded band pictures
  std::string State;         // the track list kept across starts
  bool Portable = false;
};

// The folders for a program in exeFolder. Does not create anything.
TAppFolders AppFolders(const std::string& exeFolder);

// Creates the configuration folder (0700 when new); the picture cache is
// made when the first pictures are fetched. False when it cannot be made.
bool CreateConfigFolder(const TAppFolders& folders);
// The same for the state folder.
bool CreateStateFolder(const TAppFolders& folders);

}  // namespace varlo::platform
