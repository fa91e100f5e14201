// Which single-byte code page 8-bit text is read in: named by the user
// (VARLO_CODEPAGE, or the settings file through ApplyCodePageSetting), else
// derived from the user's locale as a Windows system derives its ANSI code
// page from its locale.
#pragma once

#include <string>

#include "text_codec.h"

namespace varlo::tags {

// Every code page, in a fixed order (the Windows ones by number, then ISO-8859-1).
inline constexpr TCodePage kAllCodePages[] = {
    TCodePage::cpWindows874,  TCodePage::cpWindows1250, TCodePage::cpWindows1251,
    TCodePage::cpWindows1252, TCodePage::cpWindows1253, TCodePage::cpWindows1254,
    TCodePage::cpWindows1255, TCodePage::cpWindows1256, TCodePage::cpWindows1257,
    TCodePage::cpWindows1258, TCodePage::cpISO8859_1};

// "1255", "cp1255", "windows-1255" and "win1255" (letter case ignored) name
// Windows-1255, and so on for 874 and 1250 to 1258; "8859-1", "iso-8859-1" and
// "latin1" name ISO-8859-1. False for anything else.
bool CodePageFromName(const std::string& name, TCodePage& out);
// The short name: "1255", "874", "8859-1".
std::string CodePageName(TCodePage cp);

// The code page of a locale name such as "he_IL.UTF-8" or "sr_RS@latin",
// chosen by its language: Hebrew and Yiddish 1255; Arabic, Persian and Urdu
// 1256; Russian, Ukrainian, Belarusian, Bulgarian, Macedonian and Serbian
// (Cyrillic) 1251; Greek 1253; Turkish and Azerbaijani 1254; the Central
// European languages and Serbian in Latin letters 1250; Estonian, Latvian and
// Lithuanian 1257; Vietnamese 1258; Thai 874; anything else, "C" and "POSIX"
// included, 1252.
TCodePage CodePageForLocale(const std::string& locale);
// The locale that decides text: the first non-empty of LC_ALL, LC_CTYPE, LANG
// ("C" when none is set).
std::string CharacterLocale();

// The code page VARLO_CODEPAGE names; false when it is unset or names none.
bool CodePageFromEnvironment(TCodePage& out);
// VARLO_CODEPAGE when it names one, else CodePageForLocale(CharacterLocale()).
TCodePage DefaultCodePage();

// The settings file's choice: makes the named code page the library-wide one,
// unless VARLO_CODEPAGE names one (the environment wins). An empty or unknown
// name changes nothing. True when the code page was set.
bool ApplyCodePageSetting(const std::string& name);

}  // namespace varlo::tags
