// Languages of lyrics: the three-letter codes the lyrics frames carry, the
// two-letter ones of LRC's "[la:]" and of the user's locale, and the key that
// tells one lyrics frame of a tag from another.
#pragma once

#include <string>

namespace varlo::player {

// A lyrics frame among those of its kind in a tag: its language (a frame's
// three-letter code) and its description.
struct TLyricsFrameKey {
  std::string Language;
  std::u16string Description;
  bool operator==(const TLyricsFrameKey& o) const {
    return Language == o.Language && Description == o.Description;
  }
};

// The frame code of a language given as an ISO 639 code of two or three
// letters in any letter case: "en" and "ENG" give "eng", "de" and "deu" give
// "ger" (taggers write the bibliographic form). Empty when it names no known
// language.
std::string LyricsLanguageCode(const std::string& text);

// The two-letter code of a frame's language for "[la:]" ("heb" gives "he"), or
// the frame's code in lower case when the language has none; empty for none
// or the unknown language ("XXX").
std::string LrcLanguageTag(const std::string& code);

// True when two frame codes name the same language ("ger" and "deu", "eng"
// and "ENG"); codes of no known language compare by their letters.
bool SameLanguage(const std::string& a, const std::string& b);

// The user's language as a frame code, from the locale of the messages
// (LC_ALL, then LC_MESSAGES, then LANG); empty in the C locale or when it
// names no known language.
std::string UserLyricsLanguage();

// The language new lyrics are written in when nothing names one: the user's,
// else English.
std::string DefaultLyricsLanguage();

}  // namespace varlo::player
