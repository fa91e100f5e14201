// The user's base folders by the XDG rules: each variable when it holds an
// absolute path, else its default under the home folder.
#pragma once

#include <string>

namespace varlo::platform {

// $HOME when absolute, else the password database's home; empty when neither.
std::string HomeFolder();

// Empty when the variable is unusable and no home is known.
std::string XdgDataHome();    // $XDG_DATA_HOME, default ~/.local/share
std::string XdgConfigHome();  // $XDG_CONFIG_HOME, default ~/.config
std::string XdgCacheHome();   // $XDG_CACHE_HOME, default ~/.cache
std::string XdgStateHome();   // $XDG_STATE_HOME, default ~/.local/state

// The search lists after the home folders: $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) and $XDG_CONFIG_DIRS (default /etc/xdg);
// relative entries are dropped.
std::string XdgDataDirs();
std::string XdgConfigDirs();

}  // namespace varlo::platform
