/*
 * Checks how the player registers itself as the desktop's handler for audio/mpeg. It writes a
 * desktop entry and its icon into the user's data folder, quotes the Exec path, and adds itself to
 * mimeapps.list only where no list already names a default. When an installed entry exists, it
 * defers to it. When folders cannot be written, it fails without harm. The fixture gives each test
 * its own user folders under a path with spaces and an apostrophe. Some tests call external tools
 * (desktop-file-validate, update-desktop-database, gio) and skip when these are absent.
 */
#include "shell/associations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/user_files.h"
#include "shell/desktop_entry.h"
#include "shell_test_env.h"
#include "support/test_env.h"

namespace varlo::shell {
namespace {

using test::TUserFolders;

// ReadWholeFile's result is ignored, because the tests compare only the text.
std::string fileText(const std::string& path) {
  std::string text;
  platform::ReadWholeFile(path, text);
  return text;
}

// A stat that succeeds means the path exists, whether it is a file or a folder.
bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A file replaced by a new one gets another inode, so an equal inode shows a list was left
// untouched; 0 means stat failed.
ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The path in the file system's encoding, as the shell, chmod and stat see it.
std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Each test gets an application object and a fresh set of user folders.
class AssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureApplication(); }
  // A folder whose name holds spaces and the characters an Exec line reserves.
  TUserFolders home_{"user's home/with spaces"};
  // The spaces, '$', backquotes and '%' in this path all need quoting or escaping in an Exec line.
  QString exe_ = QString::fromStdString(home_.Root()) +
                 QStringLiteral("/my apps/$HOME `x` 100%/VarloPlayer.bin");
};

// The desktop entry and mimeapps.list are the association; a leftover file
// where the program once kept other records stands in nobody's way.
TEST_F(AssociationsTest, TheDesktopEntryAndDefaultAreWrittenWhateverElseLies) {
  // A plain file named VarloPlayer lies in the data folder, where a folder might be expected; the
  // entry and the default must still be written.
  ASSERT_TRUE(platform::CreateUserFolders(home_.Data()));
  test::WriteFileBytes(home_.Data() + "/VarloPlayer", test::BytesOf("not a folder"));
  registerAssociation(exe_);
  EXPECT_TRUE(exists(home_.Data() + "/applications/org.varloplayer.VarloPlayer.desktop"));
  EXPECT_EQ(fileText(home_.Config() + "/mimeapps.list"),
            "[Default Applications]\naudio/mpeg=org.varloplayer.VarloPlayer.desktop;\n");
}

