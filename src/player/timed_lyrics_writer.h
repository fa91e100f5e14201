// Timed lyrics into a tag, for "Save lyrics into the file" and varlo-tag's
// import: the synchronised lyrics frame and a plain copy for every player
// that reads only the plain lyrics frame.
#pragma once

#include <string>
#include <vector>

#include "player/lrc_lyrics.h"

namespace varlo::tags {
class TID3Controller;
class TID3ContentFrame;
class TID3SyncedLyricsFrame;
}  // namespace varlo::tags

namespace varlo::player {

// The SYLT frame of content type lyrics (made when missing, language "eng"
// when it has none) gets the lines with times in milliseconds, each line after
// the first starting with a line feed as the frame's convention has it; the
// first USLT frame gets the same lines as plain text. The caller commits.
// Returns the SYLT frame.
tags::TID3SyncedLyricsFrame* PutTimedLyrics(tags::TID3Controller& tag,
                                            const std::vector<TTimedLine>& lines);

// The first USLT frame (made when missing, language "eng" when it has none)
// gets the text. The caller commits. Returns the frame.
tags::TID3ContentFrame* PutPlainLyrics(tags::TID3Controller& tag, const std::u16string& text);

}  // namespace varlo::player
