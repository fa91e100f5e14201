// A private home for the shell's tests: HOME, the XDG home folders and the
// XDG search lists point into a temporary folder for the life of the object,
// never at the real ones, and the GUI application they need exists offscreen.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/test_files.h"

namespace varlo::test {

class TUserFolders {
 public:
  // sub is a folder inside the temporary one, made with its parents.
  explicit TUserFolders(const std::string& sub = "home") {
    root_ = dir_.Path() + "/" + sub;
    RunCommand("mkdir -p " + ShellQuote(root_));
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    Set(root_ + "/data", root_ + "/config");
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/system-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ + "/system-config").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  ~TUserFolders() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  TUserFolders(const TUserFolders&) = delete;
  TUserFolders& operator=(const TUserFolders&) = delete;

  void Set(const std::string& data, const std::string& config) {
    data_ = data;
    config_ = config;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  const std::string& Root() const { return root_; }
  const std::string& Data() const { return data_; }
  const std::string& Config() const { return config_; }

 private:
  static constexpr const char* kNames[] = {
      "HOME",          "XDG_DATA_HOME",   "XDG_CONFIG_HOME",    "XDG_CACHE_HOME",
      "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
  TempDir dir_;
  std::string root_, data_, config_;
  std::vector<std::optional<std::string>> saved_;
};

// The offscreen application, made once for the whole test program.
inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

}  // namespace varlo::test
