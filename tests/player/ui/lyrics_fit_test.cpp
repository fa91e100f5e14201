// Lyrics that fit: lines wider than the scroll area wrap (Hebrew ones right to
// left), the scroll area ends at the grid while the tool set shows, the letters
// stay readable, and a paused roll shows whole rows at its top.
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "player/lyrics_roll.h"
#include "player/ui/line_images.h"
#include "tags/content_frames.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

const QColor kText(230, 20, 20);

const QString kEnglish = QStringLiteral(
    "Lanterns on the slow river, paper moons that softly shiver, and every bridge we never "
    "crossed keeps singing of the summer that we lost");
const QString kHebrew = QStringLiteral(
    u"פנסים על הנהר האיטי, ירחים של נייר שרועדים בשקט, וכל גשר שלא חצינו עוד שר על הקיץ "
    u"שאבד לנו בין הגלים");
// One word wider than the window at the largest size: it breaks inside.
const QString kOneWord = QStringLiteral("Supercalifragilisticexpialidocious-and-then-some");

bool IsText(const QColor& c) {
  return std::abs(c.red() - kText.red()) <= 60 && std::abs(c.green() - kText.green()) <= 60 &&
         std::abs(c.blue() - kText.blue()) <= 60;
}

class LyricsFit : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->resize(760, 520);
    const QString path = TaggedTrack("long.mp3", [](tags::TID3v2& tag) {
      tag.Texts().SetTitle(u"Long lines");
      auto* lyrics = tags::TID3ContentFrame::FindOrCreate(&tag, tags::fiUnsyncedLyrics);
      lyrics->SetText(QStringList{kEnglish, kHebrew, kOneWord, QStringLiteral("Short")}
                          .join(QStringLiteral("\r\n"))
                          .toStdU16String());
    });
    window->textColourBox()->setSelected(kText);
    playback->load(path);
    window->onTextColourChosen();
    QApplication::processEvents();
  }

  // The scroll area in the window's coordinates.
  QRect Area() const { return window->scrollArea()->geometry(); }

  // The credits' line that holds text, by its start.
  int LineStarting(const QString& text) const {
    const QStringList lines = splitLines(window->credits()->caption());
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return i;
    ADD_FAILURE() << "no line " << text.toStdString();
    return -1;
  }

  // Every row inside the label, the label exactly over the scroll area, every
  // character of every line in some row, and the label tall enough for all.
  void ExpectRowsFit() {
    ScrollLabel* c = window->credits();
    const QRect area = Area();
    EXPECT_EQ(c->left(), area.left());
    EXPECT_EQ(c->width(), area.width());
    EXPECT_EQ(window->slideshowCredits()->width(), c->width());
    EXPECT_EQ(window->slideshowCredits()->rowCount(), c->rowCount());
    const QStringList lines = splitLines(c->caption());
    QStringList rebuilt(lines.size());
    int row = 0;
    for (int line = 0; line < lines.size(); ++line)
      for (int k = 0; k < c->lineRows(line); ++k, ++row) {
        const QRectF text = c->rowTextRect(row);
        rebuilt[line] += c->rowText(row);
        if (text.isEmpty()) continue;
        EXPECT_GE(text.left(), 0.0) << c->rowText(row).toStdString();
        EXPECT_LE(text.right(), c->width()) << c->rowText(row).toStdString();
        EXPECT_LE(text.bottom(), c->height() + 0.5);
      }
    EXPECT_EQ(row, c->rowCount());
    EXPECT_EQ(rebuilt, lines);
  }

  // Ink of the credits on the scroll area's outermost columns, with the text
  // moved up through the area: a line cut by an edge leaves ink there.
  int InkOnTheEdges() {
    const QRect area = Area();
    const int bottom =
        window->bottomBar()->isHidden() ? area.bottom() : window->bottomBar()->geometry().top() - 1;
    ScrollLabel* c = window->credits();
    int ink = 0;
    for (int top = area.top() + 20; top + c->height() > area.top(); top -= area.height() / 2) {
      c->setTop(top);
      window->slideshowCredits()->setTop(top);
      const QImage shot = window->grab().toImage();
      for (int y = area.top(); y <= bottom; ++y)
        for (int x : {area.left(), area.left() + 1, area.right() - 1, area.right()})
          ink += IsText(shot.pixelColor(x, y));
    }
    return ink;
  }
};

