/*
 * Keeps the registry as a map of keys in memory, each holding named string values, loaded once
 * from a text file and saved whole after every change. Lookups use upper-cased full paths and
 * names, while the stored spelling is kept for saving and display. A key that OpenKey creates and
 * a value that WriteString sets are undone in memory when the save fails. Value access goes
 * through the current key that OpenKey sets and CloseKey clears.
 */
#include "registry.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/user_files.h"
#include "tags/text_codec.h"

namespace varlo::platform {

namespace {

constexpr std::size_t kMaxKeyName = 255;

// The path below the root without outer separators; false for empty parts,
// control characters or overlong names, which no key may have.
bool normalisedPath(const std::u16string& key, std::u16string& out) {
  // Outer separators are dropped: "\\.mp3\\shell\\" becomes ".mp3\\shell", while "a\\\\b" fails on
  // its empty middle part and "\\\\" gives the root.
  std::size_t first = key.find_first_not_of(u'\\');
  if (first == std::u16string::npos) {
    out.clear();
    return true;
  }
  std::size_t last = key.find_last_not_of(u'\\');
  out = key.substr(first, last - first + 1);
  std::size_t partLength = 0;
  for (char16_t c : out) {
    if (c == u'\\') {
      if (partLength == 0) return false;
      partLength = 0;
      continue;
    }
    // The 256th character of a part fails it.
    if (c < 0x20 || c == 0x7F || ++partLength > kMaxKeyName) return false;
  }
  return true;
}

// "" is the root itself; "a\\b" becomes "HKEY_CLASSES_ROOT\\a\\b".
std::u16string fullPath(const std::u16string& path) {
  return path.empty() ? TRegistry::RootKeyName() : TRegistry::RootKeyName() + u'\\' + path;
}

// Escapes backslash, quote, newline, carriage return and tab, so each value stays on one line;
// other UTF-8 bytes pass unchanged.
std::string quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : tags::EncodeUTF8(text)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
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
        out += c;
    }
  }
  return out + '"';
}

// Reads a quoted text starting at line[pos]; pos ends after the closing quote.
bool unquoted(const std::string& line, std::size_t& pos, std::u16string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  std::string bytes;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      out = tags::DecodeUTF8(bytes);
      return true;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      c = line[++pos];
      if (c == 'n')
        c = '\n';
      else if (c == 'r')
        c = '\r';
      else if (c == 't')
        c = '\t';
    }
    bytes += c;
  }
  // No closing quote, so Load skips the line.
  return false;
}

}  // namespace

ERegistryError ERegistryError::CannotCreateKey(const std::u16string& key) {
  return ERegistryError("Cannot create key " + tags::EncodeUTF8(key) +
                        ", the user account may not have the required rights to create "
                        "registry keys under HKEY_CLASSES_ROOT.");
}

TRegistry::TRegistry(std::uint32_t access) : TRegistry(DefaultFileName(), access) {}

TRegistry::TRegistry(const std::string& fileName, std::uint32_t access)
    : fileName_(fileName), access_(access) {
  Load();
}

std::string TRegistry::DefaultFileName() {
  const std::string data = XdgDataHome();
  return data.empty() ? std::string() : data + "/VarloPlayer/registry.ini";
}

const std::u16string& TRegistry::RootKeyName() {
  static const std::u16string root = u"HKEY_CLASSES_ROOT";
  return root;
}

void TRegistry::Load() {
  keys_.clear();
  std::string text;
  if (fileName_.empty()) {
    writable_ = false;
    return;
  }
  // Any result other than rrOk or rrFailed leaves the store empty but still writable.
  const TReadResult read = ReadWholeFile(fileName_, text);
  // Never replace a store that exists but could not be read.
  writable_ = read != TReadResult::rrFailed;
  if (read != TReadResult::rrOk) return;
  TKey* key = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    // A header whose path is empty or invalid leaves key null, so its value lines are skipped
    // until the next header.
    if (line[0] == '[') {
      key = nullptr;
      const std::size_t close = line.rfind(']');
      std::u16string path;
      if (close == std::string::npos ||
          !normalisedPath(tags::DecodeUTF8(line.substr(1, close - 1)), path) || path.empty())
        continue;
      // Headers that differ only in letter case merge into one key; the first spelling is kept.
      TKey& k = keys_[tags::UpperCase(path)];
      if (k.path.empty()) k.path = path;
      key = &k;
      continue;
    }
    if (!key) continue;
    std::u16string name;
    std::size_t pos = 0;
    // "@" is the only form of the default value; a quoted empty name is rejected.
    if (line[0] == '@') {
      pos = 1;
    } else if (!unquoted(line, pos, name) || name.empty()) {
      continue;
    }
    std::u16string value;
    // The "=" must follow the name directly, with no spaces.
    if (pos >= line.size() || line[pos] != '=' || !unquoted(line, ++pos, value)) continue;
    // A name repeated within a key keeps its last line.
    key->values[tags::UpperCase(name)] = {name, value};
  }
}

