// Words lit as they are sung: the line being sung fills word by word, smoothly
// inside a word, from the right in a Hebrew line; a line timed only as a whole
// is lit whole, as before.
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

const QString kShalom = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
const QString kOlam = QString::fromUtf8("\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");

// How dark the darkest pixel of the columns from x0 to x1 of the rows of
// rect is: 255 for black text at full strength on white.
int Strength(const QImage& image, int x0, int x1, const QRect& rows) {
  int strongest = 0;
  for (int y = std::max(0, rows.top()); y <= std::min(image.height() - 1, rows.bottom()); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
      strongest = std::max(strongest, 255 - qGray(image.pixel(x, y)));
  return strongest;
}

TEST(WordFill, WhatIsSungIsDrawnAtFullStrengthTheRestDimmed) {
  QWidget holder;
  holder.resize(520, 200);
  ScrollLabel label(&holder);
  label.setGeometry(0, 0, 520, 200);
  label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label.setDirectionPerLine(true);
  label.setTransparent(false);
  label.setColor(Qt::white);
  label.setFontColor(Qt::black);
  label.setFontSize(24);
  label.setCaption("Word timed line\r\n" + kShalom + " " + kOlam);
  const QFontMetricsF metrics(label.font());
  struct Case {
    const char* name;
    int line;
    std::vector<WordSpan> words;
    QString before, half;  // sung in full, and the word sung half
    bool rightToLeft;
  } cases[] = {
      {"English, from the left", 0, {{0, 4}, {5, 5}, {11, 4}}, "Word ", "timed", false},
      {"Hebrew, from the right", 1, {{0, 4}, {5, 4}}, kShalom + " ", kOlam, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    label.setHighlightLine(c.line, c.words);
    label.setSung(1, 0.5);
    const QRectF text = label.rowTextRect(c.line);
    const QRect sung = label.sungPart().boundingRect();
    // The sung part starts where the line starts to be read and reaches half
    // into the second word.
    const double reach =
        metrics.horizontalAdvance(c.before) + metrics.horizontalAdvance(c.half) / 2;
    if (c.rightToLeft) {
      EXPECT_NEAR(sung.right() + 1, text.right(), 1.5);
      EXPECT_NEAR(sung.left(), text.right() - reach, 2.5);
    } else {
      EXPECT_NEAR(sung.left(), text.left(), 1.5);
      EXPECT_NEAR(sung.right() + 1, text.left() + reach, 2.5);
    }
    const QImage shot = label.grab().toImage();
    const QRect rows(0, static_cast<int>(text.top()), label.width(),
                     static_cast<int>(text.height()));
    EXPECT_GT(Strength(shot, sung.left(), sung.right() + 1, rows), 200) << "sung: full strength";
    const int restFrom = c.rightToLeft ? static_cast<int>(text.left()) : sung.right() + 2;
    const int restTo = c.rightToLeft ? sung.left() - 1 : static_cast<int>(text.right()) + 1;
    const int rest = Strength(shot, restFrom, restTo, rows);
    EXPECT_GT(rest, 40) << "the rest is there";
    EXPECT_LT(rest, 140) << "but dimmed";
    // Sung further, the part grows in the reading direction.
    label.setSung(1, 0.9);
    const QRect further = label.sungPart().boundingRect();
    if (c.rightToLeft)
      EXPECT_LT(further.left(), sung.left());
    else
      EXPECT_GT(further.right(), sung.right());
  }
  // A line timed as a whole is lit whole, with nothing sung word by word.
  label.setHighlightLine(0);
  EXPECT_TRUE(label.sungPart().isEmpty());
  const QImage whole = label.grab().toImage();
  const QRectF text = label.rowTextRect(0);
  EXPECT_GT(Strength(whole, static_cast<int>(text.center().x()), static_cast<int>(text.right()),
                     text.toAlignedRect()),
            200);
}

class WordFillWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CursorInside(false);
    window->updatePanelsVisibility();
    window->letterSizeBar()->setPosition(24);
    track = Track("karaoke.mp3");
    varlo::test::WriteFileBytes(
        dir.File("karaoke.lrc"),
        varlo::test::BytesOf("[00:04.00]<00:04.00>Word <00:05.00>timed <00:06.00>line\n"
                             "[00:08.00]<00:08.00>" +
                             kShalom.toStdString() + " <00:09.00>" + kOlam.toStdString() +
                             "<00:11.00>\n"
                             "[00:12.00]A line timed whole\n"));
    playback->load(track);
    ASSERT_TRUE(window->isLyricsTimed());
  }

  void At(std::int64_t ms) {
    window->seekBy(static_cast<int>(ms - device->Position()));
    window->followLyrics();
  }

  // Where a credits line's first row lies: the details lines above may wrap.
  QRectF TextOf(int line) {
    ScrollLabel* c = window->credits();
    int row = 0;
    for (int i = 0; i < line; ++i) row += c->lineRows(i);
    return c->rowTextRect(row);
  }

  QString track;
};

TEST_F(WordFillWindow, TheLineBeingSungFillsByItsWordTimes) {
  ScrollLabel* c = window->credits();
  At(3000);
  EXPECT_TRUE(c->sungPart().isEmpty()) << "nothing sung yet";
  At(4000);
  const int english = window->currentLyricsLine();
  ASSERT_GE(english, 0);
  EXPECT_TRUE(c->sungPart().isEmpty()) << "the first word just begins";
  At(5500);
  const QRectF text = TextOf(english);
  const QRect half = c->sungPart().boundingRect();
  EXPECT_NEAR(half.left(), text.left(), 1.5);
  At(5900);
  EXPECT_GT(c->sungPart().boundingRect().right(), half.right()) << "smoothly inside a word";
  EXPECT_EQ(window->slideshowCredits()->sungPart(), c->sungPart()) << "both labels alike";

  At(9900);
  const int hebrew = window->currentLyricsLine();
  EXPECT_EQ(hebrew, english + 1);
  const QRect fromRight = c->sungPart().boundingRect();
  EXPECT_NEAR(fromRight.right() + 1, TextOf(hebrew).right(), 1.5);
  EXPECT_GT(fromRight.left(), TextOf(hebrew).left() + 2) << "the last word half sung";

  // The timing shift moves the words with the lines.
  window->shiftLyrics(10);
  EXPECT_LT(c->sungPart().boundingRect().width(), fromRight.width());
  window->shiftLyrics(-10);

  At(12500);
  EXPECT_EQ(c->highlightLine(), english + 2);
  EXPECT_TRUE(c->sungPart().isEmpty()) << "lit whole, as a line without word times";
}

}  // namespace
}  // namespace varlo::player::ui::test