TEST_F(LyricsFit, NoDrawnLineIsWiderThanTheScrollAreaAtThreeLetterSizes) {
  CursorInside(true);
  window->onToolsClicked();
  QApplication::processEvents();
  ASSERT_TRUE(window->catalogueGrid()->isVisible());
  for (int size : {PlayerWindow::smallestLetterSize(), 22, 100}) {
    SCOPED_TRACE(size);
    window->letterSizeBar()->setPosition(size);
    QApplication::processEvents();
    ASSERT_EQ(window->credits()->fontSize(), size);
    // The scroll area is the room left of the grid.
    EXPECT_LE(Area().right(), window->catalogueGrid()->geometry().left() - 1);
    EXPECT_GT(Area().width(), 300);
    ExpectRowsFit();
    // The long lines wrap; the short one stays one row.
    ScrollLabel* c = window->credits();
    EXPECT_GT(c->lineRows(LineStarting(kEnglish)), 1);
    EXPECT_GT(c->lineRows(LineStarting(kHebrew)), 1);
    EXPECT_EQ(c->lineRows(LineStarting(QStringLiteral("Short"))), 1);
    EXPECT_EQ(InkOnTheEdges(), 0);
  }
  // Hidden again: the area takes the window's width, and the rows follow.
  window->onToolsClicked();
  QApplication::processEvents();
  EXPECT_EQ(Area().width(), window->width());
  ExpectRowsFit();
}

TEST_F(LyricsFit, LinesBreakBetweenWordsInReadingOrder) {
  window->letterSizeBar()->setPosition(40);
  QApplication::processEvents();
  ScrollLabel* c = window->credits();
  for (const QString& text : {kEnglish, kHebrew}) {
    SCOPED_TRACE(text.toStdString());
    const int line = LineStarting(text);
    int row = 0;
    for (int i = 0; i < line; ++i) row += c->lineRows(i);
    const int rows = c->lineRows(line);
    ASSERT_GT(rows, 2);
    // The first row holds the line's first words, in the text's own order
    // (a right-to-left line's first row starts at the right), and each row
    // ends where a word does.
    EXPECT_TRUE(text.startsWith(c->rowText(row)));
    for (int k = 0; k + 1 < rows; ++k)
      EXPECT_TRUE(c->rowText(row + k).endsWith(QLatin1Char(' '))) << k;
  }
  EXPECT_EQ(firstStrongDirection(kHebrew, Qt::LeftToRight), Qt::RightToLeft);
}

TEST_F(LyricsFit, APausedRollShowsWholeRowsAtTheTop) {
  window->letterSizeBar()->setPosition(60);
  QApplication::processEvents();
  ScrollLabel* c = window->credits();
  const qreal pitch = c->linePitch();
  ASSERT_GT(pitch, 40);
  // Whether a row of the text is cut by the scroll area's top edge.
  auto cut = [&] {
    const int areaTop = Area().top();
    for (int row = 0; row < c->rowCount(); ++row) {
      const long top = c->top() + std::lround(c->lineTop(0) + row * pitch);
      const long bottom = c->top() + std::lround(c->lineTop(0) + (row + 1) * pitch);
      if (top < areaTop && bottom > areaTop) return true;
    }
    return false;
  };
  int cutBefore = 0;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    // The bars hidden, as while the user reads.
    CursorInside(false);
    window->updatePanelsVisibility();
    QApplication::processEvents();
    const int top = Area().top() - 100 - static_cast<int>(step * pitch / 5);
    c->setTop(top);
    window->slideshowCredits()->setTop(top);
    cutBefore += cut();
    window->transportButtons()->click(btPause);
    EXPECT_FALSE(cut());
    EXPECT_LE(std::abs(c->top() - top), pitch / 2 + 1);
    EXPECT_EQ(window->slideshowCredits()->top(), c->top());
    // The pointer comes back: the bars show, and the area's top moves down.
    const int areaTop = Area().top();
    CursorInside(true);
    window->updatePanelsVisibility();
    QApplication::processEvents();
    ASSERT_GT(Area().top(), areaTop);
    EXPECT_FALSE(cut());
    // Playing on, the tick moves the text a pixel at a time again.
    window->transportButtons()->click(btPlay);
    const int playing = c->top();
    window->onTick();
    EXPECT_EQ(c->top(), playing - 1);
  }
  // Most of those places cut a row before the pause.
  EXPECT_GE(cutBefore, 4);
}

