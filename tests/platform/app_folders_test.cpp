/*
 * Checks where AppFolders puts the state folder: under XDG_STATE_HOME when it is an absolute path,
 * otherwise under HOME's .local/state, and beside the program when a VarloPlayer.ini makes the
 * copy portable. Env overrides one variable for its scope and restores it afterwards, so the tests
 * leave the process environment as they found it.
 */
#include "platform/app_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/test_files.h"

namespace varlo::platform {
namespace {

class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    // Remembers whether the variable existed, so the destructor can unset a variable that had not
    // been set before.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFolders, TheStateFolder) {
  test::TempDir dir;
  const std::string home = dir.File("home"), exe = dir.File("app");
  Env h("HOME", home.c_str());
  Env config("XDG_CONFIG_HOME", nullptr);
  Env cache("XDG_CACHE_HOME", nullptr);
  {
    Env state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(AppFolders(exe).State, home + "/.local/state/VarloPlayer");
  }
  {
    Env state("XDG_STATE_HOME", dir.File("state").c_str());
    EXPECT_EQ(AppFolders(exe).State, dir.File("state") + "/VarloPlayer");
    // A relative value is not used.
    Env relative("XDG_STATE_HOME", "state");
    EXPECT_EQ(AppFolders(exe).State, home + "/.local/state/VarloPlayer");
  }
  // A portable copy keeps it beside the program, with the settings.
  ASSERT_EQ(test::RunCommand("mkdir -p '" + exe + "' && touch '" + exe + "/VarloPlayer.ini'"), 0);
  // The exe path is a folder here; the ini file inside it is what makes AppFolders portable.
  const TAppFolders portable = AppFolders(exe);
  EXPECT_TRUE(portable.Portable);
  EXPECT_EQ(portable.State, exe);
  // Made on demand, private to the user.
  Env state("XDG_STATE_HOME", dir.File("made").c_str());
  const TAppFolders folders = AppFolders(dir.File("other"));
  ASSERT_TRUE(CreateStateFolder(folders));
  // The folder is created on demand, and VarloPlayer is the only entry made under XDG_STATE_HOME.
  EXPECT_EQ(test::FolderEntries(dir.File("made")), std::set<std::string>{"VarloPlayer"});
}

}  // namespace
}  // namespace varlo::platform
