/*
 * Writes JSON with the same layout and escapes as nlohmann's dump with a two-space indent, but
 * without building a document first. FCounts holds the number of values written so far in each
 * open object or array. beforeValue uses it to place the comma, line break and indent, and close
 * uses it to keep empty containers on one line. After Key, the next value goes on the same line.
 */
#include "json_text.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace varlo::tools {

namespace {

constexpr int kIndent = 2;

// The bytes of the character of two to four bytes at p, as nlohmann's decoder
// takes it (no overlong forms, no surrogates, nothing past U+10FFFF); 0 when it
// is not one.
std::size_t utf8Length(const unsigned char* p, std::size_t room) {
  const unsigned char c = p[0];
  std::size_t more;
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 would only start overlong forms, and F5 and above go past U+10FFFF, so all of them
  // return 0.
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    // After E0 the second byte must be A0 or more to avoid overlong forms. After ED it must be 9F
    // or less, which keeps out the surrogates.
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    // F0 90 is the smallest four-byte form, and F4 8F caps the range at U+10FFFF.
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // room must exceed more so that every continuation byte lies inside s. Example: E2 82 with only
  // 2 bytes left returns 0.
  if (room <= more || p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i <= more; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return more + 1;
}

}  // namespace

bool IsUtf8Text(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8Length(p + i, s.size() - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

// Appends s quoted and escaped as nlohmann's dump does; false, with nothing
// appended, when s is not UTF-8.
bool appendEscaped(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  // The start is kept so that a failure can drop the opening quote and everything appended after
  // it.
  const std::size_t start = out.size();
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  // plain marks the start of the bytes not yet copied. They are appended as one run at each escape
  // and at the end.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      const std::size_t length = utf8Length(p + i, n - i);
      if (length == 0) {
        out.resize(start);
        return false;
      }
      i += length;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s.data() + plain, i - plain);
    plain = ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(s.data() + plain, n - plain);
  out += '"';
  return true;
}

}  // namespace

void TJsonText::indent(std::size_t depth) {
  static const std::string kSpaces(64, ' ');
  for (std::size_t left = depth * kIndent; left > 0;) {
    const std::size_t n = std::min(left, kSpaces.size());
    FOut.append(kSpaces.data(), n);
    left -= n;
  }
}

void TJsonText::beforeValue() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (FCounts.empty()) return;
  // The separator, the line break and the indent in one piece.
  static const std::string kBreak = ",\n" + std::string(62, ' ');
  // The value is counted now, so that close knows the container is not empty.
  const bool first = FCounts.back()++ == 0;
  const std::size_t spaces = (FBaseDepth + FCounts.size()) * kIndent;
  if (spaces + 2 <= kBreak.size()) {
    // kBreak is ",\n" followed by 62 spaces. The first value starts one byte in to skip the comma.
    // Example: the second value at depth 2 takes ",\n" and 4 spaces, 6 bytes in all.
    FOut.append(kBreak.data() + first, (first ? 1 : 2) + spaces);
  } else {
    FOut += first ? "\n" : ",\n";
    indent(FBaseDepth + FCounts.size());
  }
}

void TJsonText::open(char bracket) {
  beforeValue();
  FOut += bracket;
  FCounts.push_back(0);
}

void TJsonText::close(char bracket) {
  // An empty container closes right after its bracket, as {} or [].
  const bool empty = FCounts.back() == 0;
  FCounts.pop_back();
  if (!empty) {
    FOut += '\n';
    indent(FBaseDepth + FCounts.size());
  }
  FOut += bracket;
}

void TJsonText::BeginObject() { open('{'); }
void TJsonText::EndObject() { close('}'); }
void TJsonText::BeginArray() { open('['); }
void TJsonText::EndArray() { close(']'); }

void TJsonText::Key(std::string_view name) {
  beforeValue();
  // Names are the program's own, plain ASCII words.
  char quoted[64];
  // A short name is built in a stack buffer and appended in one step. The 4 extra bytes are the
  // two quotes, the colon and the space. Names are not escaped.
  if (name.size() + 4 <= sizeof quoted) {
    quoted[0] = '"';
    std::memcpy(quoted + 1, name.data(), name.size());
    std::memcpy(quoted + 1 + name.size(), "\": ", 3);
    FOut.append(quoted, name.size() + 4);
  } else {
    FOut += '"';
    FOut += name;
    FOut += "\": ";
  }
  FAfterKey = true;
}

void TJsonText::String(std::string_view text) {
  beforeValue();
  if (!appendEscaped(FOut, text)) {
    // Rare (a file name of another code page): the library's own replacement.
    FOut += nlohmann::json(std::string(text))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

void TJsonText::Int(std::int64_t value) {
  beforeValue();
  FOut += std::to_string(value);
}

void TJsonText::Bool(bool value) {
  beforeValue();
  FOut += value ? "true" : "false";
}

void TJsonText::Null() {
  beforeValue();
  FOut += "null";
}

}  // namespace varlo::tools
