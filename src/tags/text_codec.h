// Conversions between the library's UTF-16 text and bytes: the single-byte
// ("ANSI") code page, UTF-8, and the edges (UTF-8 for files and JSON).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varlo::tags {

// The single-byte code pages: the Windows code pages and ISO-8859-1. The
// first three keep their ordinals.
enum class TCodePage : std::uint8_t {
  cpWindows1255,
  cpWindows1252,
  cpISO8859_1,
  cpWindows874,
  cpWindows1250,
  cpWindows1251,
  cpWindows1253,
  cpWindows1254,
  cpWindows1256,
  cpWindows1257,
  cpWindows1258,
};

// The library-wide single-byte code page: at first use DefaultCodePage()
// (code_page_choice.h: VARLO_CODEPAGE, else the user's locale). A thread
// inside a TThreadCodePage reads its own instead.
TCodePage AnsiCodePage();
void SetAnsiCodePage(TCodePage cp);

// For its life, the calling thread reads and writes 8-bit text in cp, whatever
// the library-wide code page: a tool working on several files at once, each
// in a code page of its own.
class TThreadCodePage {
 public:
  explicit TThreadCodePage(TCodePage cp);
  ~TThreadCodePage();
  TThreadCodePage(const TThreadCodePage&) = delete;
  TThreadCodePage& operator=(const TThreadCodePage&) = delete;

 private:
  int FOuter;
};

// One UTF-16 unit per byte and one byte per unit, so that the length of the
// single-byte form is always the number of units (combining marks stay
// characters of their own). Bytes without a mapping in the code page (its
// undefined positions) become U+FFFD on decode; units that the code page cannot hold (surrogates
// and U+FFFD included) become '?'. Every code page is ASCII below 0x80.
std::u16string CodePageToUnicode(TCodePage cp, const std::uint8_t* data, std::size_t size);
std::u16string CodePageToUnicode(TCodePage cp, const std::string& bytes);
std::string UnicodeToCodePage(TCodePage cp, const std::u16string& text);

// True when the text cannot be written as single-byte text: a character above
// 255, or one the code page does not hold (which would turn into '?').
bool TextNeedsUnicode(const std::u16string& text);

std::u16string AnsiToUnicode(const std::uint8_t* data, std::size_t size);
std::u16string AnsiToUnicode(const std::string& bytes);
std::string UnicodeToAnsi(const std::u16string& text);

// UTF-8 as tags hold it: malformed or cut sequences give U+FFFD for the bytes
// they cover, 5- and 6-byte forms are decoded, values above U+10FFFF become
// U+FFFD, values above U+FFFF become surrogate pairs.
// Precisely: a lead byte C0..FD starts a sequence of 2..6 bytes; it and the
// continuation bytes (80..BF) that follow it, up to the length the lead asks
// for, are one sequence. A sequence that is cut off (by the end or by a byte
// that is not a continuation) gives one U+FFFD and decoding resumes at that
// byte. A complete sequence gives one U+FFFD when it is overlong (RFC 3629),
// encodes a surrogate (U+D800..U+DFFF) or a value above U+10FFFF (every 5- and
// 6-byte form). A stray continuation byte, FE and FF give one U+FFFD each.
// The result never holds an unpaired surrogate and has at most one unit per byte.
std::u16string DecodeUTF8(const std::uint8_t* data, std::size_t size);
std::u16string DecodeUTF8(const std::string& bytes);
// A surrogate pair becomes one 4-byte sequence; an unpaired surrogate U+FFFD.
std::string EncodeUTF8(const std::u16string& text);
std::size_t UTF8Length(const std::u16string& text);

// Edge helpers with the usual names.
inline std::string ToUtf8(const std::u16string& text) { return EncodeUTF8(text); }
inline std::u16string FromUtf8(const std::string& text) { return DecodeUTF8(text); }

// Letter-case helpers for comparisons that ignore case (ASCII and the Latin-1
// letters, plus the pairs Windows-1252 adds: S/Z/OE with caron or ligature and
// Y with diaeresis; Hebrew has no case). Unit by unit, so lengths never change.
// SameText and CompareText compare the upper-case forms unit by unit;
// CompareText returns -1, 0 or 1.
char16_t UpperCaseChar(char16_t c);
char16_t LowerCaseChar(char16_t c);
std::u16string UpperCase(const std::u16string& text);
std::u16string LowerCase(const std::u16string& text);
bool SameText(const std::u16string& a, const std::u16string& b);
int CompareText(const std::u16string& a, const std::u16string& b);
// Single-byte text in a code page (the library-wide one when not given): the
// same letters as above where the code page holds both cases (so in
// Windows-1255 only ASCII letters change; the Hebrew bytes never do).
std::string UpperCaseAnsi(const std::string& text);
std::string LowerCaseAnsi(const std::string& text);
std::string UpperCaseAnsi(TCodePage cp, const std::string& text);
std::string LowerCaseAnsi(TCodePage cp, const std::string& text);

// True when a character other than the last is a Hebrew letter, either as
// Unicode or as a Windows-1255 byte read as Latin-1 (224..250); it decides
// Hebrew names, right-to-left reading and the Hebrew Wikipedia.
bool IsHebrewText(const std::u16string& text);

}  // namespace varlo::tags
