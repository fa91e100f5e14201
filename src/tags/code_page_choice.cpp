/*
 * Maps code page names and locale names to TCodePage and picks the library-wide default. A name is
 * lower-cased and stripped of a "windows-", "cp" or "win" prefix, then matched by its number
 * against kWindowsPages. A locale is cut down to its language and matched against kLanguages.
 * DefaultCodePage lets VARLO_CODEPAGE override the locale. ApplyCodePageSetting keeps that
 * precedence for the settings file and calls SetAnsiCodePage only when the environment names no
 * page and the given name is valid.
 */
#include "code_page_choice.h"

#include <cstdlib>

namespace varlo::tags {
namespace {

struct Named {
  int number;
  TCodePage cp;
};

// CodePageName searches this table too, so any page absent from it, namely ISO-8859-1, gets the
// name "8859-1".
constexpr Named kWindowsPages[] = {
    {874, TCodePage::cpWindows874},   {1250, TCodePage::cpWindows1250},
    {1251, TCodePage::cpWindows1251}, {1252, TCodePage::cpWindows1252},
    {1253, TCodePage::cpWindows1253}, {1254, TCodePage::cpWindows1254},
    {1255, TCodePage::cpWindows1255}, {1256, TCodePage::cpWindows1256},
    {1257, TCodePage::cpWindows1257}, {1258, TCodePage::cpWindows1258},
};

struct Language {
  const char* code;
  TCodePage cp;
};

// Searched in order until the first match; a language not listed here gets 1252 from
// CodePageForLocale.
constexpr Language kLanguages[] = {
    {"he", TCodePage::cpWindows1255}, {"iw", TCodePage::cpWindows1255},
    {"yi", TCodePage::cpWindows1255}, {"ar", TCodePage::cpWindows1256},
    {"fa", TCodePage::cpWindows1256}, {"ur", TCodePage::cpWindows1256},
    {"ru", TCodePage::cpWindows1251}, {"uk", TCodePage::cpWindows1251},
    {"be", TCodePage::cpWindows1251}, {"bg", TCodePage::cpWindows1251},
    {"mk", TCodePage::cpWindows1251}, {"sr", TCodePage::cpWindows1251},
    {"el", TCodePage::cpWindows1253}, {"tr", TCodePage::cpWindows1254},
    {"az", TCodePage::cpWindows1254}, {"pl", TCodePage::cpWindows1250},
    {"cs", TCodePage::cpWindows1250}, {"sk", TCodePage::cpWindows1250},
    {"hu", TCodePage::cpWindows1250}, {"sl", TCodePage::cpWindows1250},
    {"hr", TCodePage::cpWindows1250}, {"bs", TCodePage::cpWindows1250},
    {"ro", TCodePage::cpWindows1250}, {"sq", TCodePage::cpWindows1250},
    {"et", TCodePage::cpWindows1257}, {"lv", TCodePage::cpWindows1257},
    {"lt", TCodePage::cpWindows1257}, {"vi", TCodePage::cpWindows1258},
    {"th", TCodePage::cpWindows874},
};

// Lowers only A to Z and leaves every other byte as it is, so the result does not depend on the
// process locale.
std::string lowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// On a match, rest receives what follows the prefix; on no match, rest keeps its old value.
bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (s.compare(0, p.size(), p) != 0) return false;
  rest = s.substr(p.size());
  return true;
}

}  // namespace

bool CodePageFromName(const std::string& name, TCodePage& out) {
  const std::string n = lowerAscii(name);
  if (n == "8859-1" || n == "iso-8859-1" || n == "iso8859-1" || n == "latin1") {
    out = TCodePage::cpISO8859_1;
    return true;
  }
  std::string digits = n;
  std::string rest;
  // "windows-" must be tried before "win", or "windows-1255" would leave "dows-1255" and fail the
  // digit check.
  if (startsWith(n, "windows-", rest) || startsWith(n, "cp", rest) || startsWith(n, "win", rest)) {
    digits = rest;
  }
  // At most four digits, no leading zero and nothing but digits, so atoi cannot overflow. "01252"
  // and "+1252" are refused, and "cp" alone leaves no digits and fails.
  if (digits.empty() || digits.size() > 4 || digits[0] == '0') return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // A well-formed number that is not in the table, such as "1200", still returns false and leaves
  // out untouched.
  const int number = std::atoi(digits.c_str());
  for (const Named& p : kWindowsPages) {
    if (p.number == number) {
      out = p.cp;
      return true;
    }
  }
  return false;
}

std::string CodePageName(TCodePage cp) {
  for (const Named& p : kWindowsPages) {
    if (p.cp == cp) return std::to_string(p.number);
  }
  return "8859-1";
}

// "sr_RS@latin" gives language "sr" and modifier "latin", hence 1250. "he_IL.UTF-8" gives "he",
// hence 1255. A name with no '_', '.' or '@' is all language, so "C" and "POSIX" fall through to
// 1252.
TCodePage CodePageForLocale(const std::string& locale) {
  const std::string l = lowerAscii(locale);
  const std::size_t end = l.find_first_of("_.@");
  const std::string language = l.substr(0, end);
  const std::size_t at = l.find('@');
  const std::string modifier = at == std::string::npos ? std::string() : l.substr(at + 1);
  if (language == "sr" && modifier == "latin") return TCodePage::cpWindows1250;
  for (const Language& entry : kLanguages) {
    if (language == entry.code) return entry.cp;
  }
  return TCodePage::cpWindows1252;
}

// An empty variable is skipped, just like an unset one, so LC_ALL="" defers to LC_CTYPE.
std::string CharacterLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

bool CodePageFromEnvironment(TCodePage& out) {
  const char* env = std::getenv("VARLO_CODEPAGE");
  return env != nullptr && CodePageFromName(env, out);
}

TCodePage DefaultCodePage() {
  TCodePage cp;
  if (CodePageFromEnvironment(cp)) return cp;
  return CodePageForLocale(CharacterLocale());
}

// The environment check comes first: a valid VARLO_CODEPAGE blocks even a valid name, while an
// unset or unknown VARLO_CODEPAGE lets the setting through.
bool ApplyCodePageSetting(const std::string& name) {
  TCodePage ignored, cp;
  if (CodePageFromEnvironment(ignored) || !CodePageFromName(name, cp)) return false;
  SetAnsiCodePage(cp);
  return true;
}

}  // namespace varlo::tags