TEST_F(LyricsFit, AWrappedTimedLineIsOneLineForItsTimeAndHighlight) {
  const QString track = Track("timed.mp3");
  varlo::test::WriteFileBytes(
      dir.File("timed.lrc"),
      varlo::test::BytesOf(("[00:10.00]Short one\n[00:14.00]" + kEnglish.toStdString() +
                            "\n[00:18.00]" + kHebrew.toStdString() + "\n[00:22.00]Short again\n")));
  playback->load(track);
  ASSERT_TRUE(window->isLyricsTimed());
  window->letterSizeBar()->setPosition(30);
  ScrollLabel* c = window->credits();
  const qreal pitch = c->linePitch();
  auto at = [&](std::int64_t ms) {
    window->seekBy(static_cast<int>(ms - device->Position()));
    window->followLyrics();
  };
  at(10000);
  const int first = window->currentLyricsLine();
  ASSERT_GE(first, 0);
  EXPECT_GT(c->lineRows(first + 1), 1);
  EXPECT_GT(c->lineRows(first + 2), 1);
  const std::int64_t times[] = {10000, 14000, 18000, 22000};
  int previousTop = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    at(times[i]);
    const int line = first + i;
    // Every row of the line is its one highlighted line, its middle at the
    // reading height.
    EXPECT_EQ(window->currentLyricsLine(), line);
    EXPECT_EQ(c->highlightLine(), line);
    const double middle = c->top() + c->lineTop(line) + c->lineRows(line) * pitch / 2;
    const QWidget* area = window->scrollArea();
    EXPECT_NEAR(middle, area->y() + kReadingHeight * area->height(), 1.0);
    // From one line to the next the text moves by the rows between their middles.
    if (i > 0) {
      const double rows = (c->lineRows(line - 1) + c->lineRows(line)) / 2.0;
      EXPECT_NEAR(previousTop - c->top(), rows * pitch, 1.0);
    }
    previousTop = c->top();
  }
}

TEST_F(LyricsFit, TheSmallestLetterSizeIsTheDesktopsSmallFont) {
  const QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  const qreal points = small.pointSizeF() > 0 ? small.pointSizeF() : QFontInfo(small).pointSizeF();
  window->letterSizeBar()->setPosition(0);
  EXPECT_EQ(window->letterSizeBar()->position(), PlayerWindow::smallestLetterSize());
  EXPECT_GE(window->credits()->fontSize() + 0.5, points);
  EXPECT_GE(window->credits()->fontSize(), 1);
}

// Drawn at twice the pixels (a desktop scaled 200%), the rows stay inside.
TEST(LineWrap, RowsStayInsideAtAnyScaleFactor) {
  for (qreal ratio : {1.0, 1.5, 2.0}) {
    for (int points : {9, 24, 72}) {
      SCOPED_TRACE(ratio * 100 + points);
      LineImages lines;
      lines.setText(kEnglish + QStringLiteral("\r\n") + kHebrew);
      LineStyle style;
      style.Font.setPointSize(points);
      style.Colour = Qt::black;
      style.alignment = Qt::AlignHCenter;
      style.PerLine = true;
      style.Width = 300;
      style.PixelRatio = ratio;
      style.Wrap = true;
      lines.setStyle(style);
      ASSERT_GT(lines.rowCount(), 2);
      QImage image(static_cast<int>(340 * ratio), static_cast<int>(lines.blockHeight() * ratio) + 8,
                   QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::white);
      {
        QPainter p(&image);
        p.translate(20, 0);
        lines.paint(p, QRect(-20, 0, 340, static_cast<int>(lines.blockHeight()) + 8), 0);
      }
      // No ink on the label's outermost pixels, where a cut row would leave it.
      int edge = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const qreal at = x / ratio - 20;
          if ((at < 2 || at >= 298) && qGray(image.pixel(x, y)) < 200) ++edge;
        }
      EXPECT_EQ(edge, 0);
      QString rebuilt;
      for (int row = 0; row < lines.rowCount(); ++row) {
        const QRectF r = lines.rowTextRect(row);
        EXPECT_GE(r.left(), 0.0);
        EXPECT_LE(r.right(), 300.0);
        rebuilt += lines.rowText(row);
      }
      EXPECT_EQ(rebuilt, kEnglish + kHebrew);
    }
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
