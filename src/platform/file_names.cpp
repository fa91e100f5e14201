/*
 * Converts file name bytes to UTF-16 and back without losing any byte. Well-formed UTF-8 decodes
 * normally, and each byte that cannot be decoded becomes 0xDC00 plus that byte, which
 * FileNameBytes turns back into the same byte. ShownFileName swaps those escapes for U+FFFD for
 * display. Bytes below 0x80 always decode, so escapes fall only in DC80 to DCFF.
 */
#include "platform/file_names.h"

namespace varlo::platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of s and its code
// point, or 0. Overlong forms, encoded surrogates and values past U+10FFFF are
// not well formed, so an escape can never be spelt in UTF-8 and read back.
std::size_t decodeOne(std::string_view s, char32_t& cp) {
  const auto b = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t n;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, min = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, min = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, min = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off at the end of the input fails, so each of its bytes is escaped on its own.
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (!isContinuation(b(i))) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // For example, E0 80 80 gives 0, below 0x800, and fails. ED B2 80 gives 0xDC80, a surrogate, and
  // fails too, so no UTF-8 spells an escape.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string FileNameText(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t cp = 0;
    const std::size_t n = decodeOne(bytes, cp);
    if (n == 0) {
      // For example, the byte 0xFF becomes U+DCFF.
      out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
      continue;
    }
    if (cp >= 0x10000) {
      // A surrogate pair: for U+1F600, 0xF600 >> 10 is 0x3D, giving D83D, and 0xF600 & 0x3FF is
      // 0x200, giving DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    bytes.remove_prefix(n);
  }
  return out;
}

std::string FileNameBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (isEscape(c)) {
      out += static_cast<char>(c - kEscapeBase);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      // A high surrogate followed by any low surrogate is taken as a pair, even when the low half
      // lies in the escape range.
      appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate no file name decodes to.
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::u16string ShownFileName(std::u16string_view text) {
  std::u16string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A unit in the escape range right after a high surrogate is the low half of a pair, as
    // FileNameBytes reads it, so it is kept.
    const bool paired = i > 0 && out[i - 1] >= 0xD800 && out[i - 1] <= 0xDBFF;
    if (isEscape(out[i]) && !paired) out[i] = 0xFFFD;
  }
  return out;
}

}  // namespace varlo::platform
