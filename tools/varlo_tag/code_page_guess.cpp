/*
 * Guesses which single-byte code page some tag text bytes are in, by decoding the bytes with each
 * candidate code page and judging the words that result. A run of letter characters counts as a
 * word; it is judged by spelling rules for the candidate's script, and it scores only if it holds
 * bytes above 0x7F. Each candidate's value is the share of such high bytes that fall in plausible
 * words. The highest value wins, and hints from the caller choose among readings within a small
 * margin of the best. The result also carries a confidence and a readable reason, and plain ASCII
 * input reports nothing found.
 */
#include "code_page_guess.h"

#include <algorithm>

#include "tags/code_page_choice.h"

using varlo::tags::TCodePage;

namespace varlo::tools {
namespace {

enum class Script { Hebrew, Cyrillic, Greek, Arabic, Latin };

struct Candidate {
  Script script;
  TCodePage cp;
  const char* name;
};

// Ties in score keep the earlier entry, because the best index only moves on a strictly greater
// value. The Latin entry may later be swapped for a hinted Latin-family code page.
const Candidate kCandidates[] = {
    {Script::Hebrew, TCodePage::cpWindows1255, "Hebrew"},
    {Script::Cyrillic, TCodePage::cpWindows1251, "Cyrillic"},
    {Script::Greek, TCodePage::cpWindows1253, "Greek"},
    {Script::Arabic, TCodePage::cpWindows1256, "Arabic"},
    {Script::Latin, TCodePage::cpWindows1252, "Latin"},
};

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isLatinLetter(char16_t c) {
  if (isAsciiLetter(c)) return true;
  // 0xD7 and 0xF7 are the multiplication and division signs, not letters.
  if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
  return (c >= 0x0100 && c <= 0x024F);
}

bool isHebrewLetter(char16_t c) { return c >= 0x05D0 && c <= 0x05EA; }
bool isHebrewMark(char16_t c) {
  return (c >= 0x05B0 && c <= 0x05C2 && c != 0x05BE && c != 0x05C0) || (c >= 0x05F0 && c <= 0x05F4);
}
bool isCyrillic(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }
bool isGreek(char16_t c) { return c >= 0x0386 && c <= 0x03CE && c != 0x0387; }
bool isArabicLetter(char16_t c) {
  // The zero-width non-joiner and joiner count as letters, so they do not split an Arabic word.
  return (c >= 0x0621 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3) || c == 0x200C || c == 0x200D;
}
bool isArabicMark(char16_t c) { return c >= 0x064B && c <= 0x0652; }

// Whether a character can be part of a word in some reading.
bool isWordChar(char16_t c) {
  // Words are split the same way for every candidate, so letters of another script stay inside a
  // word and make it fail the candidate's own rule.
  return isLatinLetter(c) || isHebrewLetter(c) || isHebrewMark(c) || isCyrillic(c) || isGreek(c) ||
         isArabicLetter(c) || isArabicMark(c);
}

bool isUpper(char16_t c) {
  if (c >= 0x0400 && c <= 0x042F) return true;         // Cyrillic capitals
  if (c >= 0x0386 && c <= 0x03AB) return c != 0x0390;  // Greek capitals
  return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool isLower(char16_t c) {
  if (c >= 0x0430 && c <= 0x045F) return true;
  if (c >= 0x03AC && c <= 0x03CE) return true;
  return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

// No capital after a small letter: "Word", "WORD" and "word", never "woRd".
bool caseShapeOk(const std::u16string& w) {
  bool sawLower = false;
  for (char16_t c : w) {
    if (isUpper(c) && sawLower) return false;
    if (isLower(c)) sawLower = true;
  }
  return true;
}

// The word may hold only letters and points; a point before any letter fails, except the 05F0–05F4
// signs. A final form before the last letter fails, and so does a plain form of those five letters
// as the last letter of a word with two or more letters.
bool hebrewWord(const std::u16string& w) {
  // Final forms only at the end; their plain forms never there.
  static const std::u16string finals = u"\u05DA\u05DD\u05DF\u05E3\u05E5";
  static const std::u16string plains = u"\u05DB\u05DE\u05E0\u05E4\u05E6";
  int letters = 0;
  int last = -1;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (isHebrewLetter(w[i])) {
      ++letters;
      last = static_cast<int>(i);
    } else if (!isHebrewMark(w[i])) {
      return false;
    } else if (letters == 0 && w[i] < 0x05F0) {
      return false;  // a point with no letter before it
    }
  }
  // Only positions before the last letter are checked, so points after it do not matter.
  for (int i = 0; i < last; ++i) {
    if (finals.find(w[static_cast<std::size_t>(i)]) != std::u16string::npos) return false;
  }
  return letters < 2 || plains.find(w[static_cast<std::size_t>(last)]) == std::u16string::npos;
}

bool cyrillicWord(const std::u16string& w) {
  static const std::u16string vowels =
      u"\u0430\u0435\u0438\u043E\u0443\u044B\u044D\u044E\u044F\u0451\u0456\u0457\u0454"
      u"\u0410\u0415\u0418\u041E\u0423\u042B\u042D\u042E\u042F\u0401\u0406\u0407\u0404";
  const auto isVowel = [&](char16_t c) { return vowels.find(c) != std::u16string::npos; };
  for (char16_t c : w) {
    if (!isCyrillic(c)) return false;
  }
  if (!caseShapeOk(w)) return false;
  bool vowel = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char16_t c = w[i];
    vowel = vowel || isVowel(c);
    // Short i after a consonant, and the signs or yery first, do not occur.
    if ((c == 0x0439 || c == 0x0419) && i > 0 && !isVowel(w[i - 1])) return false;
    // Shcha before another consonant does not occur either.
    if ((c == 0x0449 || c == 0x0429) && i + 1 < w.size() && !isVowel(w[i + 1]) &&
        w[i + 1] != 0x044C)
      return false;
    if (i == 0 && w.size() > 1 &&
        (c == 0x044A || c == 0x044C || c == 0x044B || c == 0x042A || c == 0x042C || c == 0x042B))
      return false;
  }
  // A word of three or more letters needs a vowel; shorter ones pass without one.
  return vowel || w.size() < 3;
}

bool greekWord(const std::u16string& w) {
  static const std::u16string vowels =
      u"\u03B1\u03B5\u03B7\u03B9\u03BF\u03C5\u03C9\u03AC\u03AD\u03AE\u03AF\u03CC\u03CD\u03CE"
      u"\u03CA\u03CB\u0390\u03B0\u0391\u0395\u0397\u0399\u039F\u03A5\u03A9\u0386\u0388\u0389"
      u"\u038A\u038C\u038E\u038F";
  static const std::u16string accented = u"\u03AC\u03AD\u03AE\u03AF\u03CC\u03CD\u03CE\u0390\u03B0";
  const auto isVowel = [&](char16_t c) { return vowels.find(c) != std::u16string::npos; };
  bool vowel = false, accent = false, lower = true;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char16_t c = w[i];
    if (!isGreek(c)) return false;
    if (c == 0x03C2 && i + 1 != w.size()) return false;  // final sigma inside
    // Diaeresis only on a vowel after another vowel.
    if ((c == 0x03CA || c == 0x03CB || c == 0x0390 || c == 0x03B0) &&
        (i == 0 || !isVowel(w[i - 1])))
      return false;
    vowel = vowel || isVowel(c);
    accent = accent || accented.find(c) != std::u16string::npos;
    lower = lower && !isUpper(c);
  }
  // This applies only to words longer than one letter.
  if (w.size() > 1 && w.back() == 0x03C3) return false;  // plain sigma at the end
  // Greek words end in a vowel, nu, sigma or rho.
  const char16_t last = w.back();
  // A capital last letter is exempt from this ending rule.
  if (w.size() > 1 && !isUpper(last) && !isVowel(last) && last != 0x03BD && last != 0x03C2 &&
      last != 0x03C1)
    return false;
  // Words of several syllables carry an accent, except in capitals.
  if (lower && w.size() >= 5 && !accent) return false;
  return caseShapeOk(w) && (vowel || w.size() < 3);
}

bool arabicWord(const std::u16string& w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Arabic gets no spelling rules: the word passes if it has only letters and marks, and a mark
    // is not first.
    if (isArabicMark(w[i]) ? i == 0 : !isArabicLetter(w[i])) return false;
  }
  return true;
}

