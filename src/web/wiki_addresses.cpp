/*
 * Builds the addresses the picture loader requests and reads the image list out of an API reply.
 * PictureNamesAddress picks the Hebrew or English edition from the title; PictureNamesFromReply
 * turns the reply into "File:" names; CommonsPictureAddress maps each name onto the upload
 * server's digest-based path. Hosts come from environment overrides with trailing slashes
 * stripped, so the callers' "/" joins never double a slash.
 */
#include "web/wiki_addresses.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "tags/text_codec.h"

namespace varlo::web {

namespace {

constexpr char16_t kFilePrefix[] = u"File:";
// "קובץ:", the Hebrew edition's file namespace.
constexpr char16_t kHebrewFilePrefix[] = u"\u05e7\u05d5\u05d1\u05e5:";
// Deeper values are dropped while parsing; an image list needs four levels.
constexpr int kMaxJsonDepth = 16;

std::string FromVariable(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  std::string base = value;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::u16string WithUnderscores(std::u16string text) {
  for (char16_t& c : text)
    if (c == u' ') c = u'_';
  return text;
}

}  // namespace

TPictureHosts TPictureHosts::FromEnvironment() {
  TPictureHosts hosts;
  hosts.HebrewApi = FromVariable(kHebrewApiVariable, hosts.HebrewApi);
  hosts.EnglishApi = FromVariable(kEnglishApiVariable, hosts.EnglishApi);
  hosts.Upload = FromVariable(kUploadVariable, hosts.Upload);
  return hosts;
}

std::string UrlEncode(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr char kKept[] = "@*._-$!'()";
  std::string out;
  // The reserve covers the worst case of every byte becoming three characters.
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The c != 0 test keeps a NUL byte from matching the array's terminating NUL in find; a NUL is
    // therefore percent-encoded.
    if (alnum || (c != 0 && std::char_traits<char>::find(kKept, sizeof kKept - 1, c))) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high nibble and then the low nibble: the UTF-8 bytes C3 A9 become "%C3%A9".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Md5Hex(const std::u16string& text) {
  const std::string bytes = tags::ToUtf8(text);
  const QByteArray digest = QCryptographicHash::hash(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
      QCryptographicHash::Md5);
  return digest.toHex().toStdString();
}

std::u16string SearchTitle(const std::u16string& wikiSearchTerm) {
  return WithUnderscores(wikiSearchTerm);
}

std::string PictureNamesAddress(const TPictureHosts& hosts, const std::u16string& title) {
  // The edition follows the title's letters, so a title containing Hebrew is asked of HebrewApi
  // and any other title of EnglishApi.
  const std::string& api = tags::IsHebrewText(title) ? hosts.HebrewApi : hosts.EnglishApi;
  return api +
         "/w/api.php?action=query&prop=images&format=json&titles=" + UrlEncode(tags::ToUtf8(title));
}

std::string CommonsPictureAddress(const TPictureHosts& hosts, const std::u16string& name) {
  std::u16string n = WithUnderscores(name);
  // Expects the name to begin with "File:", as PictureNamesFromReply always gives; the prefix's
  // length is erased without checking it.
  n.erase(0, std::char_traits<char16_t>::length(kFilePrefix));
  // The digest is of the name with underscores and without the prefix, so "File:A b.jpg" is hashed
  // as "A_b.jpg" and placed under "/d/dd/", where d and dd are the digest's first one and two
  // digits.
  const std::string h = Md5Hex(n);
  return hosts.Upload + "/wikipedia/commons/" + h.substr(0, 1) + "/" + h.substr(0, 2) + "/" +
         UrlEncode(tags::ToUtf8(n));
}

bool IsJpegName(const std::u16string& name) {
  // A name with no dot is never a JPEG; only the text after the last dot is compared, lower-cased.
  const auto dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  const std::u16string ext = tags::LowerCase(name.substr(dot));
  return ext == u".jpg" || ext == u".jfif" || ext == u".jif" || ext == u".jfi";
}

namespace {

// One pass over the text: a parser callback would do the same check but costs
// quadratic time on a long array, which a hostile server could exploit.
bool nestedWithin(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash skips the escaped character, so an escaped quote does not end the string;
      // brackets inside strings are never counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 16, the seventeenth open bracket still open returns false before the
      // parser ever sees the text.
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::vector<std::u16string> PictureNamesFromReply(const std::string& reply) {
  using Json = nlohmann::ordered_json;
  if (!nestedWithin(reply, kMaxJsonDepth)) return {};
  // With exceptions off, bad JSON gives a discarded value, which fails is_object and yields no
  // names.
  const Json root = Json::parse(reply, nullptr, /*allow_exceptions=*/false);
  std::vector<std::u16string> names;
  if (!root.is_object()) return names;
  const auto query = root.find("query");
  if (query == root.end() || !query->is_object()) return names;
  const auto pages = query->find("pages");
  // pages may be an object keyed by page or an array; ordered_json keeps the reply's order either
  // way.
  if (pages == query->end() || !pages->is_structured()) return names;
  for (const Json& page : *pages) {
    if (!page.is_object()) continue;
    const auto images = page.find("images");
    if (images == page.end() || !images->is_array()) continue;
    for (const Json& image : *images) {
      if (!image.is_object()) continue;
      const auto title = image.find("title");
      if (title == image.end() || !title->is_string()) continue;
      const std::u16string text = tags::FromUtf8(title->get_ref<const std::string&>());
      const std::u16string file = kFilePrefix;
      if (StartsWith(text, file)) {
        names.push_back(text);
      } else if (StartsWith(text, kHebrewFilePrefix)) {
        // A Hebrew-namespace title is rewritten with the "File:" prefix, so CommonsPictureAddress
        // can always strip the same prefix.
        names.push_back(file + text.substr(std::char_traits<char16_t>::length(kHebrewFilePrefix)));
      }
    }
  }
  return names;
}

}  // namespace varlo::web
