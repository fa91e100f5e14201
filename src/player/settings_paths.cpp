/*
 * Builds the settings file's location and turns value paths into the section and key that the INI
 * file uses, with a backslash as the separator.
 */
#include "settings_paths.h"

namespace varlo::player {

std::string SettingsFilePath(const std::string& exeFolder, const std::string& configuredName) {
  std::string name = configuredName;
  // Any folder part is dropped, whichever separator it uses: "cfg/My.Player" keeps "My.Player" and
  // gets no ".ini", while "sub\player" becomes "player.ini".
  auto sep = name.find_last_of("/\\");
  if (sep != std::string::npos) name.erase(0, sep + 1);
  if (name.find('.') == std::string::npos) name += ".ini";
  // An empty folder leaves the name relative.
  if (exeFolder.empty()) return name;
  return exeFolder.back() == '/' ? exeFolder + name : exeFolder + "/" + name;
}

std::u16string ExpandStoragePath(const std::u16string& path, const std::u16string& formName) {
  const std::u16string macro = kFormNameMacro;
  std::u16string out;
  std::size_t from = 0;
  // The search resumes after each replacement, so a form name that itself contains the macro is
  // not expanded again.
  for (std::size_t at; (at = path.find(macro, from)) != std::u16string::npos;) {
    out.append(path, from, at - from);
    out += formName;
    from = at + macro.size();
  }
  out.append(path, from, std::u16string::npos);
  return out;
}

std::u16string WindowSettingPath(const std::u16string& key) { return JoinPath(kWindowSection, key); }

std::u16string JoinPath(const std::u16string& path, const std::u16string& key) {
  // Trailing backslashes of the path and leading ones of the key collapse into one: a path "a"
  // with two trailing backslashes and a key "b" with one leading give "a\b". A path that is empty
  // or all backslashes gives the key alone.
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == u'\\') --end;
  std::size_t start = 0;
  while (start < key.size() && key[start] == u'\\') ++start;
  if (end == 0) return key.substr(start);
  return path.substr(0, end) + u'\\' + key.substr(start);
}

void SplitPath(const std::u16string& path, std::u16string& section, std::u16string& key) {
  // Only the last backslash splits, so "a\b\c" gives section "a\b" and key "c".
  auto at = path.rfind(u'\\');
  if (at == std::u16string::npos) {
    section.clear();
    key = path;
  } else {
    section = path.substr(0, at);
    key = path.substr(at + 1);
  }
}

std::u16string StoredPropertyKey(const std::u16string& property) {
  std::u16string key = property;
  // Only the first dot is replaced: "A.B.C" gives "A_B.C".
  auto dot = key.find(u'.');
  if (dot != std::u16string::npos) key[dot] = u'_';
  return key;
}

}  // namespace varlo::player
