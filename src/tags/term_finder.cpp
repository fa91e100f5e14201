/*
 * Answers look-ups in the fixed genre, language and frame-identifier tables. Genre names, language
 * codes and language names each sit in a TSortedList ordered by CompareText, filled on first use
 * under a std::call_once flag per list, so concurrent first callers fill each list only once.
 * Exact look-ups combine a binary search with SameText, while ID3LongGenreToID looks for the
 * longest genre name that begins the text and ends at a word of it. Frame identifiers are packed
 * into 32-bit keys held in two function-local static indexes, one per identifier length.
 * GenreTextToID, LongGenreTextToID and IsKnownLanguageCode all go through the shared finder from
 * TermFinderInstance.
 */
#include "term_finder.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "frame_ids.h"
#include "text_codec.h"

namespace varlo::tags {
namespace {

// Genre numbers above this are returned only when extended genres are asked for; otherwise
// acceptGenre replaces them with kOtherGenre.
constexpr int kHighestGenre = 79;
constexpr int kHighestExtendedGenre = kGenreCount - 1;
constexpr int kOtherGenre = 12;
// With extended genres this is the answer for an empty or unknown text, and ID3Genres lists it as
// the empty first item.
constexpr int kNoGenre = 255;

// Compares the first n units of a and b, both at least n long, the way
// CompareText orders whole texts: a prefix sorts right before the names it
// begins, which the longest-name search relies on.
int compareNoCase(const std::u16string& a, const std::u16string& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = UpperCaseChar(a[i]);
    const char16_t y = UpperCaseChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool beginsWith(const std::u16string& text, const std::u16string& prefix) {
  return prefix.size() <= text.size() && compareNoCase(text, prefix, prefix.size()) == 0;
}

// name begins text; does it end where a word of text ends?
bool endsAtWord(const std::u16string& text, const std::u16string& name) {
  // Precondition: name is no longer than text. Every call site passes a name that begins the text,
  // so text[name.size()] is only read when at least one unit follows the name.
  return name.size() == text.size() || text[name.size()] == u' ';
}

// Identifiers and codes are ASCII.
std::u16string widen(const std::string& bytes) {
  std::u16string result;
  result.reserve(bytes.size());
  // Each byte is zero-extended to one unit, so a byte above 0x7F becomes the unit of the same
  // value.
  for (char c : bytes) result.push_back(static_cast<unsigned char>(c));
  return result;
}

int defaultGenre(bool includeExtended) { return includeExtended ? kNoGenre : kOtherGenre; }

// Parsed as (number <= kHighestGenre || includeExtended) ? number : fallback. Example: 100 gives
// 12 without extended genres and 100 with them.
int acceptGenre(int number, bool includeExtended) {
  return number <= kHighestGenre || includeExtended ? number : defaultGenre(includeExtended);
}

// A list kept sorted without regard to letter case, each item with its number.
class TSortedList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::u16string& Name(int i) const { return items_[i].first; }
  int Object(int i) const { return items_[i].second; }

  // Only a SameText hit at the lower bound counts. Both CompareText and SameText compare
  // upper-cased units, so the item they find is the one the sort put there.
  int Find(const std::u16string& s) const {
    auto it = lowerBound(s);
    if (it == items_.end() || !SameText(it->first, s)) return -1;
    return static_cast<int>(it - items_.begin());
  }

  // False, and the list unchanged, when the text is already present.
  bool Add(std::u16string s, int object) {
    auto it = lowerBound(s);
    if (it != items_.end() && SameText(it->first, s)) return false;
    // Inserting at the lower bound keeps the vector sorted, at the cost of shifting the later
    // items.
    items_.insert(it, {std::move(s), object});
    return true;
  }

  void CopyTo(TStringList& list) const {
    TStringList copy;
    for (const auto& item : items_) copy.Add(item.first, item.second);
    list.Assign(copy);
  }

 private:
  using Items = std::vector<std::pair<std::u16string, int>>;
  Items::const_iterator lowerBound(const std::u16string& s) const {
    return std::lower_bound(items_.begin(), items_.end(), s, [](const auto& item, const auto& key) {
      return CompareText(item.first, key) < 0;
    });
  }
  Items items_;
};

enum TListEntry { leLanguageCodes, leLanguageNames, leGenres };
constexpr int kListCount = 3;

// Under NDEBUG the assert is gone, and a duplicate is dropped because Add leaves the list
// unchanged.
void addUnique(TSortedList& list, std::u16string s, int object) {
  const bool added = list.Add(std::move(s), object);
  assert(added && "duplicate in a fixed table");
  (void)added;
}

void buildList(TListEntry entry, TSortedList& list) {
  switch (entry) {
    case leLanguageCodes:
      for (int i = 0; i < kLanguageCount; ++i) addUnique(list, widen(LanguageCode(i)), i);
      break;
    case leLanguageNames:
      // A name shared by a bibliographic and a terminology code keeps the first.
      for (int i = 0; i < kLanguageCount; ++i) list.Add(FromUtf8(LanguageName(i)), i);
      break;
    case leGenres:
      for (int i = 0; i < kGenreCount; ++i) addUnique(list, widen(GenreName(i)), i);
      break;
  }
}

}  // namespace

// Each list is filled at most once, on its first Get, behind its own once_flag. Later calls only
// read it, because Get hands out a const reference.
struct TID3TermFinder::Lists {
  TSortedList list[kListCount];
  std::once_flag built[kListCount];

