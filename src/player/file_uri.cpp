#include "file_uri.h"

#include <cstdio>

namespace varlo::player {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Not std::isalnum: under an 8-bit locale it takes letters above 127 too.
bool isAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlnum(unsigned char c) { return isAsciiAlpha(c) || (c >= '0' && c <= '9'); }

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]) != prefix[i])
      return false;
  return true;
}

}  // namespace

bool FileUriToPath(const std::string& uri, std::string& path) {
  std::string rest;
  if (startsWithNoCase(uri, "file://localhost/"))
    rest = uri.substr(16);
  else if (startsWithNoCase(uri, "file:///"))
    rest = uri.substr(7);
  else if (startsWithNoCase(uri, "file:/") && !startsWithNoCase(uri, "file://"))
    rest = uri.substr(5);
  else
    return false;
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const int high = i + 1 < rest.size() ? hexValue(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A NUL cannot be in a name; a query or fragment is not part of a file.
  return path.find('\0') == std::string::npos && !path.empty() && path[0] == '/';
}

std::string PathToFileUri(const std::string& path) {
  std::string out = "file://";
  for (const char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (isAsciiAlnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

bool HasUriScheme(const std::string& text) {
  // RFC 3986: a letter, then letters, digits, "+", "-" or "."; then ":".
  // Two letters at least, so that "C:\Music" is not taken for one.
  if (text.empty() || !isAsciiAlpha(static_cast<unsigned char>(text[0]))) return false;
  std::size_t i = 1;
  while (i < text.size() && (isAsciiAlnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  return i >= 2 && i < text.size() && text[i] == ':';
}

}  // namespace varlo::player
