// file:// addresses of local files, as playlists and the desktop write them.
#pragma once

#include <string>

namespace varlo::player {

// "file:///a%20b.mp3" and "file://localhost/a%20b.mp3" give "/a b.mp3": the
// escapes are decoded to bytes, whatever they are. False for another scheme,
// another host, a broken escape or a path that is not absolute.
bool FileUriToPath(const std::string& uri, std::string& path);

// The address of an absolute path: every byte but letters, digits, "/" and
// "-._~" escaped, so any name survives the way there and back.
std::string PathToFileUri(const std::string& path);

// True when text (at least "x:") starts with a scheme such as "http:".
bool HasUriScheme(const std::string& text);

}  // namespace varlo::player
