// Hebrew details on the window, checked on the drawn pixels: right-to-left
// reading really reorders the text, and the whole window shows the grid, the
// Hebrew details and a picture in the slideshow.
#include <QDir>
#include <QImage>
#include <QWheelEvent>
#include <cstdlib>

#include "tags/content_frames.h"
#include "tags/tag_facade.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Darker than mid-grey counts as ink; the labels drawn here are black text on white.
bool ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Columns holding any dark pixel, left to right.
std::vector<bool> InkColumns(const QImage& image) {
  // One flag for each column, set if any pixel in that column is ink.
  std::vector<bool> cols(static_cast<size_t>(image.width()), false);
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (ink(image, x, y)) cols[static_cast<size_t>(x)] = true;
  return cols;
}

// A 320 by 40 opaque white label with black 16-point text; converted to RGB32 so every image
// compared has the same pixel format.
QImage Drawn(const QString& caption, Qt::Alignment alignment, bool rightToLeft) {
  ScrollLabel label;
  label.resize(320, 40);
  // Opaque with a white fill, so the only ink left is the text itself.
  label.setTransparent(false);
  label.setColor(Qt::white);
  label.setFontColor(Qt::black);
  label.setFontSize(16);
  label.setAlignment(alignment);
  label.setRightToLeftReading(rightToLeft);
  label.setCaption(caption);
  return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(HebrewDrawing, RightToLeftReadingPutsTheHebrewRunAtTheRight) {
  const QString hebrew = QStringLiteral("\u05d0\u05d1\u05d2\u05d3\u05d4");
  const QString latin = QStringLiteral("WWWW");
  // Both are aligned left; only the reading direction differs.
  const QImage rtl = Drawn(hebrew + " " + latin, Qt::AlignLeft, true);
  const QImage ltr = Drawn(hebrew + " " + latin, Qt::AlignLeft, false);
  const QImage ref = Drawn(latin, Qt::AlignLeft, false);
  const std::vector<bool> r = InkColumns(rtl), l = InkColumns(ltr), w = InkColumns(ref);
  // refEnd becomes the last column with ink when WWWW is drawn alone.
  int refEnd = 0;
  for (int x = 0; x < ref.width(); ++x)
    if (w[static_cast<size_t>(x)]) refEnd = x;
  // The reference must be wider than 10 columns, or the comparison below would mean little.
  ASSERT_GT(refEnd, 10);
  // Right to left: the Latin run comes first on the line, drawn exactly as alone.
  int rtlSame = 0, ltrSame = 0;
  for (int x = 0; x <= refEnd; ++x) {
    for (int y = 0; y < ref.height(); ++y) {
      // Counts pixels that agree with the reference, ink against ink or blank against blank, in
      // columns 0 to refEnd.
      rtlSame += ink(rtl, x, y) == ink(ref, x, y);
      ltrSame += ink(ltr, x, y) == ink(ref, x, y);
    }
  }
  // If refEnd is 49 on the 40-row label, the area is 2000; right to left needs more than 1960
  // matches, and left to right, with the Hebrew drawn first, fewer than 1900.
  const int area = (refEnd + 1) * ref.height();
  EXPECT_GT(rtlSame, area * 98 / 100);
  EXPECT_LT(ltrSame, area * 95 / 100);
  EXPECT_NE(r, l);
}

TEST(HebrewDrawing, HebrewRightAlignedShowsInkAtTheRightEdgeOnly) {
  // A Hebrew word aligned right, read right to left.
  const QImage image = Drawn(QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), Qt::AlignRight, true);
  const std::vector<bool> cols = InkColumns(image);
  bool right = false, left = false;
  for (int x = 0; x < image.width(); ++x) {
    if (!cols[static_cast<size_t>(x)]) continue;
    // The last 25 columns count as the right edge; any ink left of column 160, half of 320, fails
    // the test.
    if (x >= image.width() - 25) right = true;
    if (x < image.width() / 2) left = true;
  }
  EXPECT_TRUE(right);
  EXPECT_FALSE(left);
}

