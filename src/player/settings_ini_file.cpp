#include "settings_ini_file.h"

namespace varlo::player {

namespace {

using tags::UpperCase;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

std::u16string trim(const std::u16string& s, std::size_t from, std::size_t to) {
  while (from < to && isBlank(s[from])) ++from;
  while (to > from && isBlank(s[to - 1])) --to;
  return s.substr(from, to - from);
}

bool hasLineBreak(const std::u16string& s) {
  for (char16_t c : s)
    if (isLineBreak(c)) return true;
  return false;
}

bool hasOuterBlank(const std::u16string& s) {
  return !s.empty() && (isBlank(s.front()) || isBlank(s.back()));
}

[[noreturn]] void raiseName(const char* what, const std::u16string& name) {
  throw ESettingsError(std::string("Invalid settings ") + what + " \"" + tags::ToUtf8(name) + "\"");
}

std::u16string decodeUTF16(const std::uint8_t* p, std::size_t size, bool bigEndian) {
  std::u16string text;
  text.reserve(size / 2 + 1);
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]));
  if (size % 2) text.push_back(u'\uFFFD');
  return text;
}

std::string encodeUTF16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  bytes.reserve(2 + 2 * text.size());
  for (char16_t c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    bytes.push_back(bigEndian ? hi : lo);
    bytes.push_back(bigEndian ? lo : hi);
  }
  return bytes;
}

}  // namespace

void TSettingsIniFile::CheckEntry(const std::u16string& section, const std::u16string& key,
                                  const std::u16string& value) {
  if (hasLineBreak(section) || hasOuterBlank(section)) raiseName("section", section);
  // Each of these would read back as something else: a comment, a section or another key.
  if (key.empty() || hasLineBreak(key) || hasOuterBlank(key) || key.find(u'=') != key.npos ||
      key.front() == u';' || key.front() == u'[')
    raiseName("key", key);
  if (hasLineBreak(value))
    throw ESettingsError("The settings value of \"" + tags::ToUtf8(key) + "\" holds a line break");
}

void TSettingsIniFile::LoadFromBytes(const std::string& bytes) {
  LoadFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void TSettingsIniFile::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    FEncoding = seUTF8;
    parse(tags::DecodeUTF8(data + 3, size - 3));
  } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    FEncoding = seUTF16LE;
    parse(decodeUTF16(data + 2, size - 2, false));
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    FEncoding = seUTF16BE;
    parse(decodeUTF16(data + 2, size - 2, true));
  } else {
    FEncoding = seCodePage;
    parse(tags::CodePageToUnicode(FCodePage, data, size));
  }
}

std::u16string TSettingsIniFile::Text() const {
  std::u16string text;
  for (const TSection& s : FSections) {
    text += u'[' + s.Name + u"]\n";
    for (const TEntry& e : s.Entries) text += e.Key + u'=' + e.Value + u'\n';
    text += u'\n';
  }
  return text;
}

std::string TSettingsIniFile::SaveToBytes() const {
  const std::u16string text = Text();
  switch (FEncoding) {
    case seUTF16LE:
      return encodeUTF16(text, false);
    case seUTF16BE:
      return encodeUTF16(text, true);
    case seCodePage: {
      std::string bytes = tags::UnicodeToCodePage(FCodePage, text);
      if (tags::CodePageToUnicode(FCodePage, bytes) == text) return bytes;
      [[fallthrough]];
    }
    case seUTF8:
    default:
      return "\xEF\xBB\xBF" + tags::EncodeUTF8(text);
  }
}

void TSettingsIniFile::parse(const std::u16string& text) {
  Clear();
  int current = -1;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && !isLineBreak(text[end])) ++end;
    std::u16string line = trim(text, pos, end);
    pos = end + (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);

    if (line.empty() || line.front() == u';') continue;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      std::u16string name = trim(line, 1, line.size() - 1);
      int found = sectionIndex(name);
      current = found >= 0 ? found : static_cast<int>(addSection(name));
      continue;
    }
    std::size_t eq = line.find(u'=');
    if (current < 0 || eq == std::u16string::npos) continue;
    std::u16string key = trim(line, 0, eq);
    if (key.empty()) continue;
    setValue(static_cast<std::size_t>(current), key, trim(line, eq + 1, line.size()), false);
  }
}