  const TSortedList& Get(TListEntry entry) {
    std::call_once(built[entry], [&] { buildList(entry, list[entry]); });
    return list[entry];
  }
};

TID3TermFinder::TID3TermFinder() : FLists(std::make_unique<Lists>()) {}

TID3TermFinder::~TID3TermFinder() = default;

void TID3TermFinder::ID3Genres(TStringList& list, bool includeExtended) {
  const TSortedList& genres = FLists->Get(leGenres);
  TStringList result;
  if (includeExtended) result.Add(u"", kNoGenre);
  for (int i = 0; i < genres.Count(); ++i)
    if (includeExtended || genres.Object(i) <= kHighestGenre)
      result.Add(genres.Name(i), genres.Object(i));
  list.Assign(result);  // one change for the whole refill
}

int TID3TermFinder::ID3GenreToID(const std::u16string& genre, bool includeExtended) {
  if (genre.empty()) return defaultGenre(includeExtended);
  const TSortedList& genres = FLists->Get(leGenres);
  int found = genres.Find(genre);
  // A common misspelling, found in many tags.
  if (found < 0 && SameText(genre, u"psychadelic")) found = genres.Find(u"Psychedelic");
  if (found < 0) return defaultGenre(includeExtended);
  return acceptGenre(genres.Object(found), includeExtended);
}

// Example, for a list holding "Acid" and "Acid Jazz". "Acid Jazz Band" lands on either name, steps
// forward to "Acid Jazz", and takes it because a space follows. "Acid J" ends on "Acid", since
// "Acid Jazz" is longer than the text. "Acidic" matches neither, because 'i' follows "Acid".
int TID3TermFinder::ID3LongGenreToID(const std::u16string& text, bool includeExtended) {
  if (text.empty()) return defaultGenre(includeExtended);
  const TSortedList& genres = FLists->Get(leGenres);
  const int count = genres.Count();

  // A name that agrees with the text over the shorter length.
  int candidate = -1;
  // Each name is compared only over the length it shares with the text. Any name that begins the
  // text, or that the text begins, therefore stops the search with c == 0.
  for (int low = 0, high = count - 1; low <= high;) {
    const int probe = low + (high - low) / 2;
    const std::u16string& name = genres.Name(probe);
    const int c = compareNoCase(name, text, std::min(name.size(), text.size()));
    if (c < 0) {
      low = probe + 1;
    } else if (c > 0) {
      high = probe - 1;
    } else {
      candidate = probe;
      break;
    }
  }

  int found = -1;
  // An equal-length hit is an exact match. A longer hit only extends the text, so the walk back
  // looks for a shorter name that the text begins.
  if (candidate >= 0 && genres.Name(candidate).size() >= text.size()) {
    if (genres.Name(candidate).size() == text.size()) {
      found = candidate;
    } else {
      // Names that the text begins sort together; a shorter name that begins
      // the text sorts right before them.
      const int longer = candidate;
      candidate = -1;
      for (int i = longer - 1; i >= 0; --i) {
        const std::u16string& name = genres.Name(i);
        if (name.size() > text.size()) {
          if (!beginsWith(name, text)) break;
          continue;
        }
        if (beginsWith(text, name)) candidate = i;
        break;
      }
    }
  }
  if (found < 0 && candidate >= 0) {
    // Names that begin the text sort shortest first. Stepping forward while the next name still
    // begins the text reaches the longest of that run.
    if (genres.Name(candidate).size() < text.size())
      while (candidate + 1 < count && beginsWith(text, genres.Name(candidate + 1))) ++candidate;
    if (endsAtWord(text, genres.Name(candidate))) {
      found = candidate;
    } else {
      // The longest name stops inside a word, so shorter names that begin the text are tried
      // backwards. The first one that ends at a word boundary is taken.
      for (int i = candidate - 1; i >= 0; --i) {
        const std::u16string& name = genres.Name(i);
        if (!beginsWith(text, name)) break;
        if (endsAtWord(text, name)) {
          found = i;
          break;
        }
      }
    }
  }
  // A text that the misspelling begins, such as "Psychad", also maps to Psychedelic.
  if (found < 0 && beginsWith(u"psychadelic", text)) found = genres.Find(u"Psychedelic");
  if (found < 0) return defaultGenre(includeExtended);
  return acceptGenre(genres.Object(found), includeExtended);
}

namespace {

// Identifiers are three or four capitals and digits, looked up once per frame
// read: their bytes packed into one number find them without building a text.
class TFrameIDIndex {
 public:
  explicit TFrameIDIndex(bool longIDs) {
    for (int i = 0; i < kFrameIDCount; ++i) {
      const TID3FrameIDInfo& info = FrameIDInfo(static_cast<TID3FrameID>(i));
      const std::string id = longIDs ? info.id34 : info.id22;
      // An identifier left empty in one version's table keeps that frame out of this index.
      if (!id.empty()) items_.emplace_back(pack(id), static_cast<TID3FrameID>(i));
    }
    std::sort(items_.begin(), items_.end());
    assert(std::adjacent_find(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
             return a.first == b.first;
           }) == items_.end() && "duplicate in a fixed table");
  }

