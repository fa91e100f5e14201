// Look-ups in the library's fixed tables: genre names, frame identifiers and
// ISO 639-2 language codes. Each sorted list is built on first use.
#pragma once

#include <memory>
#include <string>

#include "id3_types.h"
#include "string_list.h"

namespace varlo::tags {

class TID3TermFinder {
 public:
  TID3TermFinder();
  ~TID3TermFinder();
  TID3TermFinder(const TID3TermFinder&) = delete;
  TID3TermFinder& operator=(const TID3TermFinder&) = delete;

  // Genre names in alphabetical order with their numbers as objects; with the
  // extended genres an empty item with object 255 comes first.
  void ID3Genres(TStringList& list, bool includeExtended);
  int ID3GenreToID(const std::u16string& genre, bool includeExtended);
  int ID3LongGenreToID(const std::u16string& text, bool includeExtended);
  TID3FrameID ID3LongTextToFrameID(const std::string& text);
  TID3FrameID ID3ShortTextToFrameID(const std::string& text);
  int ISO_639_2CodeToIndex(const std::string& code);
  void ISO_639_2Names(TStringList& list);
  int ISO_639_2NameToIndex(const std::u16string& name);

 private:
  struct Lists;
  std::unique_ptr<Lists> FLists;
};

// The shared finder.
TID3TermFinder& TermFinderInstance();

int GenreTextToID(const std::u16string& genre);
std::u16string GenreIDToText(int id, bool includeExtended);
int LongGenreTextToID(const std::u16string& text, bool includeExtended);
bool IsKnownLanguageCode(const std::string& code);

// Table data, for tests and for the player's own use.
constexpr int kGenreCount = 148;
constexpr int kLanguageCount = 475;
const char* GenreName(int id);        // 0..147
const char* LanguageCode(int index);  // 0..474
const char* LanguageName(int index);  // 0..474

}  // namespace varlo::tags