int TSettingsIniFile::sectionIndex(const std::u16string& section) const {
  auto it = FSectionIndex.find(UpperCase(section));
  return it == FSectionIndex.end() ? -1 : static_cast<int>(it->second);
}

std::size_t TSettingsIniFile::addSection(const std::u16string& name) {
  FSections.push_back(TSection{name, {}});
  FKeyIndex.emplace_back();
  FSectionIndex.emplace(UpperCase(name), FSections.size() - 1);
  return FSections.size() - 1;
}

void TSettingsIniFile::setValue(std::size_t section, const std::u16string& key,
                                const std::u16string& value, bool replace) {
  auto& entries = FSections[section].Entries;
  auto [it, added] = FKeyIndex[section].emplace(UpperCase(key), entries.size());
  if (added)
    entries.push_back(TEntry{key, value});
  else if (replace)
    entries[it->second].Value = value;
}

void TSettingsIniFile::reindexSections() {
  FSectionIndex.clear();
  for (std::size_t i = 0; i < FSections.size(); ++i)
    FSectionIndex.emplace(UpperCase(FSections[i].Name), i);
}

void TSettingsIniFile::reindexKeys(std::size_t section) {
  TIndex& index = FKeyIndex[section];
  index.clear();
  const auto& entries = FSections[section].Entries;
  for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(UpperCase(entries[i].Key), i);
}

bool TSettingsIniFile::SectionExists(const std::u16string& section) const {
  return sectionIndex(section) >= 0;
}

std::vector<std::u16string> TSettingsIniFile::Keys(const std::u16string& section) const {
  std::vector<std::u16string> keys;
  int s = sectionIndex(section);
  if (s >= 0)
    for (const TEntry& e : FSections[static_cast<std::size_t>(s)].Entries) keys.push_back(e.Key);
  return keys;
}

const std::u16string* TSettingsIniFile::Find(const std::u16string& section,
                                             const std::u16string& key) const {
  int s = sectionIndex(section);
  if (s < 0) return nullptr;
  const TIndex& index = FKeyIndex[static_cast<std::size_t>(s)];
  auto it = index.find(UpperCase(key));
  if (it == index.end()) return nullptr;
  return &FSections[static_cast<std::size_t>(s)].Entries[it->second].Value;
}

std::u16string TSettingsIniFile::ReadString(const std::u16string& section,
                                            const std::u16string& key,
                                            const std::u16string& dflt) const {
  const std::u16string* v = Find(section, key);
  return v ? *v : dflt;
}

void TSettingsIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                                   const std::u16string& value) {
  CheckEntry(section, key, value);
  int s = sectionIndex(section);
  std::size_t at = s >= 0 ? static_cast<std::size_t>(s) : addSection(section);
  setValue(at, key, value, true);
}

bool TSettingsIniFile::DeleteKey(const std::u16string& section, const std::u16string& key) {
  int s = sectionIndex(section);
  if (s < 0) return false;
  const std::size_t at = static_cast<std::size_t>(s);
  auto it = FKeyIndex[at].find(UpperCase(key));
  if (it == FKeyIndex[at].end()) return false;
  auto& entries = FSections[at].Entries;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  reindexKeys(at);
  return true;
}

bool TSettingsIniFile::EraseSection(const std::u16string& section) {
  int s = sectionIndex(section);
  if (s < 0) return false;
  FSections.erase(FSections.begin() + s);
  FKeyIndex.erase(FKeyIndex.begin() + s);
  reindexSections();
  return true;
}

void TSettingsIniFile::Clear() {
  FSections.clear();
  FSectionIndex.clear();
  FKeyIndex.clear();
}

}  // namespace varlo::player
