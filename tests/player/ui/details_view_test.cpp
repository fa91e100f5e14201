// The details panel and the scroll text composed from a track's tag.
#include <QFile>

#include "tags/tag_facade.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class DetailsView : public WindowTest {
 protected:
  // A track named name whose tag holds album and title.
  QString Tagged(const std::string& name, const std::u16string& album,
                 const std::u16string& title) {
    const QString path = Track(name);
    tags::TID3v2 tag;
    tag.SetFileName(QFile::encodeName(path).toStdString());
    tag.SetActive(true);
    tag.Texts().SetAlbum(album);
    tag.Texts().SetTitle(title);
    tag.Commit();
    return path;
  }

  void SetStatic(bool on) {
    auto& table = window->Catalogue().Table();
    const int i = table.FindByName(kStaticProperties);
    ASSERT_GE(i, 0);
    TCatalogueRow row = table.Row(i);
    row.Checked = on;
    table.Post(i, row);
  }

  int ScrollHeight(int lines) const { return (window->Label2->TextHeight("Tg") + 1) * lines; }
};

TEST_F(DetailsView, StaticPropertiesGoToThePanelAndOnlyLyricsScroll) {
  SetStatic(true);
  window->LoadFile(Tagged("s.mp3", u"A", u"T"));
  EXPECT_EQ(window->LabelPropertiesForm->Caption(), "\r\nAlbum:\r\nFileName:\r\nTitle:");
  EXPECT_EQ(window->LabelPropertiesFormValues->Caption(), "\r\nA\r\ns.mp3\r\nT");
  EXPECT_EQ(window->Label1->Caption(), "\r\n");
  EXPECT_EQ(window->Label2->Caption(), "\r\n");
  EXPECT_EQ(window->Memo2->LineCount(), 4);
  EXPECT_EQ(window->pnlDetails->height(),
            std::max(70, window->LabelPropertiesForm->TextHeight("gT") * 5));
  EXPECT_EQ(window->AdvSmoothSlideShow1->width(), window->pnlDetails->height());
  EXPECT_EQ(window->Label2->height(), ScrollHeight(1));
  EXPECT_EQ(window->Label1->height(), window->Label2->height());
  EXPECT_TRUE(window->IsFileLoaded);
  EXPECT_TRUE(window->Lyrics() == u"\r\n");
}

TEST_F(DetailsView, WithoutStaticPropertiesEverythingScrolls) {
  SetStatic(false);
  window->LoadFile(Tagged("s.mp3", u"A", u"T"));
  const QString scroll = "\r\nAlbum: A\r\nFileName: s.mp3\r\nTitle: T\r\n\r\n";
  EXPECT_EQ(window->Label1->Caption(), scroll);
  EXPECT_EQ(window->Label2->Caption(), scroll);
  EXPECT_EQ(window->LabelPropertiesForm->Caption(), "");
  EXPECT_EQ(window->LabelPropertiesFormValues->Caption(), "");
  EXPECT_EQ(window->Memo1->LineCount(), 5);
  EXPECT_EQ(window->Label1->height(), ScrollHeight(5));
  EXPECT_FALSE(window->Label1->RightToLeftReading());
  EXPECT_FALSE(window->Label2->RightToLeftReading());
}

TEST_F(DetailsView, HebrewValueTurnsOnHebrewNamesAndRightToLeft) {
  SetStatic(false);
  window->LoadFile(Tagged("\xd7\xa9\xd7\x99\xd7\xa8.mp3", u"A", u"T"));
  const QString caption = window->Label1->Caption();
  EXPECT_TRUE(caption.contains(QStringLiteral("\u05e9\u05dd \u05e7\u05d5\u05d1\u05e5: ")))
      << caption.toStdString();
  EXPECT_TRUE(window->Label1->RightToLeftReading());
  EXPECT_TRUE(window->Label2->RightToLeftReading());
}

TEST_F(DetailsView, ComposeKeepsTheCataloguesCurrentRow) {
  window->LoadFile(Tagged("s.mp3", u"A", u"T"));
  auto& table = window->Catalogue().Table();
  table.SetCurrentIndex(table.FindByName(u"Title"));
  window->ComposeDetails();
  EXPECT_TRUE(*table.Current()->Name == u"Title");
}

TEST_F(DetailsView, RefreshOnAVanishedFileKeepsTheTexts) {
  const QString path = Tagged("s.mp3", u"A", u"T");
  window->LoadFile(path);
  const QString before = window->Label1->Caption();
  QFile::remove(path);
  window->RefreshTrackDetails(false);
  EXPECT_EQ(window->Label1->Caption(), before);
}

TEST_F(DetailsView, PlaceLabelSetsBoundsThenText) {
  TLabel label;
  TfrmMP3Player::PlaceLabel(&label, "x", 3, 4, 50, 60);
  EXPECT_EQ(label.geometry(), QRect(4, 3, 50, 60));
  EXPECT_EQ(label.Caption(), "x");
}

}  // namespace
}  // namespace varlo::player::ui::test
