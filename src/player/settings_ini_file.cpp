/*
 * Parses INI text into ordered sections and entries, keeps case-insensitive indexes from names to
 * positions beside them, and writes the text back in the encoding it was read in. LoadFromBytes
 * picks the encoding from a byte-order mark and hands the decoded text to parse, which fills the
 * sections through addSection and setValue. WriteString runs CheckEntry before changing anything.
 * FSections, FSectionIndex and FKeyIndex must stay in step: FKeyIndex holds one index per section
 * at the same position, and each index maps a name to its position in the matching vector, so
 * deletions renumber through unindex.
 */
#include "settings_ini_file.h"

namespace varlo::player {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Narrows [from, to) of s to what lies between the blanks around it.
void trimRange(const std::u16string& s, std::size_t& from, std::size_t& to) {
  while (from < to && isBlank(s[from])) ++from;
  while (to > from && isBlank(s[to - 1])) --to;
}

bool hasLineBreak(const std::u16string& s) {
  for (char16_t c : s)
    if (isLineBreak(c)) return true;
  return false;
}

// A NUL would make the file read back as no text file at all.
bool hasNul(const std::u16string& s) { return s.find(u'\0') != std::u16string::npos; }

bool hasOuterBlank(const std::u16string& s) {
  return !s.empty() && (isBlank(s.front()) || isBlank(s.back()));
}

[[noreturn]] void raiseName(const char* what, const std::u16string& name) {
  throw ESettingsError(std::string("Invalid settings ") + what + " \"" + tags::ToUtf8(name) + "\"");
}

// Takes a name out of its index, moving the positions after its own down by
// one; returns its position.
template <class TIndex>
std::size_t unindex(TIndex& index, typename TIndex::iterator it) {
  const std::size_t gone = it->second;
  index.erase(it);
  // Positions stay dense: after position 2 of 0..4 goes, 3 and 4 become 2 and 3, matching the
  // vector erase the caller does next.
  for (auto& [name, i] : index)
    if (i > gone) --i;
  return gone;
}

// Reads each pair of bytes as one unit in the given order; surrogates are copied as they stand. An
// odd trailing byte becomes one U+FFFD, so 5 bytes give two units and a replacement.
std::u16string decodeUTF16(const std::uint8_t* p, std::size_t size, bool bigEndian) {
  std::u16string text;
  text.reserve(size / 2 + 1);
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]));
  if (size % 2) text.push_back(u'\uFFFD');
  return text;
}

// Writes the byte-order mark for the order, then each unit as two bytes, so LoadFromBytes finds
// the same encoding again.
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
  // A section name may be empty, unlike a key; SplitPath gives an empty section for a path without
  // a backslash.
  if (hasLineBreak(section) || hasNul(section) || hasOuterBlank(section))
    raiseName("section", section);
  // Each of these would read back as something else: a comment, a section or another key.
  if (key.empty() || hasLineBreak(key) || hasNul(key) || hasOuterBlank(key) ||
      key.find(u'=') != key.npos || key.front() == u';' || key.front() == u'[')
    raiseName("key", key);
  // A value may hold "=" or ";": parse splits only at a line's first "=" and looks for ";" only
  // where a line starts.
  if (hasLineBreak(value))
    throw ESettingsError("The settings value of \"" + tags::ToUtf8(key) + "\" holds a line break");
  if (hasNul(value))
    throw ESettingsError("The settings value of \"" + tags::ToUtf8(key) +
                         "\" holds a NUL character");
}

// Without a UTF-16 mark, any zero byte counts as a NUL; a UTF-8 mark takes that branch too. With a
// UTF-16 mark only a zero unit counts, checked on unit boundaries after the mark, so the zero high
// bytes of ASCII text pass.
bool TSettingsIniFile::IsText(const std::string& bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  const bool le = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
  const bool be = n >= 2 && p[0] == 0xFE && p[1] == 0xFF;
  if (!le && !be) return bytes.find('\0') == std::string::npos;
  for (std::size_t i = 2; i + 1 < n; i += 2)
    if (p[i] == 0 && p[i + 1] == 0) return false;
  return true;
}

void TSettingsIniFile::LoadFromBytes(const std::string& bytes) {
  LoadFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void TSettingsIniFile::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  // The code page is the last choice, so any bytes give some text.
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
  std::size_t size = 0;
  for (const TSection& s : FSections) {
    // The brackets, the "]\n" and the empty line add 4 units per section; "=" and "\n" add 2 per
    // entry.
    size += s.Name.size() + 4;
    for (const TEntry& e : s.Entries) size += e.Key.size() + e.Value.size() + 2;
  }
  std::u16string text;
  text.reserve(size);
  for (const TSection& s : FSections) {
    text += u'[';
    text += s.Name;
    text += u"]\n";
    for (const TEntry& e : s.Entries) {
      text += e.Key;
      text += u'=';
      text += e.Value;
      text += u'\n';
    }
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
      // The code page is kept only when its bytes decode back to exactly the same text; any unit
      // it cannot hold falls through to UTF-8 with a mark.
      std::string bytes = tags::UnicodeToCodePage(FCodePage, text);
      if (tags::CodePageToUnicode(FCodePage, bytes) == text) return bytes;
      [[fallthrough]];
    }
    case seUTF8:
    default:
      return "\xEF\xBB\xBF" + tags::EncodeUTF8(text);
  }
}

