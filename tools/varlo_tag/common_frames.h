// The common frames that set and get name (--title, --artist, ...), read and
// changed through one tag.
#pragma once

#include <string>

#include "tags/controller.h"

namespace varlo::tools {

enum class TCommonField { Title, Artist, Album, Year, Track, Genre, Comment, Lyrics, Picture };

struct TCommonFieldInfo {
  TCommonField Field;
  const char* Name;  // "title": the option is "--title"
};

inline constexpr TCommonFieldInfo kCommonFields[] = {
    {TCommonField::Title, "title"},     {TCommonField::Artist, "artist"},
    {TCommonField::Album, "album"},     {TCommonField::Year, "year"},
    {TCommonField::Track, "track"},     {TCommonField::Genre, "genre"},
    {TCommonField::Comment, "comment"}, {TCommonField::Lyrics, "lyrics"},
    {TCommonField::Picture, "picture"},
};

// The text of a field (UTF-8); empty when the tag has none. For the picture:
// its MIME type and size, or empty.
std::string ReadCommonField(varlo::tags::TID3Controller& tag, TCommonField field);

// Sets a text field; an empty value removes its frames. Text that is not
// ASCII is written as Unicode (UTF-8 in version 2.4 tags, UTF-16 before).
void WriteCommonField(varlo::tags::TID3Controller& tag, TCommonField field,
                      const std::string& utf8);
// The front cover from a JPEG, PNG or GIF file's bytes; raises EID3Error
// with the reason when the bytes are no such picture.
void WriteFrontCover(varlo::tags::TID3Controller& tag, const std::string& bytes);
// The front cover's bytes, or empty.
std::string FrontCoverBytes(varlo::tags::TID3Controller& tag);

// Sets the frame with this identifier (4 letters, or 3 in a 2.2 tag) to a
// text (text, number, date and list frames; a list takes "/" between items)
// or a link (URL frames), making it when the tag has none; PCST takes "1", as
// it only marks a podcast. An empty value removes the frames. Raises EID3Error
// with the reason for an unknown identifier, a frame of another kind, a frame
// the tag's version cannot hold, or a value the frame cannot hold.
void WriteFrameByID(varlo::tags::TID3Controller& tag, const std::string& id,
                    const std::string& utf8);

// Removes every frame whose identifier is id (3 or 4 letters as in the
// file); the number removed.
int RemoveFramesNamed(varlo::tags::TID3Controller& tag, const std::string& id);

// ASCII stays 8-bit; anything else gets a Unicode encoding (see
// TID3Controller::SetKeepUnicodeEncodings).
void ChooseEncodingFor(varlo::tags::TID3Frame* frame, const std::u16string& text);

}  // namespace varlo::tools