// Latin text carries its accented letters among plain ones.
bool latinWord(const std::u16string& w, int high) {
  int ascii = 0;
  for (char16_t c : w) {
    if (!isLatinLetter(c)) return false;
    ascii += isAsciiLetter(c);
  }
  return caseShapeOk(w) && (high <= ascii || w.size() == 1);
}

bool plausible(Script s, const std::u16string& w, int high) {
  switch (s) {
    case Script::Hebrew:
      return hebrewWord(w);
    case Script::Cyrillic:
      return cyrillicWord(w);
    case Script::Greek:
      return greekWord(w);
    case Script::Arabic:
      return arabicWord(w);
    case Script::Latin:
      return latinWord(w, high);
  }
  return false;
}

struct Score {
  int good = 0;   // bytes above 0x7F in plausible words
  int total = 0;  // bytes above 0x7F in words, and undefined ones
  // A reading with no high bytes in words and no undefined bytes scores 0.
  double Value() const { return total == 0 ? 0 : static_cast<double>(good) / total; }
};

// bytes is indexed by the position in text, so the conversion must give exactly one UTF-16 unit
// per input byte.
void scoreText(const Candidate& c, const std::string& bytes, Score& score) {
  const std::u16string text = tags::CodePageToUnicode(c.cp, bytes);
  std::u16string word;
  int high = 0;
  const auto endWord = [&] {
    // Words of plain ASCII add nothing to either count, so English words inside other text do not
    // dilute the score.
    if (high > 0) {
      score.total += high;
      if (plausible(c.script, word, high)) score.good += high;
    }
    word.clear();
    high = 0;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    const bool highByte = static_cast<unsigned char>(bytes[i]) >= 0x80;
    if (isWordChar(ch)) {
      word += ch;
      high += highByte;
    } else {
      endWord();
      // An undefined byte counts only toward the total and can never be good, so it lowers that
      // reading's share.
      if (ch == 0xFFFD) ++score.total;  // a byte this code page does not define
    }
  }
  // Flushes the word that runs to the end of the text.
  endWord();
}

