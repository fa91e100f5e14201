/*
 * Converts text between UTF-16 and UTF-8, and between UTF-16 and single-byte Windows code pages or
 * ISO-8859-1. It also maps letter case and compares texts without regard to case. makeTables
 * computes each code page's tables at compile time from its upper half: byte to unit, a two-level
 * unit-to-byte index, and byte case maps. The ANSI routines use AnsiCodePage. It prefers the code
 * page set by a TThreadCodePage on the calling thread, and otherwise reads a process-wide atomic
 * setting that starts from DefaultCodePage. Unit case mapping covers ASCII, Latin-1 and a few
 * further letters, and the byte case maps are derived from it.
 */
#include "text_codec.h"

#include <atomic>

#include "code_page_choice.h"

namespace varlo::tags {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kUnmappable = '?';
// An undefined position decodes to U+FFFD, and makeTables gives it no reverse entry.
constexpr char16_t kUndef = kReplacement;  // an undefined position of a code page

// The upper halves (0x80..0xFF) of the Windows code pages, made from iconv at
// build time (kHigh874, kHigh1250 .. kHigh1258); the lower halves are ASCII.
#include "code_page_tables.inc"

// Everything about one code page: byte -> unit, unit -> byte, byte case maps.
struct CodePageTables {
  char16_t toUnicode[256];
  // Unit -> byte in two levels: page[unit >> 8] picks a block of 256 bytes;
  // block 0 is all zero (unmapped). Zero in a block means unmapped too (only
  // U+0000 maps to byte 0, and units below 0x80 never use the blocks).
  std::uint8_t page[256];
  std::uint8_t blocks[8][256];  // enough for every code page here
  // These are byte-to-byte case maps. They keep the byte unchanged where the code page lacks the
  // other form of the letter.
  std::uint8_t upper[256];
  std::uint8_t lower[256];
};

// 0xF7, the division sign, has no case and is skipped. 0xFF maps outside Latin-1, to U+0178.
constexpr char16_t upperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c < 0x100) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x0178;
    return c;
  }
  switch (c) {
    case 0x0153:
      return 0x0152;  // oe ligature
    case 0x0161:
      return 0x0160;  // s caron
    case 0x017E:
      return 0x017D;  // z caron
    default:
      return c;
  }
}

// This mirrors upperChar. 0xD7 is skipped, 0xDF lies outside the range and stays, and U+0178
// returns to 0xFF.
constexpr char16_t lowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c < 0x100) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
  }
  switch (c) {
    case 0x0152:
      return 0x0153;
    case 0x0160:
      return 0x0161;
    case 0x0178:
      return 0x00FF;
    case 0x017D:
      return 0x017E;
    default:
      return c;
  }
}

// This is only meaningful for units of 0x80 and up. Blocks are never filled below 0x80, so ASCII
// units would read 0, the same value as "not in this code page".
constexpr std::uint8_t lookUp(const CodePageTables& t, char16_t u) {
  return t.blocks[t.page[u >> 8]][u & 0xFF];
}

