/*
 * Checks the About box. One test checks how a file version's two 32-bit halves become four dotted
 * numbers. Others check that the box shows the program's version and a readme.html, taking one
 * beside the program before one in the installed share/doc/varlo-player folder, and staying empty
 * when there is none. The last checks that the window's About picture shows the box About points
 * to, modally, making one when none exists. Each box test first ensures an application object and
 * works in its own temporary folder.
 */
#include "player/ui/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextBrowser>
#include <QTimer>
#include <memory>

#include "platform/mpg123_device.h"
#include "player/playback.h"
#include "player/ui/player_window.h"
#include "shell_test_env.h"

namespace varlo::player::ui {
namespace {

TEST(AboutBoxTest, FileVersionsReadAsFourNumbers) {
  const struct {
    std::uint32_t ms, ls;
    const char* text;
  } cases[] = {{0x00000000, 0x0000002F, "0.0.0.47"},
               {0x00010002, 0x00030004, "1.2.3.4"},
               {0xFFFFFFFF, 0x00100000, "65535.65535.16.0"}};
  for (const auto& c : cases) EXPECT_EQ(formatFileVersion(c.ms, c.ls), c.text);
}

TEST(AboutBoxTest, ShowsTheProgramsVersionAndTheReadMe) {
  test::EnsureApplication();
  test::TempDir dir;
  // The folder name holds spaces and a '#', which the shell command has to quote and a file URL
  // would have to escape.
  const std::string folder = dir.Path() + "/folder with spaces #1";
  test::RunCommand("mkdir -p " + test::ShellQuote(folder));
  test::WriteFileBytes(folder + "/readme.html",
                       test::BytesOf("<html><body><h1>Read me</h1><p>Varlo \xD7\xA9 notes</p>"
                                     "</body></html>"));
  AboutBox about(nullptr, QString::fromStdString(folder));
  // Constructing a box makes About point to it.
  EXPECT_EQ(About, &about);
  EXPECT_EQ(about.versionCaption()->text(), "Version");
  // The label shows exactly what versionText returns, and that must match the version the build
  // expects.
  EXPECT_EQ(about.versionLabel()->text(), about.versionText());
  EXPECT_EQ(about.versionText(), VARLO_EXPECTED_VERSION);
  EXPECT_TRUE(about.readMeView()->toPlainText().contains(QString::fromUtf8("Varlo \u05E9 notes")))
      << about.readMeView()->toPlainText().toStdString();
  // Links in the read-me are not followed inside the viewer.
  EXPECT_FALSE(about.readMeView()->openLinks());
}

// With no readme.html in the folder, the view has no text and no source, yet the version label
// still shows.
TEST(AboutBoxTest, WithoutAReadMeTheBrowserStaysEmpty) {
  test::EnsureApplication();
  test::TempDir dir;
  AboutBox about(nullptr, QString::fromStdString(dir.Path()));
  EXPECT_EQ(about.readMeView()->toPlainText(), "");
  EXPECT_TRUE(about.readMeView()->source().isEmpty());
  EXPECT_EQ(about.versionLabel()->text(), VARLO_EXPECTED_VERSION);
}

// Installed, the program lies in bin/ and its read-me in share/doc/varlo-player/;
// one beside the program comes first.
TEST(AboutBoxTest, FindsTheInstalledReadMe) {
  test::EnsureApplication();
  test::TempDir dir;
  const std::string prefix = dir.Path() + "/usr local";
  // The prefix holds a space, as the quoted mkdir allows; at first only share/doc/varlo-player
  // holds a read-me.
  test::RunCommand("mkdir -p " + test::ShellQuote(prefix + "/bin") + " " +
                   test::ShellQuote(prefix + "/share/doc/varlo-player"));
  test::WriteFileBytes(prefix + "/share/doc/varlo-player/readme.html",
                       test::BytesOf("<p>installed notes</p>"));
  {
    // The inner scope destroys this box before the next one is made.
    AboutBox about(nullptr, QString::fromStdString(prefix + "/bin"));
    EXPECT_EQ(about.readMeView()->toPlainText(), "installed notes");
  }
  // Once a read-me also lies in bin, beside the program, it is the one shown.
  test::WriteFileBytes(prefix + "/bin/readme.html", test::BytesOf("<p>portable notes</p>"));
  AboutBox about(nullptr, QString::fromStdString(prefix + "/bin"));
  EXPECT_EQ(about.readMeView()->toPlainText(), "portable notes");
}

// The window's About picture shows the box made at start-up, modally, and
// makes one of its own when there is none.
TEST(AboutBoxTest, TheAboutPictureShowsTheBoxModally) {
  test::EnsureApplication();
  test::TempDir dir;
  player::Playback playback(std::make_unique<platform::TMpg123Device>());
  PlayerWindow window(&playback, QString::fromStdString(dir.Path()));
  // Two passes: one with a box made beforehand as the window's child, one with none, so
  // onAboutClicked has to make its own.
  for (bool made : {true, false}) {
    std::unique_ptr<AboutBox> startup = made ? std::make_unique<AboutBox>(&window) : nullptr;
    QWidget* shown = nullptr;
    // A zero-delay timer fires inside the modal loop onAboutClicked runs; it records the modal
    // widget and closes it, so the call can return.
    QTimer::singleShot(0, [&] {
      shown = QApplication::activeModalWidget();
      if (shown) shown->close();
    });
    window.onAboutClicked();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, About);
    if (made) {
      EXPECT_EQ(shown, startup.get());
    }
    EXPECT_EQ(qobject_cast<AboutBox*>(shown)->versionLabel()->text(), VARLO_EXPECTED_VERSION);
  }
  // After the second pass, the box About points to was made by the window and is parented to it.
  EXPECT_EQ(About->parent(), &window);
}

}  // namespace
}  // namespace varlo::player::ui
