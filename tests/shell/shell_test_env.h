// A private home for the shell's tests: HOME, the XDG home folders and the
// XDG search lists point into a temporary folder for the life of the object,
// never at the real ones, and the GUI application they need exists offscreen.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_env.h"
#include "support/test_files.h"

namespace varlo::test {

class TUserFolders {
 public:
  // sub is a folder inside the temporary one, made with its parents.
  explicit TUserFolders(const std::string& sub = "home") {
    root_ = dir_.Path() + "/" + sub;
    RunCommand("mkdir -p " + ShellQuote(root_));
    const std::pair<const char*, std::optional<std::string>> values[] = {
        {"HOME", root_},
        {"XDG_DATA_HOME", root_ + "/data"},
        {"XDG_CONFIG_HOME", root_ + "/config"},
        {"XDG_CACHE_HOME", root_ + "/cache"},
        {"XDG_DATA_DIRS", root_ + "/system-data"},
        {"XDG_CONFIG_DIRS", root_ + "/system-config"},
        {"XDG_CURRENT_DESKTOP", std::nullopt}};
    for (const auto& [name, value] : values)
      env_.push_back(std::make_unique<ScopedEnv>(name, value));
    Set(root_ + "/data", root_ + "/config");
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
  TempDir dir_;
  std::string root_, data_, config_;
  // Made after dir_, so undone before it goes.
  std::vector<std::unique_ptr<ScopedEnv>> env_;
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