// The path is wrapped in double quotes. A quote, backquote, '$' or backslash gets a backslash, and
// the entry's string escaping then doubles it. '%' becomes '%%', and other shell characters and
// non-ASCII letters stay as they are. A newline or tab gives an empty result.
TEST_F(AssociationsTest, ExecArgumentsAreQuotedAsDesktopEntriesRequire) {
  const struct {
    QString path, exec;
  } cases[] = {
      {"/usr/bin/varlo", R"("/usr/bin/varlo")"},
      {"/opt/my player/varlo", R"("/opt/my player/varlo")"},
      {"/a/$HOME/`b`", R"("/a/\\$HOME/\\`b\\`")"},
      {"/a/\"q\"", R"("/a/\\"q\\"")"},
      {"/a\\b", R"("/a\\\\b")"},
      {"/100%/x", R"("/100%%/x")"},
      {"/it's;&|<>", R"("/it's;&|<>")"},
      {QString::fromUtf8("/\u05E9\u05D9\u05E8/x"), QString::fromUtf8("\"/\u05E9\u05D9\u05E8/x\"")},
      {"/line\nbreak", ""},
      {"/tab\tx", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktopExecArgument(c.path), c.exec) << c.path.toStdString();
}

// The entry is compared byte for byte. Exec is the quoted path followed by %F, and Icon is the
// absolute path of the 64x64 PNG written with it.
TEST_F(AssociationsTest, WritesAValidDesktopEntryAndItsIcon) {
  registerAssociation(exe_);
  const std::string entry = home_.Data() + "/applications/org.varloplayer.VarloPlayer.desktop";
  const std::string icon =
      home_.Data() + "/icons/hicolor/64x64/apps/org.varloplayer.VarloPlayer.png";
  EXPECT_EQ(fileText(entry),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=VarloPlayer\n"
            "GenericName=Music Player\nComment=Varlo VaMP3Player scroller\nExec=" +
                desktopExecArgument(exe_).toStdString() + " %F\nIcon=" + icon +
                "\nMimeType=audio/mpeg;\nTerminal=false\n"
                "Categories=AudioVideo;Audio;Player;\nX-VarloPlayer-Written=true\n");
  const QImage image(QString::fromStdString(icon));
  EXPECT_EQ(image.size(), QSize(64, 64));
  std::string out;
  // The validator is optional; without it, the content check above still stands.
  if (test::RunCommand("command -v desktop-file-validate >/dev/null") != 0)
    GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
  // The entry must validate with no output at all, warnings included.
  EXPECT_EQ(test::RunCommand("desktop-file-validate " + test::ShellQuote(entry) + " 2>&1", &out), 0)
      << out;
  EXPECT_EQ(out, "");
}

// Here vlc.desktop is already the user's default for audio/mpeg. Registering, even twice, leaves
// the list byte for byte the same and keeps its inode, so it was not rewritten.
TEST_F(AssociationsTest, KeepsTheUsersDefaultUntilAskedToReplaceIt) {
  const std::string list = home_.Config() + "/mimeapps.list";
  const std::string others =
      "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n[Default Applications]\n"
      "text/html=firefox.desktop;\naudio/mpeg=vlc.desktop;rhythmbox.desktop;\n"
      "# a comment\n\n[Removed Associations]\nimage/png=gimp.desktop;\n";
  ASSERT_EQ(platform::ReplaceFile(list, others), 0);
  const ino_t before = inodeOf(list);
  registerAssociation(exe_);
  registerAssociation(exe_);
  EXPECT_EQ(fileText(list), others);
  EXPECT_EQ(inodeOf(list), before);
  // Asked: ours first, the earlier choices kept behind it.
  ASSERT_TRUE(makeDefaultApplication());
  std::string expected = others;
  // The search finds 'vlc.desktop;rhythmbox', which occurs only in the default line, not in the
  // Added Associations line that comes first. Our id goes in front of it.
  expected.insert(expected.find("vlc.desktop;rhythmbox"), "org.varloplayer.VarloPlayer.desktop;");
  EXPECT_EQ(fileText(list), expected);
  const ino_t made = inodeOf(list);
  registerAssociation(exe_);  // the same values again: nothing is rewritten
  EXPECT_EQ(inodeOf(list), made);
}

// A default named in a list under XDG_CONFIG_DIRS, or in the list for the desktop named by
// XDG_CURRENT_DESKTOP (here kde-mimeapps.list), keeps the user's list from being created.
TEST_F(AssociationsTest, BecomesTheDefaultOnlyWhereNoListNamesOne) {
  const std::string list = home_.Config() + "/mimeapps.list";
  const std::string system = home_.Root() + "/etc-xdg/mimeapps.list";
  const std::string desktop = home_.Config() + "/kde-mimeapps.list";
  const std::string gained =
      "[Default Applications]\naudio/mpeg=org.varloplayer.VarloPlayer.desktop;\n";
  varlo::test::ScopedEnv dirs("XDG_CONFIG_DIRS", home_.Root() + "/etc-xdg");
  varlo::test::ScopedEnv current("XDG_CURRENT_DESKTOP", "KDE");
  // A default in the system's list or the desktop's own list is a choice too.
  for (const std::string& where : {system, desktop}) {
    ASSERT_EQ(platform::ReplaceFile(where, "[Default Applications]\naudio/mpeg=a.desktop\n"), 0);
    registerAssociation(exe_);
    EXPECT_FALSE(exists(list)) << where;
    // Each list is removed before the next is tried, so only one names a default at a time.
    ASSERT_EQ(unlink(where.c_str()), 0);
  }
  // A list with other defaults, or an empty value, names none for audio/mpeg.
  ASSERT_EQ(platform::ReplaceFile(system,
                                  "[Default Applications]\naudio/mpegurl=a.desktop\n"
                                  "audio/mpeg=\n"),
            0);
  // audio/mpegurl is another type and an empty value names nothing, so the user's list is created
  // with our default.
  registerAssociation(exe_);
  EXPECT_EQ(fileText(list), gained);
}

// Only a non-empty value under [Default Applications] counts. Spaces around the key and value and
// CRLF endings are tolerated. A value of only separators and spaces names nothing. Keys such as
// audio/mpegurl do not match as a prefix.
TEST_F(AssociationsTest, NamesDefaultApplicationReadsOnlyTheDefaultsGroup) {
  const struct {
    std::string text;
    bool names;
  } cases[] = {
      {"", false},
      {"[Default Applications]\naudio/mpeg=a.desktop;\n", true},
      {"[Default Applications]\r\n  audio/mpeg = a.desktop\r\n", true},
      {"[Default Applications]\naudio/mpeg= ; ;\n", false},
      {"[Added Associations]\naudio/mpeg=a.desktop;\n", false},
      {"[Default Applications]\naudio/mpegurl=a.desktop;\naudio/mp3=b.desktop\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(namesDefaultApplication(c.text, "audio/mpeg"), c.names) << c.text;
}

// Installed, the program's own entry serves: no entry of the user's hides it,
// and one written earlier by a build copy goes.
TEST_F(AssociationsTest, AnInstalledEntryIsUsedAndNotHidden) {
  // The first registration writes the user's entry. Then an installed copy is put where
  // XDG_DATA_DIRS points.
  registerAssociation(exe_);
  const std::string user = home_.Data() + "/applications/org.varloplayer.VarloPlayer.desktop";
  ASSERT_TRUE(exists(user));
  const std::string system = home_.Root() + "/usr-share";
  ASSERT_EQ(platform::ReplaceFile(system + "/applications/org.varloplayer.VarloPlayer.desktop",
                                  "[Desktop Entry]\nType=Application\nName=VarloPlayer\n"
                                  "Exec=varlo-player %F\nMimeType=audio/mpeg;\n"),
            0);
  varlo::test::ScopedEnv dirs("XDG_DATA_DIRS", system);
  EXPECT_EQ(installedDesktopEntry().toStdString(),
            system + "/applications/org.varloplayer.VarloPlayer.desktop");
  // With an installed entry found, the user's copy written by this program is removed, so it no
  // longer hides the installed one.
  registerAssociation(exe_);
  EXPECT_FALSE(exists(user));
  // An entry the user made is the user's: it stays.
  ASSERT_EQ(platform::ReplaceFile(user, "[Desktop Entry]\nType=Application\nName=Mine\n"), 0);
  registerAssociation(exe_);
  EXPECT_TRUE(exists(user));
  // The default names our entry id, which the installed entry provides.
  EXPECT_EQ(fileText(home_.Config() + "/mimeapps.list"),
            "[Default Applications]\naudio/mpeg=org.varloplayer.VarloPlayer.desktop;\n");
}

// An absent group is appended after a blank line. Our id goes first in an existing value, which is
// trimmed, cleared of duplicates and ended with ';'. A value already led by our id stays
// unchanged. Other lines keep their order and line endings, and a key in any other group is left
// alone.
TEST_F(AssociationsTest, MimeAppsEditsTouchOnlyTheDefault) {
  const struct {
    std::string before, after;
  } cases[] = {
      {"", "[Default Applications]\naudio/mpeg=VarloPlayer.desktop;\n"},
      {"[Added Associations]\nx/y=a.desktop;",
       "[Added Associations]\nx/y=a.desktop;\n\n[Default Applications]\n"
       "audio/mpeg=VarloPlayer.desktop;\n"},
      {"[Default Applications]\r\nx/y=a.desktop\r\n",
       "[Default Applications]\r\naudio/mpeg=VarloPlayer.desktop;\nx/y=a.desktop\r\n"},
      {"[Default Applications]\n audio/mpeg = a.desktop ; VarloPlayer.desktop;b.desktop\r\n",
       "[Default Applications]\naudio/mpeg=VarloPlayer.desktop;a.desktop;b.desktop;\r\n"},
      {"[Default Applications]\naudio/mpeg=VarloPlayer.desktop;\n",
       "[Default Applications]\naudio/mpeg=VarloPlayer.desktop;\n"},
      {"[Other]\naudio/mpeg=a.desktop\n",
       "[Other]\naudio/mpeg=a.desktop\n\n"
       "[Default Applications]\naudio/mpeg=VarloPlayer.desktop;\n"},
      {"[Default Applications]\naudio/mpegurl=a.desktop\naudio/mpeg=b.desktop",
       "[Default "
       "Applications]\naudio/mpegurl=a.desktop\naudio/mpeg=VarloPlayer.desktop;b.desktop;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(withDefaultApplication(c.before, "audio/mpeg", "VarloPlayer.desktop"), c.after)
        << c.before;
}

TEST_F(AssociationsTest, RefreshesTheDesktopDatabase) {
  if (test::RunCommand("command -v update-desktop-database >/dev/null") != 0)
    GTEST_SKIP() << "update-desktop-database is not installed (desktop-file-utils)";
  // Registration must refresh mimeinfo.cache in the applications folder so that it lists our entry
  // for audio/mpeg.
  registerAssociation(exe_);
  const std::string cache = home_.Data() + "/applications/mimeinfo.cache";
  EXPECT_NE(fileText(cache).find("audio/mpeg=org.varloplayer.VarloPlayer.desktop;"),
            std::string::npos);
}

// The desktop itself, through GLib: the default for audio/mpeg, and opening an
// MP3 file starts the program with the file. (GLib does not find a program
// whose path holds "%", which the Exec line must double, so none here.)
TEST_F(AssociationsTest, TheDesktopOpensMp3FilesWithThePlayer) {
  if (test::RunCommand("command -v gio >/dev/null") != 0)
    GTEST_SKIP() << "gio is not installed (libglib2.0-bin)";
  // This path has no '%', but it keeps quotes, '$', backquotes and a backslash, all of which must
  // survive GLib's unquoting of the Exec line.
  exe_ = QString::fromStdString(home_.Root()) +
         QStringLiteral("/my \"apps\" $HOME `x` a\\b/VarloPlayer.bin");
  const std::string exe = local(exe_);
  const std::string out = home_.Root() + "/args.txt";
  ASSERT_TRUE(platform::CreateUserFolders(exe.substr(0, exe.rfind('/'))));
  // The script writes each argument on its own line to a .part file, then renames it, so the test
  // never reads a half-written file.
  ASSERT_EQ(platform::ReplaceFile(exe,
                                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; "
                                  "done > \"$VARLO_TEST_OUT.part\"\n"
                                  "mv \"$VARLO_TEST_OUT.part\" \"$VARLO_TEST_OUT\"\n"),
            0);
  ASSERT_EQ(chmod(exe.c_str(), 0700), 0);
  // GLib learns the MP3 type from a copy of the system's MIME database, the
  // only thing in the private data folders: no installed player or other
  // application can answer there.
  const std::string mime = home_.Root() + "/system-data/mime";
  ASSERT_TRUE(platform::CreateUserFolders(mime));
  // Only the top-level files of /usr/share/mime are copied, mime.cache among them.
  ASSERT_EQ(test::RunCommand("find /usr/share/mime -maxdepth 1 -type f -exec cp {} " +
                             test::ShellQuote(mime) + " \\;"),
            0);
  ASSERT_TRUE(exists(mime + "/mime.cache"))
      << "the MIME database is not installed (shared-mime-info)";
  registerAssociation(exe_);
  std::string shown;
  test::RunCommand("gio mime audio/mpeg 2>&1", &shown);
  EXPECT_NE(shown.find("Default application for “audio/mpeg”: org.varloplayer.VarloPlayer.desktop"),
            std::string::npos)
      << shown;

  // A song name with quotes and $1 shows the file reaches the program as one argument, unexpanded.
  const std::string song = home_.Root() + "/a \"song\" $1.mp3";
  ASSERT_TRUE(test::MakeMp3(song, 0.2)) << "lame is missing";
  {
    varlo::test::ScopedEnv outFile("VARLO_TEST_OUT", out);
    EXPECT_EQ(test::RunCommand("gio open " + test::ShellQuote(song) + " 2>&1", &shown), 0) << shown;
  }
  // The desktop starts the player in the background; under load that takes a while.
  varlo::test::WaitUntil([&] { return exists(out); }, 120000);
  EXPECT_EQ(fileText(out), song + "\n");
}

// A plain file in the data folder's path makes that folder impossible to create. Registration then
// writes neither the entry nor the default list, and it throws nothing.
TEST_F(AssociationsTest, NoWriteAccessToTheDataFolderWritesNothing) {
  test::WriteFileBytes(home_.Root() + "/plain", test::BytesOf("x"));
  home_.Set(home_.Root() + "/plain/data", home_.Config());
  registerAssociation(exe_);  // no exception, no message
  EXPECT_FALSE(exists(home_.Config() + "/mimeapps.list"));
  EXPECT_FALSE(exists(home_.Root() + "/plain/data"));
}

// With only the config folder blocked, the desktop entry is still written.
TEST_F(AssociationsTest, NoWriteAccessToTheConfigFolderKeepsTheRest) {
  test::WriteFileBytes(home_.Root() + "/plain", test::BytesOf("x"));
  home_.Set(home_.Data(), home_.Root() + "/plain/config");
  registerAssociation(exe_);
  EXPECT_TRUE(exists(home_.Data() + "/applications/org.varloplayer.VarloPlayer.desktop"));
}

// A folder lies where mimeapps.list should be; registration cannot read it as a file and leaves it
// a folder.
TEST_F(AssociationsTest, AMimeAppsListThatCannotBeReadIsLeftAlone) {
  const std::string list = home_.Config() + "/mimeapps.list";
  ASSERT_TRUE(platform::CreateUserFolders(list));
  registerAssociation(exe_);
  struct stat st {};
  ASSERT_EQ(stat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Here the data folder is made read-only by its mode, not by a file in the way. Root ignores mode
// bits, so the test skips for root.
TEST_F(AssociationsTest, UnwritableFoldersByPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  ASSERT_TRUE(platform::CreateUserFolders(home_.Data()));
  ASSERT_EQ(chmod(home_.Data().c_str(), 0500), 0);
  registerAssociation(exe_);
  // Neither a VarloPlayer folder in the read-only data folder nor the default list appears.
  EXPECT_FALSE(exists(home_.Data() + "/VarloPlayer"));
  EXPECT_FALSE(exists(home_.Config() + "/mimeapps.list"));
}

}  // namespace
}  // namespace varlo::shell