bool TRegistry::Save() const {
  if (!writable_) return false;
  std::string text = "; The file associations of VarloPlayer, as the registry holds them.\n";
  for (const auto& [upper, key] : keys_) {
    text += "\n[" + tags::EncodeUTF8(key.path) + "]\n";
    for (const auto& [upperName, value] : key.values)
      text += (value.first.empty() ? std::string("@") : quoted(value.first)) + "=" +
              quoted(value.second) + "\n";
  }
  // Keys are written in the map's order of upper-cased paths.
  return ReplaceFile(fileName_, text) == 0;
}

TRegistry::TKey* TRegistry::CurrentKey() {
  if (currentPath_.empty()) return nullptr;
  auto it = keys_.find(tags::UpperCase(fullPath(currentPath_)));
  return it == keys_.end() ? nullptr : &it->second;
}

const TRegistry::TKey* TRegistry::CurrentKey() const {
  return const_cast<TRegistry*>(this)->CurrentKey();
}

bool TRegistry::KeyExists(const std::u16string& key) const {
  std::u16string path;
  if (!normalisedPath(key, path)) return false;
  // The empty path is the root, which always exists although it has no entry in keys_.
  return path.empty() || keys_.count(tags::UpperCase(fullPath(path))) != 0;
}

bool TRegistry::OpenKey(const std::u16string& key, bool canCreate) {
  CloseKey();
  std::u16string path;
  // The root itself cannot be opened.
  if (!normalisedPath(key, path) || path.empty()) return false;
  if (KeyExists(path)) {
    // The stored spelling wins: opening ".mp3" for a stored "HKEY_CLASSES_ROOT\\.MP3" makes the
    // current path ".MP3".
    currentPath_ = keys_[tags::UpperCase(fullPath(path))].path.substr(RootKeyName().size() + 1);
    return true;
  }
  if (!canCreate || !(access_ & KEY_CREATE_SUB_KEY)) return false;
  // The key and each missing parent, undone when the store cannot take them.
  std::vector<std::u16string> added;
  // Stops at each separator and at the end; "a\\b\\c" visits "a", "a\\b" and "a\\b\\c".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != u'\\') continue;
    const std::u16string full = fullPath(path.substr(0, i));
    const std::u16string upper = tags::UpperCase(full);
    if (keys_.count(upper)) continue;
    keys_[upper].path = full;
    added.push_back(upper);
  }
  if (!Save()) {
    for (const auto& upper : added) keys_.erase(upper);
    return false;
  }
  // A new key keeps the spelling it was asked for.
  currentPath_ = path;
  return true;
}

void TRegistry::WriteString(const std::u16string& name, const std::u16string& value) {
  TKey* key = CurrentKey();
  const std::string failed = "Failed to set data for '" + tags::EncodeUTF8(name) + "'";
  if (!key || !(access_ & KEY_SET_VALUE)) throw ERegistryError(failed);
  const std::u16string upper = tags::UpperCase(name);
  auto it = key->values.find(upper);
  // An equal value, compared with case, needs no save.
  if (it != key->values.end() && it->second.second == value) return;
  std::optional<std::pair<std::u16string, std::u16string>> old;
  if (it != key->values.end()) old = it->second;
  // An existing value keeps its stored name spelling.
  key->values[upper] = {old ? old->first : name, value};
  if (!Save()) {
    if (old)
      key->values[upper] = *old;
    else
      key->values.erase(upper);
    throw ERegistryError(failed);
  }
}

std::u16string TRegistry::ReadString(const std::u16string& name) const {
  const TKey* key = CurrentKey();
  // A missing value reads as empty, just like an empty value; ValueExists tells the two apart.
  if (!key || !(access_ & KEY_QUERY_VALUE))
    throw ERegistryError("Failed to get data for '" + tags::EncodeUTF8(name) + "'");
  auto it = key->values.find(tags::UpperCase(name));
  return it == key->values.end() ? std::u16string() : it->second.second;
}

bool TRegistry::ValueExists(const std::u16string& name) const {
  const TKey* key = CurrentKey();
  // Unlike ReadString, this does not check KEY_QUERY_VALUE.
  return key && key->values.count(tags::UpperCase(name)) != 0;
}

void OpenOrCreateKey(TRegistry& registry, const std::u16string& key) {
  if (!registry.OpenKey(key, true)) throw ERegistryError::CannotCreateKey(key);
}

}  // namespace varlo::platform
