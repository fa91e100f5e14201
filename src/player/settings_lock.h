// The lock that keeps processes from writing and reading one settings file at
// the same moment: an flock on a lock file beside the file (its name plus
// ".lock"), so that every process that reaches the file, by whatever path,
// agrees on it.
#pragma once

#include <string>

namespace varlo::player {

class TSettingsFileLock {
 public:
  enum TLockMode { lmShared, lmExclusive };

  // Waits as long as needed. Never fails: where no lock file can be had (a
  // read-only folder, or something other than a plain file in its place) it
  // goes on without the lock, which is safe because the settings file is only
  // ever replaced whole.
  TSettingsFileLock(const std::string& settingsFile, TLockMode mode);
  ~TSettingsFileLock();
  TSettingsFileLock(const TSettingsFileLock&) = delete;
  TSettingsFileLock& operator=(const TSettingsFileLock&) = delete;

  bool Locked() const { return FHandle >= 0; }

  // The lock file of a settings file: beside the file that a symbolic link
  // leads to, as that is the file that gets replaced.
  static std::string LockFileFor(const std::string& settingsFile);

 private:
  int FHandle = -1;
};

}  // namespace varlo::player
