// The texts the window shows for the current track: the names and values of
// the checked catalogue rows, the scroll text with the lyrics, and the
// per-track Artist and Lyrics.
#pragma once

#include <functional>
#include <string>

#include "player/catalogue_table.h"
#include "tags/date_time.h"
#include "tags/tag_facade.h"
#include "tags/text_codec.h"

namespace varlo::player {

using tags::IsHebrewText;

// Lines as a memo counts them: split at line breaks, a final empty line after
// a trailing break not counted.
int LineCount(const std::u16string& text);

// Short date, and a space and the long time unless the time is midnight, in
// the user's locale.
std::u16string DateTimeText(tags::TDateTime value);

// The value text of one catalogue row for the open tag and the track's full
// file name, trimmed of spaces and control characters at both ends.
std::u16string PropertyValueText(const TCatalogueRow& row, tags::TID3v2& tag,
                                 const std::u16string& fileName);

struct TComposedDetails {
  std::u16string Scroll;      // what the scroller shows
  std::u16string Names;       // the details panel's names label ("" unless static)
  std::u16string Values;      // the details panel's values label ("" unless static)
  std::u16string NamesLines;  // the names text, for the panel's height
  bool Hebrew = false;        // Hebrew names were used
  bool ScrollRightToLeft = false;
};

class TTrackDetails {
 public:
  // Re-reads the tag of the file: Artist from the band text, Lyrics from the
  // unsynchronised lyrics (description, CR LF, text). False, with nothing
  // changed, when no such file exists.
  bool ReadTrack(tags::TID3v2& tag, const std::u16string& fileName);

  // The texts from the open tag and the checked rows in table order. With
  // staticProperties the details go to the panel and only the lyrics scroll.
  // The table's current row is the same afterwards.
  TComposedDetails ComposeDetails(TCatalogueTable& table, tags::TID3v2& tag,
                                  bool staticProperties) const;

  const std::u16string& Artist() const { return FArtist; }
  const std::u16string& Lyrics() const { return FLyrics; }
  const std::u16string& FileName() const { return FFileName; }

 private:
  std::u16string FArtist;
  std::u16string FLyrics;
  std::u16string FFileName;
};

}  // namespace varlo::player