// high == nullptr: ISO-8859-1, the identity on 0..0xFF.
constexpr CodePageTables makeTables(const char16_t* high) {
  CodePageTables t{};
  // Blocks are numbered from 1 because 0 is the shared empty block. The tables are built in a
  // constant expression, so a code page needing more than seven blocks would index past blocks and
  // fail to compile.
  int nextBlock = 1;
  for (int b = 0; b < 256; ++b) {
    char16_t u = static_cast<char16_t>(b);
    if (b >= 0x80 && high != nullptr) u = high[b - 0x80];
    t.toUnicode[b] = u;
    if (b < 0x80 || u == kUndef) continue;
    int hi = u >> 8;
    if (t.page[hi] == 0) t.page[hi] = static_cast<std::uint8_t>(nextBlock++);
    t.blocks[t.page[hi]][u & 0xFF] = static_cast<std::uint8_t>(b);
  }
  // The byte case maps follow the unit case maps wherever the code page holds
  // both forms of the letter.
  for (int b = 0; b < 256; ++b) {
    t.upper[b] = t.lower[b] = static_cast<std::uint8_t>(b);
    char16_t u = t.toUnicode[b];
    if (u == kUndef) continue;
    char16_t up = upperChar(u), lo = lowerChar(u);
    if (up != u) {
      // Example with the ISO-8859-1 tables: byte 0xE9 is U+00E9, whose upper case U+00C9 is found
      // at byte 0xC9. Byte 0xFF is U+00FF, whose upper case U+0178 lies on a page with no block,
      // so lookUp yields 0 and upper[0xFF] stays 0xFF.
      std::uint8_t ub = up < 0x80 ? static_cast<std::uint8_t>(up) : lookUp(t, up);
      if (ub != 0) t.upper[b] = ub;
    }
    if (lo != u) {
      std::uint8_t lb = lo < 0x80 ? static_cast<std::uint8_t>(lo) : lookUp(t, lo);
      if (lb != 0) t.lower[b] = lb;
    }
  }
  return t;
}

constexpr CodePageTables kTables874 = makeTables(kHigh874);
constexpr CodePageTables kTables1250 = makeTables(kHigh1250);
constexpr CodePageTables kTables1251 = makeTables(kHigh1251);
constexpr CodePageTables kTables1252 = makeTables(kHigh1252);
constexpr CodePageTables kTables1253 = makeTables(kHigh1253);
constexpr CodePageTables kTables1254 = makeTables(kHigh1254);
constexpr CodePageTables kTables1255 = makeTables(kHigh1255);
constexpr CodePageTables kTables1256 = makeTables(kHigh1256);
constexpr CodePageTables kTables1257 = makeTables(kHigh1257);
constexpr CodePageTables kTables1258 = makeTables(kHigh1258);
constexpr CodePageTables kTables8859 = makeTables(nullptr);

// The Windows-1255 tables also serve any value not listed.
const CodePageTables& tablesOf(TCodePage cp) {
  switch (cp) {
    case TCodePage::cpWindows874:
      return kTables874;
    case TCodePage::cpWindows1250:
      return kTables1250;
    case TCodePage::cpWindows1251:
      return kTables1251;
    case TCodePage::cpWindows1252:
      return kTables1252;
    case TCodePage::cpWindows1253:
      return kTables1253;
    case TCodePage::cpWindows1254:
      return kTables1254;
    case TCodePage::cpWindows1256:
      return kTables1256;
    case TCodePage::cpWindows1257:
      return kTables1257;
    case TCodePage::cpWindows1258:
      return kTables1258;
    case TCodePage::cpISO8859_1:
      return kTables8859;
    case TCodePage::cpWindows1255:
    default:
      return kTables1255;
  }
}

// Being a function-local static, the default is read on first use. Relaxed loads and stores order
// no other memory, only this value.
std::atomic<TCodePage>& codePageSetting() {
  static std::atomic<TCodePage> setting{DefaultCodePage()};
  return setting;
}

constexpr bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Each byte goes through the 256-entry map, so the length never changes.
std::string mapBytes(const std::string& text, const std::uint8_t (&map)[256]) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<char>(map[static_cast<std::uint8_t>(text[i])]);
  }
  return out;
}

}  // namespace

namespace {
// The code page of this thread's TThreadCodePage, -1 outside one.
thread_local int threadCodePage = -1;
}  // namespace

TCodePage AnsiCodePage() {
  if (threadCodePage >= 0) return static_cast<TCodePage>(threadCodePage);
  return codePageSetting().load(std::memory_order_relaxed);
}

// The thread's previous override is saved and restored on destruction, so nested scopes unwind
// like a stack. Each object must be destroyed on the thread that made it, in reverse order of
// creation.
TThreadCodePage::TThreadCodePage(TCodePage cp) : FOuter(threadCodePage) {
  threadCodePage = static_cast<int>(cp);
}

