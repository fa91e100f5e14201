/*
 * Maps ISO 639 codes between the two-letter form, the bibliographic three-letter form that frames
 * carry and the terminology form, using one table sorted by two-letter code. LyricsLanguageCode is
 * the normaliser the rest build on: LrcLanguageTag maps its result back to two letters,
 * SameLanguage compares its results, and the locale lookup feeds it the language part of an
 * environment variable.
 */
#include "lyrics_language.h"

#include <algorithm>
#include <cstdlib>

#include "tags/term_finder.h"

namespace varlo::player {

namespace {

// Terminology is set only on rows where the two three-letter codes differ.
struct TLanguageCodes {
  const char* Two;
  const char* Bibliographic;
  const char* Terminology = nullptr;  // when it differs
};

// ISO 639-1 and the ISO 639-2 codes of the same language, by the two-letter code.
const TLanguageCodes kCodes[] = {
    {"aa", "aar"},        {"ab", "abk"},        {"ae", "ave"},        {"af", "afr"},
    {"ak", "aka"},        {"am", "amh"},        {"an", "arg"},        {"ar", "ara"},
    {"as", "asm"},        {"av", "ava"},        {"ay", "aym"},        {"az", "aze"},
    {"ba", "bak"},        {"be", "bel"},        {"bg", "bul"},        {"bh", "bih"},
    {"bi", "bis"},        {"bm", "bam"},        {"bn", "ben"},        {"bo", "tib", "bod"},
    {"br", "bre"},        {"bs", "bos"},        {"ca", "cat"},        {"ce", "che"},
    {"ch", "cha"},        {"co", "cos"},        {"cr", "cre"},        {"cs", "cze", "ces"},
    {"cu", "chu"},        {"cv", "chv"},        {"cy", "wel", "cym"}, {"da", "dan"},
    {"de", "ger", "deu"}, {"dv", "div"},        {"dz", "dzo"},        {"ee", "ewe"},
    {"el", "gre", "ell"}, {"en", "eng"},        {"eo", "epo"},        {"es", "spa"},
    {"et", "est"},        {"eu", "baq", "eus"}, {"fa", "per", "fas"}, {"ff", "ful"},
    {"fi", "fin"},        {"fj", "fij"},        {"fo", "fao"},        {"fr", "fre", "fra"},
    {"fy", "fry"},        {"ga", "gle"},        {"gd", "gla"},        {"gl", "glg"},
    {"gn", "grn"},        {"gu", "guj"},        {"gv", "glv"},        {"ha", "hau"},
    {"he", "heb"},        {"hi", "hin"},        {"ho", "hmo"},        {"hr", "hrv"},
    {"ht", "hat"},        {"hu", "hun"},        {"hy", "arm", "hye"}, {"hz", "her"},
    {"ia", "ina"},        {"id", "ind"},        {"ie", "ile"},        {"ig", "ibo"},
    {"ii", "iii"},        {"ik", "ipk"},        {"io", "ido"},        {"is", "ice", "isl"},
    {"it", "ita"},        {"iu", "iku"},        {"ja", "jpn"},        {"jv", "jav"},
    {"ka", "geo", "kat"}, {"kg", "kon"},        {"ki", "kik"},        {"kj", "kua"},
    {"kk", "kaz"},        {"kl", "kal"},        {"km", "khm"},        {"kn", "kan"},
    {"ko", "kor"},        {"kr", "kau"},        {"ks", "kas"},        {"ku", "kur"},
    {"kv", "kom"},        {"kw", "cor"},        {"ky", "kir"},        {"la", "lat"},
    {"lb", "ltz"},        {"lg", "lug"},        {"li", "lim"},        {"ln", "lin"},
    {"lo", "lao"},        {"lt", "lit"},        {"lu", "lub"},        {"lv", "lav"},
    {"mg", "mlg"},        {"mh", "mah"},        {"mi", "mao", "mri"}, {"mk", "mac", "mkd"},
    {"ml", "mal"},        {"mn", "mon"},        {"mr", "mar"},        {"ms", "may", "msa"},
    {"mt", "mlt"},        {"my", "bur", "mya"}, {"na", "nau"},        {"nb", "nob"},
    {"nd", "nde"},        {"ne", "nep"},        {"ng", "ndo"},        {"nl", "dut", "nld"},
    {"nn", "nno"},        {"no", "nor"},        {"nr", "nbl"},        {"nv", "nav"},
    {"ny", "nya"},        {"oc", "oci"},        {"oj", "oji"},        {"om", "orm"},
    {"or", "ori"},        {"os", "oss"},        {"pa", "pan"},        {"pi", "pli"},
    {"pl", "pol"},        {"ps", "pus"},        {"pt", "por"},        {"qu", "que"},
    {"rm", "roh"},        {"rn", "run"},        {"ro", "rum", "ron"}, {"ru", "rus"},
    {"rw", "kin"},        {"sa", "san"},        {"sc", "srd"},        {"sd", "snd"},
    {"se", "sme"},        {"sg", "sag"},        {"si", "sin"},        {"sk", "slo", "slk"},
    {"sl", "slv"},        {"sm", "smo"},        {"sn", "sna"},        {"so", "som"},
    {"sq", "alb", "sqi"}, {"sr", "srp"},        {"ss", "ssw"},        {"st", "sot"},
    {"su", "sun"},        {"sv", "swe"},        {"sw", "swa"},        {"ta", "tam"},
    {"te", "tel"},        {"tg", "tgk"},        {"th", "tha"},        {"ti", "tir"},
    {"tk", "tuk"},        {"tl", "tgl"},        {"tn", "tsn"},        {"to", "ton"},
    {"tr", "tur"},        {"ts", "tso"},        {"tt", "tat"},        {"tw", "twi"},
    {"ty", "tah"},        {"ug", "uig"},        {"uk", "ukr"},        {"ur", "urd"},
    {"uz", "uzb"},        {"ve", "ven"},        {"vi", "vie"},        {"vo", "vol"},
    {"wa", "wln"},        {"wo", "wol"},        {"xh", "xho"},        {"yi", "yid"},
    {"yo", "yor"},        {"za", "zha"},        {"zh", "chi", "zho"}, {"zu", "zul"},
};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string LyricsLanguageCode(const std::string& text) {
  const std::string code = lower(text);
  // Binary search, so kCodes must stay sorted by Two, or lookups miss. The comparator stops at the
  // first row whose code is not less than the searched one. For example, "DE" lowers to "de",
  // lands on {"de","ger","deu"} and gives "ger".
  if (code.size() == 2) {
    const auto* end = std::end(kCodes);
    const auto* row = std::lower_bound(
        std::begin(kCodes), end, code,
        [](const TLanguageCodes& r, const std::string& c) { return c.compare(r.Two) > 0; });
    return row != end && code == row->Two ? row->Bibliographic : "";
  }
  // A terminology code becomes its bibliographic twin ("deu" gives "ger"). Any other accepted code
  // returns lowered, as "ENG" gives "eng".
  if (code.size() != 3 || !tags::IsKnownLanguageCode(code)) return "";
  for (const TLanguageCodes& row : kCodes)
    if (row.Terminology && code == row.Terminology) return row.Bibliographic;
  return code;
}

std::string LrcLanguageTag(const std::string& code) {
  const std::string known = LyricsLanguageCode(code);
  // An unrecognised code still gives its lowered letters unless they are "xxx".
  if (known.empty()) return lower(code) == "xxx" ? "" : lower(code);
  // A known three-letter code with no row, or no two-letter form, keeps its three letters.
  for (const TLanguageCodes& row : kCodes)
    if (known == row.Bibliographic) return row.Two;
  return known;
}

bool SameLanguage(const std::string& a, const std::string& b) {
  const std::string ka = LyricsLanguageCode(a), kb = LyricsLanguageCode(b);
  // "ger" and "deu" both normalise to "ger" and match. Two unrecognised codes match only when
  // their lowered letters do.
  return (ka.empty() ? lower(a) : ka) == (kb.empty() ? lower(b) : kb);
}

std::string UserLyricsLanguage() {
  // The first variable that is set and non-empty decides, even when its language is unknown.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // "he_IL.UTF-8", "de_DE@euro", "es": the language comes first.
    const std::string locale = value;
    // "he_IL.UTF-8" looks up "he" and gives "heb". "C" or "POSIX" is neither 2 nor 3 letters long
    // and gives empty.
    return LyricsLanguageCode(locale.substr(0, locale.find_first_of("_.@")));
  }
  return "";
}

std::string DefaultLyricsLanguage() {
  const std::string user = UserLyricsLanguage();
  return user.empty() ? "eng" : user;
}

}  // namespace varlo::player