bool hasHighByte(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool latinFamily(TCodePage cp) {
  return cp == TCodePage::cpWindows1250 || cp == TCodePage::cpWindows1252 ||
         cp == TCodePage::cpWindows1254 || cp == TCodePage::cpWindows1257 ||
         cp == TCodePage::cpISO8859_1;
}

}  // namespace

TCodePageGuess GuessCodePage(const std::vector<std::string>& texts,
                             const std::vector<TCodePage>& hints) {
  TCodePageGuess guess;
  // With no high byte anywhere there is nothing to decide, and the other fields keep their
  // defaults.
  guess.Found = std::any_of(texts.begin(), texts.end(), hasHighByte);
  if (!guess.Found) return guess;

  constexpr std::size_t n = sizeof kCandidates / sizeof kCandidates[0];
  double scores[n];
  for (std::size_t i = 0; i < n; ++i) {
    Score s;
    // One Score gathers over all texts, so the value is a pooled share where longer texts weigh
    // more.
    for (const std::string& t : texts) scoreText(kCandidates[i], t, s);
    scores[i] = s.Value();
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (scores[i] > scores[best]) best = i;
  }
  // Readings the bytes cannot tell from the best one; a hint picks among them.
  constexpr double kTie = 0.05;
  bool tied = false;
  // For example, with the best at 0.90, any other reading at 0.85 or higher makes a tie.
  for (std::size_t i = 0; i < n; ++i)
    tied = tied || (i != best && scores[i] >= scores[best] - kTie);
  bool hinted = false;
  if (tied) {
    // Hints are tried in order; the first one naming a candidate inside the tie band wins, even if
    // that candidate is already the best. A hint for a code page outside the table is ignored.
    for (TCodePage h : hints) {
      for (std::size_t i = 0; i < n && !hinted; ++i) {
        if (kCandidates[i].cp == h && scores[i] >= scores[best] - kTie) {
          best = i;
          hinted = true;
        }
      }
      if (hinted) break;
    }
  }
  double second = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i != best) second = std::max(second, scores[i]);
  }
  const Candidate& chosen = kCandidates[best];
  guess.CodePage = chosen.cp;
  guess.Latin = chosen.script == Script::Latin;
  // For example, best 0.95 and second 0.50 give 0.70, or 0.95 with a hint. The result is clamped
  // to 0..1, and it is computed before any Latin swap below.
  guess.Confidence = std::clamp(scores[best] - second / 2 + (hinted ? 0.25 : 0.0), 0.0, 1.0);
  // Scoring tried only 1252 for Latin text, so the first hint from the Latin family (1250, 1252,
  // 1254, 1257 or ISO 8859-1) replaces it.
  if (guess.Latin) {
    for (TCodePage h : hints) {
      if (latinFamily(h)) {
        guess.CodePage = h;
        break;
      }
    }
  }
  std::string reason;
  // Below 0.8 the reason names no script, though CodePage is still set to the best reading.
  if (scores[best] < 0.8) {
    reason = "mixed or unclear text";
  } else {
    reason = std::string(chosen.name) + " text";
    if (hinted) reason += ", as the locale or the neighbouring files suggest";
    // An unhinted tie lists every other reading inside the band after the chosen one.
    if (tied && !hinted) {
      for (std::size_t i = 0; i < n; ++i) {
        if (i != best && scores[i] >= scores[best] - kTie)
          reason += std::string(" or ") + kCandidates[i].name;
      }
    }
  }
  guess.Reason = reason;
  return guess;
}

}  // namespace varlo::tools