TThreadCodePage::~TThreadCodePage() { threadCodePage = FOuter; }

// Threads inside a TThreadCodePage keep their own code page until that scope ends.
void SetAnsiCodePage(TCodePage cp) { codePageSetting().store(cp, std::memory_order_relaxed); }

// One unit per byte; an undefined byte becomes U+FFFD.
std::u16string CodePageToUnicode(TCodePage cp, const std::uint8_t* data, std::size_t size) {
  const char16_t* map = tablesOf(cp).toUnicode;
  std::u16string out(size, u'\0');
  char16_t* d = out.data();
  for (std::size_t i = 0; i < size; ++i) d[i] = map[data[i]];
  return out;
}

std::u16string CodePageToUnicode(TCodePage cp, const std::string& bytes) {
  return CodePageToUnicode(cp, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// One byte per unit: ASCII passes through, and other units go through the reverse index. A unit
// the code page lacks becomes '?'.
std::string UnicodeToCodePage(TCodePage cp, const std::u16string& text) {
  const CodePageTables& t = tablesOf(cp);
  std::string out(text.size(), '\0');
  char* d = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u < 0x80) {
      d[i] = static_cast<char>(u);
    } else {
      std::uint8_t b = lookUp(t, u);
      d[i] = b != 0 ? static_cast<char>(b) : kUnmappable;
    }
  }
  return out;
}

std::u16string AnsiToUnicode(const std::uint8_t* data, std::size_t size) {
  return CodePageToUnicode(AnsiCodePage(), data, size);
}

std::u16string AnsiToUnicode(const std::string& bytes) {
  return CodePageToUnicode(AnsiCodePage(), bytes);
}

std::string UnicodeToAnsi(const std::u16string& text) {
  return UnicodeToCodePage(AnsiCodePage(), text);
}

// Decoding is lenient: each malformed, truncated, overlong, surrogate or above-U+10FFFF sequence
// becomes one U+FFFD. Example: E2 82 AC gives U+20AC, while E2 82 41 gives U+FFFD and then 'A'.
std::u16string DecodeUTF8(const std::uint8_t* data, std::size_t size) {
  // Every unit written covers at least one byte (a pair covers four).
  std::u16string out(size, u'\0');
  char16_t* d = out.data();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t b = data[i];
    if (b < 0x80) {
      *d++ = b;
      ++i;
      continue;
    }
    std::size_t need;             // continuation bytes the lead asks for
    std::uint32_t value;          // the lead's payload bits
    std::uint32_t least;          // smallest value that needs this many bytes
    if (b < 0xC0 || b >= 0xFE) {  // stray continuation, FE, FF
      *d++ = kReplacement;
      ++i;
      continue;
    } else if (b < 0xE0) {
      need = 1, value = b & 0x1Fu, least = 0x80;
    } else if (b < 0xF0) {
      need = 2, value = b & 0x0Fu, least = 0x800;
    } else if (b < 0xF8) {
      need = 3, value = b & 0x07u, least = 0x10000;
    } else if (b < 0xFC) {
      // Five- and six-byte leads are still parsed so that their continuation bytes are consumed.
      // Their least value is above U+10FFFF, so they always give U+FFFD.
      need = 4, value = b & 0x03u, least = 0x200000;
    } else {
      need = 5, value = b & 0x01u, least = 0x4000000;
    }
    std::size_t j = i + 1;
    // j never exceeds size, so size - j cannot wrap. A sequence cut off by the end of the data
    // reads only the bytes present.
    const std::size_t end = (size - j < need) ? size : j + need;
    while (j < end && (data[j] & 0xC0) == 0x80) {
      value = (value << 6) | (data[j] & 0x3Fu);
      ++j;
    }
    const bool complete = j - i - 1 == need;
    // Resuming at j means a broken sequence consumes its lead and only the continuation bytes it
    // actually has.
    i = j;
    if (!complete || value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      *d++ = kReplacement;
    } else if (value >= 0x10000) {
      // Example: U+1F600 becomes 0xF600, giving D83D and DE00.
      value -= 0x10000;
      *d++ = static_cast<char16_t>(0xD800 + (value >> 10));
      *d++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      *d++ = static_cast<char16_t>(value);
    }
  }
  // The buffer was sized for one unit per byte, so it is trimmed to what was written.
  out.resize(static_cast<std::size_t>(d - out.data()));
  return out;
}

