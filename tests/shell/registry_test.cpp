/*
 * Tests TRegistry, a store of registry keys kept as a text file under the user's data folder, each
 * test inside a fresh TUserFolders home. Keys are written through one TRegistry, often in an inner
 * scope, and read back through another. Some tests then check the file's text or its stat data
 * directly. The cases cover parent keys and letter case, values of any text, access rights, bad
 * key names, lines the reader skips, unchanged writes that leave the file alone, and stores that
 * cannot be created or read.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/user_files.h"
#include "shell_test_env.h"

namespace varlo::platform {
namespace {

using test::TUserFolders;

// Returns the file's bytes so tests can look for exact lines in it.
std::string fileText(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

TEST(TRegistryTest, KeepsKeysInTheUsersDataFolder) {
  TUserFolders home("with spaces/and more");
  // The default store is VarloPlayer/registry.ini in the data folder, here one whose path has
  // spaces in it.
  EXPECT_EQ(TRegistry::DefaultFileName(), home.Data() + "/VarloPlayer/registry.ini");
  {
    TRegistry reg(KEY_READ | KEY_WRITE);
    OpenOrCreateKey(reg, u"VarloPlayer\\shell\\VarloPlayer\\command");
    // The empty name is the key's default value. The value's spaces and quotes test escaping.
    reg.WriteString(u"", u"/opt/my player/varlo-player \"%1\"");
    reg.CloseKey();
  }
  TRegistry reg(KEY_READ);
  // Parents come with the key, and names ignore letter case.
  EXPECT_TRUE(reg.KeyExists(u"VarloPlayer"));
  EXPECT_TRUE(reg.KeyExists(u"varloplayer\\SHELL"));
  ASSERT_TRUE(reg.OpenKey(u"VARLOPLAYER\\shell\\varloplayer\\Command", false));
  EXPECT_EQ(reg.CurrentPath(), u"VarloPlayer\\shell\\VarloPlayer\\command");
  EXPECT_EQ(reg.ReadString(u""), u"/opt/my player/varlo-player \"%1\"");
  // In the file the key is a section headed by its full path under HKEY_CLASSES_ROOT, the default
  // value is written as @=, and quotes inside a value are escaped with a backslash.
  EXPECT_NE(fileText(reg.FileName())
                .find("[HKEY_CLASSES_ROOT\\VarloPlayer\\shell\\VarloPlayer\\"
                      "command]\n@=\"/opt/my player/varlo-player \\\"%1\\\"\""),
            std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat((home.Data() + "/VarloPlayer").c_str(), &st), 0);
  // The created folder is for its owner only: mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TRegistryTest, ValuesOfEveryKindOfTextRoundTrip) {
  TUserFolders home;
  const std::u16string values[] = {u"",
                                   u"plain",
                                   u"quotes \" and back\\slashes \\\\",
                                   u"lines\nand\r\ttabs",
                                   u"\u05E9\u05DC\u05D5\u05DD \u00E9 \U0001F3B5",
                                   u"@=\"[HKEY_CLASSES_ROOT\\x]\""};
  // The first is the default value, the others are named.
  auto nameOf = [](std::size_t i) { return i ? u"v" + std::u16string(1, u'0' + i) : u""; };
  {
    TRegistry reg;
    OpenOrCreateKey(reg, u".MP3");
    // Among the values, text shaped like a section header and a value line must come back as plain
    // text.
    for (std::size_t i = 0; i < std::size(values); ++i) reg.WriteString(nameOf(i), values[i]);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u".mp3", false));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_TRUE(reg.ValueExists(nameOf(i)));
    EXPECT_EQ(reg.ReadString(nameOf(i)), values[i]);
  }
  EXPECT_FALSE(reg.ValueExists(u"missing"));
  // A missing value reads as empty rather than throwing.
  EXPECT_EQ(reg.ReadString(u"missing"), u"");
}

TEST(TRegistryTest, AccessRightsDecideWhatMayBeDone) {
  TUserFolders home;
  TRegistry reader(KEY_READ);
  // Without write rights, a creating open fails and creates nothing.
  EXPECT_FALSE(reader.OpenKey(u".MP3", true));
  EXPECT_FALSE(reader.KeyExists(u".MP3"));
  TRegistry writer(KEY_ALL_ACCESS);
  // Without create, a missing key does not open even with full rights.
  EXPECT_FALSE(writer.OpenKey(u".MP3", false));
  ASSERT_TRUE(writer.OpenKey(u".MP3", true));
  // Rights are checked on each call, not when the key opens: read-only cannot write and write-only
  // cannot read.
  writer.SetAccess(KEY_READ);
  EXPECT_THROW(writer.WriteString(u"", u"x"), ERegistryError);
  writer.SetAccess(KEY_WRITE);
  writer.WriteString(u"", u"x");
  EXPECT_THROW(writer.ReadString(u""), ERegistryError);
  writer.CloseKey();
  writer.SetAccess(KEY_ALL_ACCESS);
  EXPECT_THROW(writer.WriteString(u"", u"x"), ERegistryError);  // no key open
}

TEST(TRegistryTest, RejectsNamesNoKeyCanHave) {
  TUserFolders home;
  TRegistry reg;
  // Refused even with create set: empty, a lone separator, an empty part between two backslashes,
  // a line break, and a 256-character name.
  const std::u16string bad[] = {u"", u"\\", u"a\\\\b", u"line\nbreak", std::u16string(256, u'k')};
  for (const auto& key : bad)
    EXPECT_FALSE(reg.OpenKey(key, true)) << std::string(key.begin(), key.end());
  // Outer separators are trimmed, unlike the inner empty part above.
  EXPECT_TRUE(reg.OpenKey(u"\\.MP3\\", true));
  EXPECT_EQ(reg.CurrentPath(), u".MP3");
}

TEST(TRegistryTest, SkipsLinesItCannotReadAndKeepsTheRest) {
  TUserFolders home;
  const std::string file = TRegistry::DefaultFileName();
  // The file mixes unreadable lines, CRLF endings, an unquoted value, a broken name, a key with an
  // empty part and a key under another root. Only the .MP3 value is read. The rewrite keeps the
  // other root's section and drops the garbage and the bad key's value.
  ASSERT_EQ(ReplaceFile(file,
                        "garbage\n\x01\xff\n[HKEY_CLASSES_ROOT\\.MP3]\r\n@=\"VarloPlayer\"\r\n"
                        "@=unquoted\n\"open=\"x\n[HKEY_CLASSES_ROOT\\a\\\\b]\n@=\"lost\"\n"
                        "[HKEY_CURRENT_USER\\Other]\n\"Name\"=\"kept\"\n"),
            0);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u".MP3", false));
    EXPECT_EQ(reg.ReadString(u""), u"VarloPlayer");
    reg.WriteString(u"", u"changed");
  }
  const std::string text = fileText(file);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Other]\n\"Name\"=\"kept\"\n"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_EQ(text.find("garbage"), std::string::npos);
}

TEST(TRegistryTest, LeavesTheFileAloneWhenNothingChanges) {
  TUserFolders home;
  {
    TRegistry reg;
    OpenOrCreateKey(reg, u".MP3");
    reg.WriteString(u"", u"VarloPlayer");
  }
  struct stat before {};
  ASSERT_EQ(stat(TRegistry::DefaultFileName().c_str(), &before), 0);
  TRegistry reg;
  // The key is named here in other letter case and given the same value, so there is nothing to
  // change.
  OpenOrCreateKey(reg, u".mp3");
  reg.WriteString(u"", u"VarloPlayer");
  struct stat after {};
  ASSERT_EQ(stat(TRegistry::DefaultFileName().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // a rewrite would be a new file
}

// Folders that cannot hold the store: below a regular file (which stops root
// too), an unreadable store that must not be replaced, and no home at all.
TEST(TRegistryTest, AKeyThatCannotBeStoredIsNotCreated) {
  TUserFolders home;
  // A regular file named plain, with the data folder set below it, so no folder can be made there
  // whatever the user's rights.
  test::WriteFileBytes(home.Root() + "/plain", test::BytesOf("x"));
  home.Set(home.Root() + "/plain/data", home.Config());
  TRegistry reg(KEY_READ | KEY_WRITE);
  // The store cannot exist, so even a creating open fails and leaves no key.
  EXPECT_FALSE(reg.OpenKey(u".MP3", true));
  EXPECT_FALSE(reg.KeyExists(u".MP3"));
  try {
    // OpenOrCreateKey reports the failure as ERegistryError with this exact text naming the full
    // key.
    OpenOrCreateKey(reg, u"VarloPlayer\\shell\\VarloPlayer\\command");
    FAIL() << "no error";
  } catch (const ERegistryError& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot create key VarloPlayer\\shell\\VarloPlayer\\command, the user account "
                 "may not have the required rights to create registry keys under "
                 "HKEY_CLASSES_ROOT.");
  }
}

TEST(TRegistryTest, AStoreThatCannotBeReadIsNeverReplaced) {
  TUserFolders home;
  const std::string file = TRegistry::DefaultFileName();
  // A folder at the store's own path cannot be read as the store. Key creation throws, and the
  // folder is still there afterwards.
  ASSERT_TRUE(CreateUserFolders(file));  // a folder where the file belongs
  TRegistry reg;
  EXPECT_THROW(OpenOrCreateKey(reg, u".MP3"), ERegistryError);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(TRegistryTest, RelativeXdgFoldersAreIgnored) {
  TUserFolders home;
  // Relative XDG values are not used: both fall back to the home's .local/share and .config.
  home.Set("relative/data", "relative/config");
  EXPECT_EQ(XdgDataHome(), home.Root() + "/.local/share");
  EXPECT_EQ(XdgConfigHome(), home.Root() + "/.config");
  EXPECT_EQ(TRegistry::DefaultFileName(), home.Root() + "/.local/share/VarloPlayer/registry.ini");
}

}  // namespace
}  // namespace varlo::platform