// Only the first line's rows are compared, so any change the second line makes to the first shows
// up as differing pixels.
TEST(HebrewDrawing, EachLineIsLaidOutOnItsOwn) {
  // The colon after a Hebrew name stays at the name's end in left-to-right
  // reading, whatever the next line holds.
  const QString first = QStringLiteral("\u05d0\u05dc\u05d1\u05d5\u05dd:");
  for (bool rightToLeft : {false, true}) {
    SCOPED_TRACE(rightToLeft);
    const QImage alone = Drawn(first, Qt::AlignLeft, rightToLeft);
    const QImage both = Drawn(first + "\r\n\u05e9\u05dd:", Qt::AlignLeft, rightToLeft);
    QFont font;
    font.setPointSize(16);
    // The height of one line at 16 points bounds the rows compared.
    const int lineHeight = QFontMetrics(font).height();
    int differing = 0;
    for (int y = 0; y < lineHeight; ++y)
      for (int x = 0; x < alone.width(); ++x) differing += alone.pixel(x, y) != both.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

class HebrewWindow : public WindowTest {
 protected:
  // Tags a track with the album given, the title T and two lines of Hebrew lyrics split by CR LF.
  QString Tagged(const std::string& name, const std::u16string& album) {
    return TaggedTrack(name, [&](tags::TID3v2& tag) {
      tag.Texts().SetAlbum(album);
      tag.Texts().SetTitle(u"T");
      // Returns the tag's unsynced lyrics frame, adding one if there is none.
      auto* lyrics = tags::TID3ContentFrame::FindOrCreate(&tag, tags::fiUnsyncedLyrics);
      lyrics->SetText(
          u"\u05e9\u05d9\u05e8 \u05e2\u05dc \u05d4\u05d9\u05dd\r\n"
          u"\u05e9\u05d5\u05e8\u05d4 \u05e9\u05e0\u05d9\u05d9\u05d4 2");
    });
  }
};

TEST_F(HebrewWindow, ScreenshotShowsGridHebrewDetailsAndThePicture) {
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(QColor(0, 160, 0));
  // A solid green 64 by 64 JPEG named cover.jpg in the fixture folder.
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("cover.jpg")), "JPG"));
  auto& table = window->catalogue().Table();
  // Row returns a copy of the row, so the checked row must be posted back to take effect.
  TCatalogueRow row = table.Row(table.FindByName(kStaticProperties));
  row.Checked = true;
  table.Post(table.FindByName(kStaticProperties), row);
  window->resize(700, 420);
  window->letterSizeBar()->setPosition(14);
  // The file name is non-ASCII UTF-8 bytes and the album is Hebrew.
  playback->load(Tagged("\xd7\xa9\xd7\x99\xd7\xa8.mp3", u"\u05d0\u05dc\u05d1\u05d5\u05dd"));
  // With the pointer counted as inside, the panels visibility rule shows the bars.
  CursorInside(true);
  window->updatePanelsVisibility();
  window->onToolsClicked();
  QApplication::processEvents();
  ASSERT_TRUE(window->catalogueGrid()->isVisible());
  // The lyrics scroll in the free area, as after some ticks.
  window->credits()->setTop(window->detailsPanel()->geometry().bottom() + 30);
  EXPECT_TRUE(window->detailsNames()->caption().contains(QStringLiteral("\u05e9\u05dd")));
  EXPECT_TRUE(window->credits()->rightToLeftReading());

  const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // If VARLO_SCREENSHOT is set, the shot is saved to that path.
  if (const char* path = std::getenv("VARLO_SCREENSHOT")) shot.save(QString::fromLocal8Bit(path));

  // The picture fills the slideshow's square.
  const QRect slide(window->slideshow()->mapTo(window.get(), QPoint(0, 0)),
                    window->slideshow()->size());
  const QColor middle = shot.pixelColor(slide.center());
  // JPEG is lossy, so the centre is checked against ranges, not the exact colour (0, 160, 0).
  EXPECT_LT(middle.red(), 60);
  EXPECT_GT(middle.green(), 120);
  // The details' names and values are drawn.
  for (QWidget* label : {static_cast<QWidget*>(window->detailsNames()),
                         static_cast<QWidget*>(window->detailsValues())}) {
    const QRect r(label->mapTo(window.get(), QPoint(0, 0)), label->size());
    int dark = 0;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y) dark += qGray(shot.pixel(x, y)) < 160;
    EXPECT_GT(dark, 20) << label->metaObject()->className();
  }
  // The Hebrew lyrics are drawn in the scroller, right to left.
  const QRect label(window->credits()->mapTo(window.get(), QPoint(0, 0)),
                    window->credits()->size());
  // The credits' rectangle is clipped to a 40-row strip left of the grid, from the credits' top.
  const QRect scroller(label.intersected(QRect(0, label.y(), window->catalogueGrid()->x(), 40)));
  int ink = 0;
  for (int x = scroller.left(); x <= scroller.right(); ++x)
    for (int y = scroller.top(); y <= scroller.bottom(); ++y)
      ink += shot.pixelColor(x, y) != shot.pixelColor(scroller.topLeft());
  EXPECT_GT(ink, 30);
  // The grid lists the catalogue.
  EXPECT_GT(window->catalogueGrid()->visualRect(window->catalogueModel()->index(0, 2)).height(), 0);
}

TEST_F(HebrewWindow, WheelOverTheDetailsControlsChangesTheFontNeverBelowSeventy) {
  playback->load(Tagged("s.mp3", u"A"));
  window->onToolsClicked();
  // Starts at 10; each of the three targets below adds one.
  window->detailsNames()->setFontSize(10);
  for (QWidget* target : {static_cast<QWidget*>(window->slideshow()),
                          static_cast<QWidget*>(window->detailsValues()), window->detailsPanel()}) {
    SCOPED_TRACE(target->metaObject()->className());
    const int before = window->detailsNames()->fontSize();
    const QPoint global = target->mapToGlobal(QPoint(2, 2));
    // The control leaves the wheel to the window, which the toolkit then gives it.
    QWheelEvent up(QPointF(2, 2), QPointF(global), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &up);
    // Left unaccepted, the event goes on to the window, so the test calls the window's handler
    // itself.
    EXPECT_FALSE(up.isAccepted());
    window->onSurfaceWheel(120, global);
    EXPECT_EQ(window->detailsNames()->fontSize(), before + 1);
  }
  // Thirty notches down from 13 pass the lowest font size, 1, where the details panel's height and
  // the slideshow's width stay at 70.
  for (int i = 0; i < 30; ++i)
    window->onSurfaceWheel(-120, window->detailsPanel()->mapToGlobal(QPoint(2, 2)));
  EXPECT_EQ(window->detailsNames()->fontSize(), 1);
  EXPECT_EQ(window->detailsPanel()->height(), 70);
  EXPECT_EQ(window->slideshow()->width(), 70);
}

}  // namespace
}  // namespace varlo::player::ui::test
