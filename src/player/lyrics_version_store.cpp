/*
 * Keeps each track's picked lyrics frame as one value: the language, a tab, then the description
 * in UTF-8. The value lives in a TTrackValuesFile whose validator uses the same parsePick that
 * Pick reads with. SetPick writes an empty value when the language is empty.
 */
#include "lyrics_version_store.h"

#include "tags/text_codec.h"

namespace varlo::player {

namespace {

constexpr char kFirstLine[] = "VarloPlayer lyrics version 1";
// A frame's language is three letters; a longer one is no pick of ours.
constexpr std::size_t kLanguageLength = 3;

// "<language>\t<description in UTF-8>".
bool parsePick(const std::string& value, TLyricsFrameKey& key) {
  const std::size_t tab = value.find('\t');
  // A tab at 0 means an empty language, which stands for no pick. "eng", a tab, then "Chorus"
  // splits at 3 into "eng" and "Chorus".
  if (tab == std::string::npos || tab == 0 || tab > kLanguageLength) return false;
  key.Language = value.substr(0, tab);
  key.Description = tags::FromUtf8(value.substr(tab + 1));
  return true;
}

}  // namespace

TLyricsVersionStore::TLyricsVersionStore(const std::string& stateFolder)
    : FFile(
          stateFolder, kLyricsVersionFileName, kFirstLine,
          [](const std::string& value) {
            TLyricsFrameKey key;
            return parsePick(value, key);
          },
          kMaxLyricsVersionEntries) {}

TLyricsFrameKey TLyricsVersionStore::Pick(const std::string& trackPath) {
  TLyricsFrameKey key;
  if (!parsePick(FFile.Value(trackPath), key)) return {};
  return key;
}

bool TLyricsVersionStore::SetPick(const std::string& trackPath, const TLyricsFrameKey& pick,
                                  std::string& error) {
  // A longer language is cut to three letters, so parsePick accepts it on the next read.
  const std::string language = pick.Language.substr(0, kLanguageLength);
  return FFile.SetValue(
      trackPath,
      language.empty() ? std::string() : language + "\t" + tags::ToUtf8(pick.Description), error);
}

}  // namespace varlo::player
