// Removal of the attached pictures and the ID3v1 tag of an MP3 file, as the
// player does before it plays a file when asked to.
#pragma once

#include <string>

#include "controller.h"

namespace varlo::tags {

// Opens the tag of fileName on the given controller. When it holds picture
// frames, they and the empty frames leave the tag, and the file is rewritten
// with the remaining frames as its only tag and without its ID3v1 tag; the
// result is true. A tag without pictures leaves the file untouched and the
// controller active (false). The rewrite replaces the file in one step: a
// failure raises EID3Error and leaves the file as it was.
bool StripPictureFrames(TID3Controller& tag, const std::string& fileName);

// Opens the tag of fileName on the given controller (left active) and
// answers whether it holds a picture frame: whether StripPictureFrames would
// change the file. Raises EID3Error when the tag cannot be read.
bool HoldsPictureFrames(TID3Controller& tag, const std::string& fileName);

}  // namespace varlo::tags