std::u16string DecodeUTF8(const std::string& bytes) {
  return DecodeUTF8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// This must count exactly what EncodeUTF8 writes, because EncodeUTF8 sizes its buffer with it and
// then writes through a raw pointer.
std::size_t UTF8Length(const std::u16string& text) {
  std::size_t len = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      len += 1;
    } else if (u < 0x800) {
      len += 2;
    } else if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(text[i + 1])) {
      len += 4;
      ++i;
    } else {
      len += 3;  // the rest of the BMP, and U+FFFD for an unpaired surrogate
    }
  }
  return len;
}

std::string EncodeUTF8(const std::u16string& text) {
  std::string out(UTF8Length(text), '\0');
  char* d = out.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t u = text[i];
    if (u < 0x80) {
      *d++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *d++ = static_cast<char>(0xC0 | (u >> 6));
      *d++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (isHighSurrogate(static_cast<char16_t>(u)) && i + 1 < n &&
               isLowSurrogate(text[i + 1])) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
      const std::uint32_t v = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
      *d++ = static_cast<char>(0xF0 | (v >> 18));
      *d++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
      *d++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (v & 0x3F));
    } else {
      // An unpaired surrogate is written as U+FFFD (EF BF BD), three bytes, as UTF8Length counted.
      if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
      *d++ = static_cast<char>(0xE0 | (u >> 12));
      *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

char16_t UpperCaseChar(char16_t c) { return upperChar(c); }
char16_t LowerCaseChar(char16_t c) { return lowerChar(c); }

std::u16string UpperCase(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = upperChar(c);
  return out;
}

std::u16string LowerCase(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lowerChar(c);
  return out;
}

// Units that are equal as they stand, or after upperChar, match. This is the same test CompareText
// uses, so the two agree on what counts as equal.
bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && upperChar(a[i]) != upperChar(b[i])) return false;
  }
  return true;
}

// Upper-cased units are ordered by value, and on a common prefix the shorter text sorts first.
// TSortedList and the longest-name genre search rely on this.
int CompareText(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = upperChar(a[i]), y = upperChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string UpperCaseAnsi(TCodePage cp, const std::string& text) {
  return mapBytes(text, tablesOf(cp).upper);
}

std::string LowerCaseAnsi(TCodePage cp, const std::string& text) {
  return mapBytes(text, tablesOf(cp).lower);
}

std::string UpperCaseAnsi(const std::string& text) { return UpperCaseAnsi(AnsiCodePage(), text); }

std::string LowerCaseAnsi(const std::string& text) { return LowerCaseAnsi(AnsiCodePage(), text); }

// The answer is true when the text would not survive a round trip through the current ANSI code
// page. A unit above 255 gives true and pure ASCII gives false, both without converting.
bool TextNeedsUnicode(const std::u16string& text) {
  bool upper = false;
  for (char16_t c : text) {
    if (c > 255) return true;
    if (c >= 0x80) upper = true;
  }
  return upper && AnsiToUnicode(UnicodeToAnsi(text)) != text;
}

bool IsHebrewText(const std::u16string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c >= 224 && c <= 250) || (c >= 0x05D0 && c <= 0x05EA)) return true;
  }
  return false;
}

}  // namespace varlo::tags