// Walks the text line by line, taking CR, LF or CRLF as the line end. Lines before the first
// header are skipped while current is -1, and a repeated header switches back to the existing
// section, so its later keys join that section.
void TSettingsIniFile::parse(const std::u16string& text) {
  Clear();
  int current = -1;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && !isLineBreak(text[end])) ++end;
    // The line, without the blanks around it, is text[from, to).
    std::size_t from = pos, to = end;
    trimRange(text, from, to);
    // CRLF advances two units, a lone CR or LF one; at the text's end pos passes n and ends the
    // loop.
    pos = end + (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);

    if (from == to || text[from] == u';') continue;
    // A header needs both brackets: "[]" gives the empty section name and "[ a ]" gives "a".
    if (to - from >= 2 && text[from] == u'[' && text[to - 1] == u']') {
      std::size_t a = from + 1, b = to - 1;
      trimRange(text, a, b);
      std::u16string name = text.substr(a, b - a);
      int found = sectionIndex(name);
      current = found >= 0 ? found : static_cast<int>(addSection(std::move(name)));
      continue;
    }
    if (current < 0) continue;
    std::size_t eq = from;
    while (eq < to && text[eq] != u'=') ++eq;
    // The key is what lies before the first "=", so "a=b=c" sets a to "b=c".
    if (eq == to) continue;
    std::size_t keyFrom = from, keyTo = eq, valueFrom = eq + 1, valueTo = to;
    trimRange(text, keyFrom, keyTo);
    if (keyFrom == keyTo) continue;
    trimRange(text, valueFrom, valueTo);
    // replace is false, so the first of repeated keys wins.
    setValue(static_cast<std::size_t>(current), text.substr(keyFrom, keyTo - keyFrom),
             text.substr(valueFrom, valueTo - valueFrom), false);
  }
}

// Upper-casing each unit before mixing makes "Main" and "MAIN" hash alike, which TNoCaseEqual
// needs in order to find them.
std::size_t TSettingsIniFile::TNoCaseHash::operator()(const std::u16string& name) const noexcept {
  std::size_t h = 14695981039346656037u;  // FNV-1a over the upper-case units
  for (char16_t c : name) {
    // Names are mostly ASCII, whose letters need no look-up.
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 32);
    else if (c >= 0x80)
      c = tags::UpperCaseChar(c);
    h ^= c;
    h *= 1099511628211u;
  }
  return h;
}

int TSettingsIniFile::sectionIndex(const std::u16string& section) const {
  auto it = FSectionIndex.find(section);
  return it == FSectionIndex.end() ? -1 : static_cast<int>(it->second);
}

std::size_t TSettingsIniFile::addSection(std::u16string name) {
  // Called only where sectionIndex found no such name. The index gets a copy of the name before it
  // moves into FSections, and the section's key index is appended at the same position.
  FSectionIndex.emplace(name, FSections.size());
  FSections.push_back(TSection{std::move(name), {}});
  FKeyIndex.emplace_back();
  return FSections.size() - 1;
}

void TSettingsIniFile::setValue(std::size_t section, std::u16string key, std::u16string value,
                                bool replace) {
  auto& entries = FSections[section].Entries;
  // For a key already present, emplace leaves the index as it was and returns the existing
  // position. Replacing keeps the key's first spelling, so writing "COLOR" over "Color" leaves
  // "Color" in the file.
  auto [it, added] = FKeyIndex[section].emplace(key, entries.size());
  if (added)
    entries.push_back(TEntry{std::move(key), std::move(value)});
  else if (replace)
    entries[it->second].Value = std::move(value);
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
  auto it = index.find(key);
  if (it == index.end()) return nullptr;
  // The pointer points into the entry vector and may dangle after the section next changes.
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
  // The section is added only after CheckEntry has passed, so a rejected write leaves no empty
  // section behind.
  std::size_t at = s >= 0 ? static_cast<std::size_t>(s) : addSection(section);
  setValue(at, key, value, true);
}

bool TSettingsIniFile::DeleteKey(const std::u16string& section, const std::u16string& key) {
  int s = sectionIndex(section);
  if (s < 0) return false;
  const std::size_t at = static_cast<std::size_t>(s);
  TIndex& index = FKeyIndex[at];
  auto it = index.find(key);
  if (it == index.end()) return false;
  const std::size_t gone = unindex(index, it);
  auto& entries = FSections[at].Entries;
  // unindex has already renumbered the later keys, so erasing this element keeps the positions and
  // the index in step.
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(gone));
  return true;
}

bool TSettingsIniFile::EraseSection(const std::u16string& section) {
  auto it = FSectionIndex.find(section);
  if (it == FSectionIndex.end()) return false;
  const std::size_t gone = unindex(FSectionIndex, it);
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(gone));
  // The key index goes from the same position, keeping FKeyIndex parallel to FSections.
  FKeyIndex.erase(FKeyIndex.begin() + static_cast<std::ptrdiff_t>(gone));
  return true;
}

void TSettingsIniFile::Clear() {
  FSections.clear();
  FSectionIndex.clear();
  FKeyIndex.clear();
}

}  // namespace varlo::player
