// The details panel and the scroll text composed from a track's tag.
#include <QFile>

#include "tags/tag_facade.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Fixture that plays tagged tracks and switches the kStaticProperties catalogue row on or off.
class DetailsView : public WindowTest {
 protected:
  // A track named name whose tag holds album and title.
  QString Tagged(const std::string& name, const std::u16string& album,
                 const std::u16string& title) {
    return TaggedTrack(name, [&](tags::TID3v2& tag) {
      tag.Texts().SetAlbum(album);
      tag.Texts().SetTitle(title);
    });
  }

  void SetStatic(bool on) {
    auto& table = window->catalogue().Table();
    const int i = table.FindByName(kStaticProperties);
    ASSERT_GE(i, 0);
    TCatalogueRow row = table.Row(i);
    row.Checked = on;
    // The row is copied, changed and written back with Post, since Row returns it by value here.
    table.Post(i, row);
  }

  int ScrollHeight(int lines) const {
    // Expected height of the scroll labels: one line of "Tg" plus one pixel, for each line.
    return (window->slideshowCredits()->textHeight("Tg") + 1) * lines;
  }
};

TEST_F(DetailsView, StaticPropertiesGoToThePanelAndOnlyLyricsScroll) {
  SetStatic(true);
  playback->load(Tagged("s.mp3", u"A", u"T"));
  // With static properties on, the names and the values go to two panel labels in matching order,
  // each starting with an empty line.
  EXPECT_EQ(window->detailsNames()->caption(), "\r\nAlbum:\r\nFileName:\r\nTitle:");
  EXPECT_EQ(window->detailsValues()->caption(), "\r\nA\r\ns.mp3\r\nT");
  // Only lyrics scroll, and this track has none, so the credits hold a lone line break.
  EXPECT_EQ(window->credits()->caption(), "\r\n");
  EXPECT_EQ(window->slideshowCredits()->caption(), "\r\n");
  EXPECT_EQ(window->detailsNameLines().lineCount(), 4);
  // Four caption lines give a panel of five "gT" heights, never under 70, and the slideshow is
  // square at that height.
  EXPECT_EQ(window->detailsPanel()->height(),
            std::max(70, window->detailsNames()->textHeight("gT") * 5));
  EXPECT_EQ(window->slideshow()->width(), window->detailsPanel()->height());
  EXPECT_EQ(window->slideshowCredits()->height(), ScrollHeight(1));
  EXPECT_EQ(window->credits()->height(), window->slideshowCredits()->height());
  EXPECT_TRUE(playback->isOpen());
  EXPECT_TRUE(window->lyrics() == u"\r\n");
}

TEST_F(DetailsView, WithoutStaticPropertiesEverythingScrolls) {
  SetStatic(false);
  playback->load(Tagged("s.mp3", u"A", u"T"));
  const QString scroll = "\r\nAlbum: A\r\nFileName: s.mp3\r\nTitle: T\r\n\r\n";
  EXPECT_EQ(window->credits()->caption(), scroll);
  EXPECT_EQ(window->slideshowCredits()->caption(), scroll);
  EXPECT_EQ(window->detailsNames()->caption(), "");
  EXPECT_EQ(window->detailsValues()->caption(), "");
  // The caption counts as five lines, and the labels are five scroll lines tall to match.
  EXPECT_EQ(window->creditsLines().lineCount(), 5);
  EXPECT_EQ(window->credits()->height(), ScrollHeight(5));
  EXPECT_FALSE(window->credits()->rightToLeftReading());
  EXPECT_FALSE(window->slideshowCredits()->rightToLeftReading());
}

TEST_F(DetailsView, HebrewValueTurnsOnHebrewNamesAndRightToLeft) {
  SetStatic(false);
  // A file name in Hebrew letters is enough to switch the field names to Hebrew and both labels to
  // right-to-left reading.
  playback->load(Tagged("\xd7\xa9\xd7\x99\xd7\xa8.mp3", u"A", u"T"));
  const QString caption = window->credits()->caption();
  EXPECT_TRUE(caption.contains(QStringLiteral("\u05e9\u05dd \u05e7\u05d5\u05d1\u05e5: ")))
      << caption.toStdString();
  EXPECT_TRUE(window->credits()->rightToLeftReading());
  EXPECT_TRUE(window->slideshowCredits()->rightToLeftReading());
}

TEST_F(DetailsView, ComposeKeepsTheCataloguesCurrentRow) {
  playback->load(Tagged("s.mp3", u"A", u"T"));
  auto& table = window->catalogue().Table();
  table.SetCurrentIndex(table.FindByName(u"Title"));
  // Composing the details again must not move the table's current row.
  window->composeDetails();
  EXPECT_TRUE(*table.Current()->Name == u"Title");
}

TEST_F(DetailsView, RefreshOnAVanishedFileKeepsTheTexts) {
  const QString path = Tagged("s.mp3", u"A", u"T");
  playback->load(path);
  const QString before = window->credits()->caption();
  QFile::remove(path);
  // A refresh after the file is removed leaves the earlier captions in place.
  window->refreshTrackDetails(false);
  EXPECT_EQ(window->credits()->caption(), before);
}

TEST_F(DetailsView, PlaceLabelSetsBoundsThenText) {
  ScrollLabel label;
  // The arguments run top, left, width, height, so top 3 and left 4 give QRect(4, 3, 50, 60).
  PlayerWindow::placeLabel(&label, "x", 3, 4, 50, 60);
  EXPECT_EQ(label.geometry(), QRect(4, 3, 50, 60));
  EXPECT_EQ(label.caption(), "x");
}

}  // namespace
}  // namespace varlo::player::ui::test
