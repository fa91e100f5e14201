// The registry that file associations are written to: keys with string values
// under the user's own HKEY_CLASSES_ROOT, kept in a text file under the user's
// data folder (XDG_DATA_HOME/VarloPlayer/registry.ini). Key names ignore letter
// case, as association keys do; the default value of a key has the empty name.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace varlo::platform {

// Access rights, with their documented numeric values.
enum : std::uint32_t {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_CREATE_LINK = 0x0020,
  READ_CONTROL = 0x00020000,
  KEY_READ = 0x00020019,
  KEY_WRITE = 0x00020006,
  KEY_ALL_ACCESS = 0x000F003F,
};

class ERegistryError : public std::runtime_error {
 public:
  explicit ERegistryError(const std::string& message) : std::runtime_error(message) {}
  // "Cannot create key %s, the user account may not have the required rights
  // to create registry keys under HKEY_CLASSES_ROOT."
  static ERegistryError CannotCreateKey(const std::u16string& key);
};

class TRegistry {
 public:
  // The store in the user's data folder.
  explicit TRegistry(std::uint32_t access = KEY_ALL_ACCESS);
  // The store in fileName; an empty name is a store that cannot be written.
  TRegistry(const std::string& fileName, std::uint32_t access);

  static std::string DefaultFileName();
  static const std::u16string& RootKeyName();  // "HKEY_CLASSES_ROOT"

  const std::string& FileName() const { return fileName_; }
  std::uint32_t Access() const { return access_; }
  void SetAccess(std::uint32_t access) { access_ = access; }
  // The open key's path below the root, empty when none is open.
  const std::u16string& CurrentPath() const { return currentPath_; }

  // Opens the key (a path below the root, parts separated by "\"). A missing
  // key is created, with its missing parents, when canCreate is set and the
  // access rights allow it; the store is then saved, and a key that cannot
  // be saved is not created. False when the key is not open afterwards.
  bool OpenKey(const std::u16string& key, bool canCreate);
  bool KeyExists(const std::u16string& key) const;
  void CloseKey() { currentPath_.clear(); }

  // The open key's value named name ("" for the default value). Writing saves
  // the store unless the value is already there; failures raise ERegistryError.
  void WriteString(const std::u16string& name, const std::u16string& value);
  std::u16string ReadString(const std::u16string& name) const;  // "" when missing
  bool ValueExists(const std::u16string& name) const;

 private:
  struct TKey {
    std::u16string path;                                                         // as first written
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> values;  // by upper name
  };

  void Load();
  bool Save() const;
  TKey* CurrentKey();
  const TKey* CurrentKey() const;

  std::string fileName_;
  std::uint32_t access_;
  bool writable_ = true;                 // false when the file exists but cannot be read
  std::map<std::u16string, TKey> keys_;  // by upper-case full path, root included
  std::u16string currentPath_;
};

// Opens the key, creating it when missing; raises ERegistryError with the key
// path when that fails.
void OpenOrCreateKey(TRegistry& registry, const std::u16string& key);

}  // namespace varlo::platform
