/*
 * Checks the ID3 term lookups: the ISO 639-2 language table with its code and name indexes, the
 * genre table with its name and prefix searches, and the mapping of three-letter and four-letter
 * frame identifiers to TID3FrameID values. The tables are first read through the free accessors
 * (LanguageCode, LanguageName, GenreName, FrameIDInfo), and TID3TermFinder lookups are then
 * checked against those same tables, so a table edit shows up in both places. Genre names,
 * language codes and language names are matched without regard to case, while frame identifiers
 * must be upper-case. The free routines go through one shared finder, and the last test uses a
 * fresh finder from eight threads at once.
 */
#include "tags/term_finder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tags/frame_ids.h"

namespace varlo::tags {
namespace {

// Folds only ASCII A–Z, so the ordering checks below compare entries the way a case-insensitive
// ASCII sort would; any other unit, such as ü, keeps its value.
std::u16string lowerAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c += 0x20;
  return s;
}

// ISO 639-2 codes, bibliographic and terminology forms alike, in the order the
// stored indexes rely on.
const char* const kExpectedCodes[] = {
    "aar", "abk", "ace", "ach", "ada", "afa", "afh", "afr", "aka", "akk", "alb", "ale", "alg",
    "amh", "ang", "apa", "ara", "arc", "arg", "arm", "arn", "arp", "art", "arw", "asm", "ast",
    "ath", "aus", "ava", "ave", "awa", "aym", "aze", "bad", "bai", "bak", "bal", "bam", "ban",
    "baq", "bas", "bat", "bej", "bel", "bem", "ben", "ber", "bho", "bih", "bik", "bin", "bis",
    "bla", "bnt", "bod", "bos", "bra", "bre", "btk", "bua", "bug", "bul", "bur", "cad", "cai",
    "car", "cat", "cau", "ceb", "cel", "ces", "cha", "chb", "che", "chg", "chi", "chk", "chm",
    "chn", "cho", "chp", "chr", "chu", "chv", "chy", "cmc", "cop", "cor", "cos", "cpe", "cpf",
    "cpp", "cre", "crp", "cus", "cym", "cze", "dak", "dan", "dar", "day", "del", "den", "deu",
    "dgr", "din", "div", "doi", "dra", "dua", "dum", "dut", "dyu", "dzo", "efi", "egy", "eka",
    "ell", "elx", "eng", "enm", "epo", "est", "eus", "ewe", "ewo", "fan", "fao", "fas", "fat",
    "fij", "fin", "fiu", "fon", "fra", "fre", "frm", "fro", "fry", "ful", "fur", "gaa", "gay",
    "gba", "gem", "geo", "ger", "gez", "gil", "gla", "gle", "glg", "glv", "gmh", "goh", "gon",
    "gor", "got", "grb", "grc", "gre", "grn", "guj", "gwi", "hai", "hau", "haw", "heb", "her",
    "hil", "him", "hin", "hit", "hmn", "hmo", "hrv", "hun", "hup", "hye", "iba", "ibo", "ice",
    "ido", "iii", "ijo", "iku", "ile", "ilo", "ina", "inc", "ind", "ine", "inh", "ipk", "ira",
    "iro", "isl", "ita", "jav", "jpn", "jpr", "jrb", "kaa", "kab", "kac", "kal", "kam", "kan",
    "kar", "kas", "kat", "kau", "kaw", "kaz", "kbd", "kha", "khi", "khm", "kho", "kik", "kin",
    "kir", "kmb", "kok", "kom", "kon", "kor", "kos", "kpe", "kro", "kru", "kua", "kum", "kur",
    "kut", "lad", "lah", "lam", "lao", "lat", "lav", "lez", "lim", "lin", "lit", "lol", "loz",
    "ltz", "lua", "lub", "lug", "lui", "lun", "luo", "lus", "mac", "mad", "mag", "mah", "mai",
    "mak", "mal", "man", "mao", "map", "mar", "mas", "may", "mdr", "men", "mga", "mic", "min",
    "mis", "mkd", "mkh", "mlg", "mlt", "mnc", "mni", "mno", "moh", "mol", "mon", "mos", "mri",
    "msa", "mul", "mun", "mus", "mwr", "mya", "myn", "nah", "nai", "nap", "nau", "nav", "nbl",
    "nde", "ndo", "nds", "nep", "new", "nia", "nic", "niu", "nld", "nno", "nob", "non", "nor",
    "nso", "nub", "nya", "nym", "nyn", "nyo", "nzi", "oci", "oji", "ori", "orm", "osa", "oss",
    "ota", "oto", "paa", "pag", "pal", "pam", "pan", "pap", "pau", "peo", "per", "phi", "phn",
    "pli", "pol", "pon", "por", "pra", "pro", "pus", "qtz", "que", "raj", "rap", "rar", "roa",
    "roh", "rom", "ron", "rum", "run", "rus", "sad", "sag", "sah", "sai", "sal", "sam", "san",
    "sas", "sat", "scc", "sco", "scr", "sel", "sem", "sga", "sgn", "shn", "sid", "sin", "sio",
    "sit", "sla", "slk", "slo", "slv", "sma", "sme", "smi", "smj", "smn", "smo", "sms", "sna",
    "snd", "snk", "sog", "som", "son", "sot", "spa", "sqi", "srd", "srp", "srr", "ssa", "ssw",
    "suk", "sun", "sus", "sux", "swa", "swe", "syr", "tah", "tai", "tam", "tat", "tel", "tem",
    "ter", "tet", "tgk", "tgl", "tha", "tib", "tig", "tir", "tiv", "tkl", "tli", "tmh", "tog",
    "ton", "tpi", "tsi", "tsn", "tso", "tuk", "tum", "tup", "tur", "tut", "tvl", "twi", "tyv",
    "uga", "uig", "ukr", "umb", "und", "urd", "uzb", "vai", "ven", "vie", "vol", "vot", "wak",
    "wal", "war", "was", "wel", "wen", "wln", "wol", "xho", "yao", "yap", "yid", "yor", "ypk",
    "zap", "zen", "zha", "zho", "znd", "zul", "zun",
};

// kLanguageCount must equal the size of the expected table. Each index must give the expected code
// and a non-empty name, and the codes must rise strictly. An index outside 0..kLanguageCount-1
// gives an empty string rather than failing, as the -1 and kLanguageCount probes show.
TEST(LanguageTable, HoldsTheCodesInOrder) {
  ASSERT_EQ(std::size(kExpectedCodes), static_cast<std::size_t>(kLanguageCount));
  for (int i = 0; i < kLanguageCount; ++i) {
    EXPECT_STREQ(LanguageCode(i), kExpectedCodes[i]) << i;
    EXPECT_NE(*LanguageName(i), '\0') << i;
    if (i > 0) {
      EXPECT_LT(std::string(kExpectedCodes[i - 1]), kExpectedCodes[i]);
    }
  }
  EXPECT_STREQ(LanguageCode(-1), "");
  EXPECT_STREQ(LanguageName(kLanguageCount), "");
}

// Spot checks pin the index of names whose text is easy to get wrong: qualifiers in parentheses,
// an embedded date range, and an extra code after a semicolon. Index 119 is reused by later tests
// as "eng".
TEST(LanguageTable, NamesTheTellingRows) {
  const struct {
    int index;
    const char* name;
  } rows[] = {
      {5, "Afro-Asiatic (Other)"},
      {14, "English, Old (ca.450-1100)"},
      {119, "English"},
      {273, "Miscellaneous languages"},
      {287, "Multiple languages"},
      {345, "Reserved for local user; qaa"},
      {446, "Undetermined"},
  };
  for (const auto& row : rows) EXPECT_STREQ(LanguageName(row.index), row.name) << row.index;
}

// Each pair holds the two codes of one language. Both must be known and must resolve to indexes
// with identical names, which is what lets ISO_639_2Names list that name only once.
TEST(LanguageTable, GivesBothCodesOfALanguageOneName) {
  const char* const pairs[][2] = {{"alb", "sqi"}, {"fre", "fra"}, {"ger", "deu"},
                                  {"chi", "zho"}, {"scc", "srp"}, {"scr", "hrv"}};
  TID3TermFinder finder;
  for (const auto& pair : pairs) {
    const int a = finder.ISO_639_2CodeToIndex(pair[0]);
    const int b = finder.ISO_639_2CodeToIndex(pair[1]);
    ASSERT_GE(a, 0) << pair[0];
    ASSERT_GE(b, 0) << pair[1];
    EXPECT_STREQ(LanguageName(a), LanguageName(b)) << pair[0];
  }
}

// 453 counts distinct names, which is fewer than kLanguageCount because paired codes share a name.
// The list must rise strictly in case-insensitive order, so no name appears twice, and its Objects
// must be language indexes in range with none repeated.
TEST(LanguageTable, HasFourHundredFiftyThreeNames) {
  TID3TermFinder finder;
  TStringList names;
  finder.ISO_639_2Names(names);
  ASSERT_EQ(names.Count(), 453);
  std::set<int> indexes;
  for (int i = 0; i < names.Count(); ++i) {
    if (i > 0) {
      EXPECT_LT(lowerAscii(names.Strings(i - 1)), lowerAscii(names.Strings(i))) << i;
    }
    const int index = static_cast<int>(names.Objects(i));
    ASSERT_GE(index, 0);
    ASSERT_LT(index, kLanguageCount);
    EXPECT_TRUE(indexes.insert(index).second);
    // The first code of a shared name keeps it.
    for (int j = 0; j < index; ++j) EXPECT_STRNE(LanguageName(j), LanguageName(index)) << index;
  }
}

// IDs are positions in the table, so inserting a name would shift every later row checked here.
// Out-of-range IDs give an empty string. Every name in range must be non-empty and distinct after
// lower-casing, so a case-insensitive lookup by name cannot be ambiguous.
TEST(GenreTable, NumbersTheNames) {
  const struct {
    int id;
    const char* name;
  } rows[] = {
      {0, "Blues"},         {12, "Other"},
      {17, "Rock"},         {34, "Acid"},
      {67, "Psychedelic"},  {75, "Polka"},
      {78, "Rock & Roll"},  {79, "Hard Rock"},
      {80, "Folk"},         {93, "Psychedelic Rock"},
      {123, "A capella"},   {132, "BritPop"},
      {144, "Trash Metal"}, {146, "JPop"},
      {147, "SynthPop"},
  };
  for (const auto& row : rows) EXPECT_STREQ(GenreName(row.id), row.name) << row.id;
  EXPECT_STREQ(GenreName(-1), "");
  EXPECT_STREQ(GenreName(kGenreCount), "");
  std::set<std::string> distinct;
  for (int i = 0; i < kGenreCount; ++i) {
    std::string name = GenreName(i);
    ASSERT_FALSE(name.empty()) << i;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(distinct.insert(name).second) << i;
  }
}

// A well-formed identifier absent from the table gives fiUnknownFrame, and so do empty text and
// text of the wrong length ("TIT2" to the short lookup, "CRM" to the long one). Text of the right
// length that holds a lower-case letter, '-', a space or a byte above 0x7F gives fiErrorFrame
// instead.
TEST(TermFinder, LooksUpFrameIdentifiers) {
  const struct {
    const char* text;
    TID3FrameID expected;
  } shortCases[] = {
      {"TT2", fiTitle},      {"tt2", fiErrorFrame}, {"XYZ", fiUnknownFrame},  {"CRM", fiMetaCrypto},
      {"T-2", fiErrorFrame}, {"", fiUnknownFrame},  {"TIT2", fiUnknownFrame},
  };
  const struct {
    const char* text;
    TID3FrameID expected;
  } longCases[] = {
      {"TIT2", fiTitle},        {"RVA2", fiVolumeAdj2},    {"Tit2", fiErrorFrame},
      {"XYZW", fiUnknownFrame}, {"TIT\xC2", fiErrorFrame}, {"TIT ", fiErrorFrame},
      {"CRM", fiUnknownFrame},
  };
  TID3TermFinder finder;
  for (const auto& c : shortCases)
    EXPECT_EQ(finder.ID3ShortTextToFrameID(c.text), c.expected) << c.text;
  for (const auto& c : longCases)
    EXPECT_EQ(finder.ID3LongTextToFrameID(c.text), c.expected) << c.text;
  // The explicit length keeps the NUL inside the identifier. Built from a C string, the text would
  // end at "TI" and would take the wrong-length path instead.
  EXPECT_EQ(finder.ID3LongTextToFrameID(std::string("TI\0T", 4)), fiErrorFrame);
}

// Every identifier the table gives must look up back to its own ID, which would also fail if two
// entries shared an identifier. Frames whose id22 or id34 is empty are skipped for that lookup.
TEST(TermFinder, FindsEveryIdentifierOfTheTable) {
  TID3TermFinder finder;
  for (int i = 0; i < kFrameIDCount; ++i) {
    const auto id = static_cast<TID3FrameID>(i);
    const TID3FrameIDInfo& info = FrameIDInfo(id);
    if (*info.id22 != '\0') {
      EXPECT_EQ(finder.ID3ShortTextToFrameID(info.id22), id) << info.id22;
    }
    if (*info.id34 != '\0') {
      EXPECT_EQ(finder.ID3LongTextToFrameID(info.id34), id) << info.id34;
    }
  }
}

// One genre lookup: the text, whether IDs of the extended range may match, and the expected ID.
struct GenreCase {
  const char16_t* text;
  bool includeExtended;
  int expected;
};

// A miss, or a name that is found only in the extended range while includeExtended is false,
// yields 12 ("Other"); with includeExtended a miss yields 255. "Folk" is 80, so it gives 12 unless
// extended IDs are allowed. Matching ignores case but not trailing spaces ("Rock " misses), and
// the spelling "Psychadelic" is accepted for 67.
TEST(TermFinder, LooksUpGenreNames) {
  const GenreCase cases[] = {
      {u"rock", false, 17},
      {u"Folk", false, 12},
      {u"Folk", true, 80},
      {u"Polka", false, 75},
      {u"nothing", true, 255},
      {u"nothing", false, 12},
      {u"Psychadelic", false, 67},
      {u"PSYCHEDELIC", false, 67},
      {u"", false, 12},
      {u"", true, 255},
      {u"synthpop", true, 147},
      {u"Rock ", false, 12},
      {u"Psychadelic Rock", true, 255},
  };
  TID3TermFinder finder;
  for (const auto& c : cases)
    EXPECT_EQ(finder.ID3GenreToID(c.text, c.includeExtended), c.expected)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

// ID3LongGenreToID takes the longest genre name that starts the text and is followed by the text's
// end or a non-letter. "Rock & Roll classics" gives 78, "Rock & Rollers" falls back to "Rock"
// (17), and "Rockabilly" matches nothing. When that longest match is extended and includeExtended
// is false, the result is 12, not a shorter match: "Psychedelic Rock live" gives 93 or 12, never
// 67.
TEST(TermFinder, FindsTheLongestGenreAtTheStartOfAText) {
  const GenreCase cases[] = {
      {u"Rock & Roll classics", false, 78},
      {u"Hard Rock live", false, 79},
      {u"HARD ROCK LIVE", true, 79},
      {u"Rockabilly", false, 12},
      {u"Rockabilly", true, 255},
      {u"psych", false, 67},
      {u"Psychadelic", true, 67},
      {u"Rock", false, 17},
      {u"Rock &", false, 17},
      {u"Rock & Rollers", false, 17},
      {u"Rock & Roll", false, 78},
      {u"Pop", false, 13},
      {u"Acid Jazz Punk", false, 74},
      {u"Psychedelic R", false, 67},
      {u"Psychedelic Rock live", true, 93},
      {u"Psychedelic Rock live", false, 12},
      {u"Folk music", true, 80},
      {u"Folk music", false, 12},
      {u"Hard", false, 12},
      {u"Zydeco", true, 255},
      {u"", false, 12},
      {u"", true, 255},
  };
  TID3TermFinder finder;
  for (const auto& c : cases)
    EXPECT_EQ(finder.ID3LongGenreToID(c.text, c.includeExtended), c.expected)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

// The stale item shows that ID3Genres replaces the contents, and OnChange shows it does so with
// one notification per call. Without extended IDs the list holds the 80 base genres. With them it
// holds all 148 plus a leading empty entry whose Objects is 255. From the first named entry on,
// each text must equal GenreIDToText of its ID, and the texts rise in case-insensitive ASCII
// order.
TEST(TermFinder, ListsTheGenresAlphabetically) {
  TID3TermFinder finder;
  for (bool includeExtended : {false, true}) {
    TStringList list;
    list.Add(u"stale", 1);
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    finder.ID3Genres(list, includeExtended);
    EXPECT_EQ(changes, 1);
    const int first = includeExtended ? 1 : 0;
    ASSERT_EQ(list.Count(), includeExtended ? 149 : 80);
    if (includeExtended) {
      EXPECT_EQ(list.Strings(0), u"");
      EXPECT_EQ(list.Objects(0), 255);
    }
    EXPECT_EQ(list.Strings(first), includeExtended ? u"A capella" : u"Acid");
    EXPECT_EQ(list.Objects(first), includeExtended ? 123 : 34);
    for (int i = first; i < list.Count(); ++i) {
      const int id = static_cast<int>(list.Objects(i));
      EXPECT_EQ(list.Strings(i), GenreIDToText(id, includeExtended));
      if (i > first) {
        EXPECT_LT(lowerAscii(list.Strings(i - 1)), lowerAscii(list.Strings(i)));
      }
    }
  }
}

// Code lookup ignores ASCII case but accepts only exact three-letter codes. "FRE" and "fra" give
// different indexes (135 and 134), although both name French, and a byte above 0x7F never matches.
// Name lookup also ignores case beyond ASCII (Volapük in either case gives 452), and a name shared
// by two codes returns the lower index: "French" gives 134 and "German" gives 103.
TEST(TermFinder, LooksUpLanguages) {
  const struct {
    const char* code;
    int expected;
  } codes[] = {
      {"FRE", 135}, {"fra", 134}, {"eng", 119}, {"Eng", 119}, {"ENG", 119}, {"und", 446},
      {"xyz", -1},  {"XXX", -1},  {"en", -1},   {"engl", -1}, {"", -1},     {"e\xC9g", -1},
  };
  const struct {
    const char16_t* name;
    int expected;
  } names[] = {
      {u"French", 134},       {u"FRENCH", 134},       {u"German", 103}, {u"Volap\u00fck", 452},
      {u"VOLAP\u00dcK", 452}, {u"Undetermined", 446}, {u"xyz", -1},     {u"", -1},
  };
  TID3TermFinder finder;
  for (const auto& c : codes) EXPECT_EQ(finder.ISO_639_2CodeToIndex(c.code), c.expected) << c.code;
  for (const auto& c : names) EXPECT_EQ(finder.ISO_639_2NameToIndex(c.name), c.expected);
}

// Both calls must return the same object. GenreTextToID behaves like ID3GenreToID with extended
// IDs allowed: "Folk" gives 80 and a miss gives 255.
TEST(TermFinder, FreeRoutinesUseTheSharedFinder) {
  EXPECT_EQ(&TermFinderInstance(), &TermFinderInstance());
  EXPECT_EQ(GenreTextToID(u"Folk"), 80);
  EXPECT_EQ(GenreTextToID(u"nothing"), 255);
  EXPECT_EQ(LongGenreTextToID(u"Folk music", false), 12);
  EXPECT_EQ(LongGenreTextToID(u"Folk music", true), 80);

  const struct {
    int id;
    bool includeExtended;
    const char16_t* expected;
  } texts[] = {
      {147, false, u""},   {147, true, u"SynthPop"}, {79, false, u"Hard Rock"}, {80, false, u""},
      {80, true, u"Folk"}, {0, false, u"Blues"},     {-1, true, u""},           {148, true, u""},
  };
  // GenreIDToText gives "" for IDs outside 0..147 and, when includeExtended is false, for IDs from
  // 80 up.
  for (const auto& t : texts) EXPECT_EQ(GenreIDToText(t.id, t.includeExtended), t.expected) << t.id;

  const struct {
    const char* code;
    bool known;
  } codes[] = {{"en", false}, {"XXX", false}, {"eng", true}, {"ENG", true}, {"engx", false}};
  // IsKnownLanguageCode accepts only three-letter codes, in any ASCII case.
  for (const auto& c : codes) EXPECT_EQ(IsKnownLanguageCode(c.code), c.known) << c.code;
}

// The finder is created here but first used inside the eight threads, so whatever it prepares on
// first use is prepared under contention. Each thread writes only its own slot of results, and
// each slot must count all five lookups as correct.
TEST(TermFinder, AnswersRightFromManyThreadsAtFirstUse) {
  TID3TermFinder finder;
  std::vector<std::thread> threads;
  std::vector<int> results(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&finder, &results, t] {
      int ok = 0;
      ok += finder.ID3GenreToID(u"Rock", false) == 17;
      ok += finder.ISO_639_2CodeToIndex("eng") == 119;
      ok += finder.ISO_639_2NameToIndex(u"French") == 134;
      ok += finder.ID3LongTextToFrameID("TIT2") == fiTitle;
      ok += finder.ID3ShortTextToFrameID("TT2") == fiTitle;
      results[t] = ok;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int ok : results) EXPECT_EQ(ok, 5);
}

}  // namespace
}  // namespace varlo::tags
