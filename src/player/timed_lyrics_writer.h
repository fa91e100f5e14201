// Timed lyrics into a tag, for "Save lyrics into the file" and varlo-tag's
// import: the synchronised lyrics frame and a plain copy for every player
// that reads only the plain lyrics frame. Lyrics frames of other languages
// or descriptions are left as they are.
#pragma once

#include <string>
#include <vector>

#include "player/lrc_lyrics.h"
#include "player/lyrics_language.h"
#include "tags/synced_lyrics_frame.h"

namespace varlo::tags {
class TID3Controller;
class TID3ContentFrame;
}  // namespace varlo::tags

namespace varlo::player {

// The SYLT frame of content type lyrics with the key's language (the same
// language in any of its codes) and description, made when missing (in
// DefaultLyricsLanguage() when the key names none), gets the lines with times
// in milliseconds. Lines start with a line feed as the frame's convention has
// it (all but the first, unless some line has word times); a line with word
// times is an entry per word, the spaces after a word in its entry, and an
// empty or blank entry where a word's end is stamped. The USLT frame of the
// same key gets the lines as plain text. The caller commits. Returns the SYLT
// frame.
tags::TID3SyncedLyricsFrame* PutTimedLyrics(tags::TID3Controller& tag,
                                            const std::vector<TTimedLine>& lines,
                                            const TLyricsFrameKey& key = {});

// The SYLT frame alone, as PutTimedLyrics writes it; the plain lyrics frames
// are left as they are.
tags::TID3SyncedLyricsFrame* PutSyncedLyrics(tags::TID3Controller& tag,
                                             const std::vector<TTimedLine>& lines,
                                             const TLyricsFrameKey& key = {});

// The USLT frame of the key (the same language in any of its codes), null
// when the tag has none.
tags::TID3ContentFrame* PlainLyricsFrame(tags::TID3Controller& tag, const TLyricsFrameKey& key);

// The SYLT entries of the lines, as PutTimedLyrics writes them.
std::vector<tags::TID3SyncedText> SyncedEntries(const std::vector<TTimedLine>& lines);

// The USLT frame of the key (made when missing, as above) gets the text. The
// caller commits. Returns the frame.
tags::TID3ContentFrame* PutPlainLyrics(tags::TID3Controller& tag, const std::u16string& text,
                                       const TLyricsFrameKey& key = {});

}  // namespace varlo::player
