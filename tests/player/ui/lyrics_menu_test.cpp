// The lyrics' items of the context menu: timed lyrics in another language,
// picked for the track and kept across starts.
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/lyrics_version_store.h"
#include "player/timed_lyrics_writer.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

const std::u16string kShalom = u"\u05E9\u05DC\u05D5\u05DD";

class LyricsMenu : public WindowTest {
 protected:
  void SetUp() override {
    // An English-speaking user, whatever the machine's locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("LC_ALL", "en_US.UTF-8", 1);
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    for (const auto& [name, value] : saved_)
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

  // Opens the context menu as a right click does and reads its items; the
  // item named choose is chosen, else the menu is closed.
  QStringList Menu(const QString& choose = QString()) {
    QStringList items;
    auto* timer = new QTimer(window.get());
    timer->setInterval(20);
    auto tries = std::make_shared<int>(250);
    QObject::connect(timer, &QTimer::timeout, timer, [&items, choose, timer, tries] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu && --*tries > 0) return;
      timer->stop();
      timer->deleteLater();
      if (!menu) return;
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        items << a->text();
        if (a->text() == choose) chosen = a;
      }
      if (chosen) chosen->trigger();
      menu->close();
    });
    timer->start();
    window->showContextMenu(window->mapToGlobal(QPoint(60, 200)));
    return items;
  }

  QString ShownLines() { return window->shownLyricsText(); }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LyricsMenu, TimedLyricsInTwoLanguagesShowTheUsersAndSwitchFromTheMenu) {
  const QString track = TaggedTrack("both.mp3", [](tags::TID3v2& tag) {
    // The Hebrew frame first, as the file that always showed it had them.
    PutTimedLyrics(tag, {{1000, kShalom}, {3000, kShalom + u"!"}}, {"heb", u""});
    PutTimedLyrics(tag, {{1000, u"Hello"}, {3000, u"World"}}, {"eng", u""});
  });
  playback->load(track);
  ASSERT_TRUE(window->isLyricsTimed());
  EXPECT_EQ(ShownLines(), "Hello\nWorld");
  const QString hebrew =
      QString::fromUtf8("Show the lyrics in Hebrew (\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA)");
  EXPECT_TRUE(Menu().contains(hebrew)) << Menu().join(" | ").toStdString();

  Menu(hebrew);
  EXPECT_EQ(ShownLines(), QString::fromStdU16String(kShalom + u"\n" + kShalom + u"!"));
  EXPECT_TRUE(Menu().contains("Show the lyrics in English"));
  EXPECT_FALSE(Menu().contains(hebrew));

  // Kept for the track: loaded again, and at the next start.
  playback->load(Track("other.mp3"));
  playback->load(track);
  EXPECT_EQ(ShownLines(), QString::fromStdU16String(kShalom + u"\n" + kShalom + u"!"));
  Reopen({{track, 180000}});
  playback->load(track);
  EXPECT_EQ(ShownLines(), QString::fromStdU16String(kShalom + u"\n" + kShalom + u"!"));
  EXPECT_EQ(TLyricsVersionStore(dir.Path()).Pick(QFile::encodeName(track).toStdString()),
            (TLyricsFrameKey{"heb", u""}));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(LyricsMenu, OneLanguageOffersNoOtherAndAnOpenTrackCanBeTimed) {
  playback->load(TaggedTrack("one.mp3", [](tags::TID3v2& tag) {
    PutTimedLyrics(tag, {{1000, u"Hello"}}, {"eng", u""});
  }));
  const QStringList items = Menu();
  EXPECT_FALSE(items.filter("Show the lyrics in").size());
  EXPECT_TRUE(items.contains(QString::fromUtf8("Time the lyrics\xE2\x80\xA6")));
}

}  // namespace
}  // namespace varlo::player::ui::test