  // Any character outside 0-9 and A-Z gives fiErrorFrame, lowercase letters included. A
  // well-formed text that is not in the table gives fiUnknownFrame.
  TID3FrameID Find(const std::string& text) const {
    for (char c : text)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return fiErrorFrame;
    const std::uint32_t key = pack(text);
    auto it = std::lower_bound(items_.begin(), items_.end(), key,
                               [](const auto& item, std::uint32_t k) { return item.first < k; });
    return it == items_.end() || it->first != key ? fiUnknownFrame : it->second;
  }

 private:
  static std::uint32_t pack(const std::string& id) {
    std::uint32_t key = 0;
    // Big-endian packing: "AB1" gives 0x414231. A three-character key has a zero top byte, which
    // no allowed fourth character can match.
    for (char c : id) key = key << 8 | static_cast<unsigned char>(c);
    return key;
  }
  std::vector<std::pair<std::uint32_t, TID3FrameID>> items_;
};

}  // namespace

TID3FrameID TID3TermFinder::ID3LongTextToFrameID(const std::string& text) {
  // The index is built on the first call. A function-local static is initialized only once, even
  // when callers arrive concurrently.
  static const TFrameIDIndex index(true);
  return index.Find(text);
}

TID3FrameID TID3TermFinder::ID3ShortTextToFrameID(const std::string& text) {
  static const TFrameIDIndex index(false);
  return index.Find(text);
}

int TID3TermFinder::ISO_639_2CodeToIndex(const std::string& code) {
  const TSortedList& codes = FLists->Get(leLanguageCodes);
  const int found = codes.Find(widen(code));  // the list ignores letter case
  return found < 0 ? -1 : codes.Object(found);
}

void TID3TermFinder::ISO_639_2Names(TStringList& list) {
  FLists->Get(leLanguageNames).CopyTo(list);
}

// When two codes share a name, the lower index is returned, because buildList keeps the first Add.
int TID3TermFinder::ISO_639_2NameToIndex(const std::u16string& name) {
  const TSortedList& names = FLists->Get(leLanguageNames);
  const int found = names.Find(name);
  return found < 0 ? -1 : names.Object(found);
}

TID3TermFinder& TermFinderInstance() {
  static TID3TermFinder instance;
  return instance;
}

int GenreTextToID(const std::u16string& genre) {
  // Extended genres are always included here, so an empty or unknown text gives 255.
  return TermFinderInstance().ID3GenreToID(genre, true);
}

std::u16string GenreIDToText(int id, bool includeExtended) {
  // Numbers 80..147 give an empty text unless extended genres are included, and anything outside
  // 0..147 always does.
  if (id < 0 || id > (includeExtended ? kHighestExtendedGenre : kHighestGenre)) return u"";
  return widen(GenreName(id));
}

int LongGenreTextToID(const std::u16string& text, bool includeExtended) {
  return TermFinderInstance().ID3LongGenreToID(text, includeExtended);
}

bool IsKnownLanguageCode(const std::string& code) {
  // Only three-character codes are looked up, and letter case is ignored.
  return code.size() == 3 && TermFinderInstance().ISO_639_2CodeToIndex(code) >= 0;
}

}  // namespace varlo::tags
