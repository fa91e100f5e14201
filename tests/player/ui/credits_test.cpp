// The credits as drawn: over the slideshow the text reads on the picture and
// lines up with the text on the window; each line reads in its own direction;
// the text is drawn once and only copied as it scrolls, however long it is.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "tags/content_frames.h"
#include "tags/tag_facade.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

const QColor kPicture(0, 160, 0);
const QColor kText(230, 20, 20);

bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class Credits : public WindowTest {
 protected:
  // A track whose lyrics are the given lines, a one-colour picture beside it,
  // the text in kText at a letter size of 20, the window's text at top.
  void Play(const QStringList& lines) {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(kPicture);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("cover.png")), "PNG"));
    const QString path = TaggedTrack("credits.mp3", [&](tags::TID3v2& tag) {
      tag.Texts().SetTitle(u"T");
      auto* lyrics = tags::TID3ContentFrame::FindOrCreate(&tag, tags::fiUnsyncedLyrics);
      lyrics->SetText(lines.join(QStringLiteral("\r\n")).toStdU16String());
    });
    window->letterSizeBar()->setPosition(20);
    window->textColourBox()->setSelected(kText);
    playback->load(path);
    window->onTextColourChosen();
    // The bars hidden, as while the user watches.
    CursorInside(false);
    window->updatePanelsVisibility();
    QApplication::processEvents();
  }

  void setTop(int top) {
    window->credits()->setTop(top);
    window->slideshowCredits()->setTop(top);
    QApplication::processEvents();
  }

  // The slideshow's inside, without its border, in window coordinates.
  QRect SlideshowArea() const {
    const Slideshow* show = window->slideshow();
    return QRect(show->mapTo(window.get(), QPoint(1, 1)), show->size() - QSize(2, 2));
  }

  QImage Shot() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

const QString kLong = QStringLiteral("Lanterns on the slow river, paper moons that softly shiver");

TEST_F(Credits, PicturesStayVisibleUnderTheTextOverTheWholeCycle) {
  Play(QStringList(12, kLong));
  const QRect show = SlideshowArea();
  ASSERT_GT(show.width(), 40);
  const int height = window->credits()->height();
  int withText = 0;
  // From the text's bottom just inside the slideshow to its top leaving it.
  for (int top = show.top() - height + 8; top < show.bottom(); top += height / 9) {
    SCOPED_TRACE(top);
    setTop(top);
    const QImage shot = Shot();
    int picture = 0, text = 0;
    for (int y = show.top(); y <= show.bottom(); ++y)
      for (int x = show.left(); x <= show.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        picture += Near(c, kPicture);
        text += Near(c, kText, 60);
      }
    const int area = show.width() * show.height();
    // Letters cover part of the square; the picture shows around them.
    EXPECT_GT(picture, area / 2);
    if (text > 0) ++withText;
  }
  EXPECT_GT(withText, 3);
}

TEST_F(Credits, StepsOfTextThatIsNotOverThePicturesLeaveThemUnpainted) {
  Play(QStringList(3, kLong));
  const QRect show = SlideshowArea();
  PaintCounter paints;
  window->slideshow()->installEventFilter(&paints);
  // The text well below the pictures, moving: nothing of it is over them.
  for (int step = 0; step < 5; ++step) setTop(show.bottom() + 40 - step);
  EXPECT_EQ(paints.Count, 0);
  const QImage bare = Shot();
  // Over the pictures, each step shows.
  for (int step = 0; step < 5; ++step) setTop(show.top() - step);
  EXPECT_GE(paints.Count, 5);
  // Passed below again: the pictures are as bare as before.
  setTop(show.bottom() + 40);
  EXPECT_EQ(Shot().copy(show), bare.copy(show));
  window->slideshow()->removeEventFilter(&paints);
}

// A step draws again only the rows' ink where it was and where it is, and
// shifts what it can: after steps of a pixel and drags either way, what the
// window shows is what a full drawing shows, on the window and on the pictures.
TEST_F(Credits, StepsLeaveWhatAFullDrawingShows) {
  Play(QStringList(12, kLong));
  const QRect show = SlideshowArea();
  setTop(show.bottom());
  const int moves[] = {-1, -1, -1, -7, 13, -1, -30, -1, -1, 2};
  for (int round = 0; round < 6; ++round)
    for (int d : moves) setTop(window->credits()->top() + d);
  const QImage shown = window->screen()
                           ->grabWindow(window->winId())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const QImage full = Shot();
  ASSERT_EQ(shown.size(), full.size());
  for (const QRect& area : {window->scrollArea()->geometry(), show}) {
    SCOPED_TRACE(area.y());
    ASSERT_FALSE(area.isEmpty());
    int text = 0, stale = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        text += Near(full.pixelColor(x, y), kText, 60);
        stale += shown.pixel(x, y) != full.pixel(x, y);
      }
    EXPECT_GT(text, 20);
    EXPECT_EQ(stale, 0);
  }
}

TEST_F(Credits, ANewColourShowsOverThePicturesWithoutAStep) {
  Play(QStringList(3, kLong));
  setTop(SlideshowArea().top());
  PaintCounter paints;
  window->slideshow()->installEventFilter(&paints);
  // Paused text: only the colour changes, and the pictures draw it again.
  window->textColourBox()->setSelected(QColor(20, 20, 230));
  window->onTextColourChosen();
  QApplication::processEvents();
  EXPECT_GE(paints.Count, 1);
  window->slideshow()->removeEventFilter(&paints);
}

TEST_F(Credits, TextOverTheSlideshowLinesUpWithTheWindowsText) {
  Play(QStringList(12, kLong));
  // With the bars hidden and shown, and with a larger details panel.
  for (int layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE(layout);
    if (layout == 1) {
      CursorInside(true);
      window->updatePanelsVisibility();
    }
    if (layout == 2) {
      window->detailsNames()->setFontSize(30);
      window->sizeDetailsPanel();
    }
    QApplication::processEvents();
    const QRect show = SlideshowArea();
    setTop(show.top() - 10);
    EXPECT_EQ(window->slideshowCredits()->mapTo(window.get(), QPoint(0, 0)),
              window->credits()->mapTo(window.get(), QPoint(0, 0)));
    EXPECT_EQ(window->slideshowCredits()->size(), window->credits()->size());
    // The letters over the picture are where the window's label draws them.
    const QImage shot = Shot();
    const QImage alone =
        window->credits()
            ->grab(QRect(window->credits()->mapFrom(window.get(), show.topLeft()), show.size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    int both = 0, either = 0;
    for (int y = 0; y < show.height(); ++y)
      for (int x = 0; x < show.width(); ++x) {
        const bool over = Near(shot.pixelColor(show.left() + x, show.top() + y), kText, 60);
        const bool own = Near(alone.pixelColor(x, y), kText, 60);
        both += over && own;
        either += over || own;
      }
    ASSERT_GT(either, 20);
    EXPECT_GT(both, either * 8 / 10);
  }
}

// A label's rows of one line, laid out as the label lays out its lines.
QImage lineRows(ScrollLabel& label, int line) {
  const QFontMetricsF fm(label.font());
  const int top = static_cast<int>(std::lround(fm.leading() + line * (fm.leading() + fm.height())));
  return label.grab(QRect(0, top, label.width(), static_cast<int>(fm.height())))
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

std::unique_ptr<ScrollLabel> Drawn(const QString& caption, Qt::Alignment alignment,
                                   bool rightToLeft, bool perLine) {
  auto label = std::make_unique<ScrollLabel>();
  label->resize(520, 150);
  label->setTransparent(false);
  label->setColor(Qt::white);
  label->setFontColor(Qt::black);
  label->setFontSize(16);
  label->setAlignment(alignment | Qt::AlignTop);
  label->setRightToLeftReading(rightToLeft);
  label->setDirectionPerLine(perLine);
  label->setCaption(caption);
  return label;
}

TEST(CreditsLines, EachLineReadsInTheDirectionOfItsFirstStrongLetter) {
  const QString english = QStringLiteral("Lanterns on the slow river,");
  const QString hebrew = QStringLiteral("\u05e9\u05d8\u05d9\u05dd \u05dc\u05d0\u05d8 (slowly),");
  const QString neutral = QStringLiteral("2024 ... !");
  const QString isolated = QStringLiteral("\u2067\u05d0\u05d1\u2069 river, 3");
  const struct {
    const QString& line;
    bool rightToLeft;  // the direction the line must take in a right-to-left label
  } lines[] = {{english, false}, {hebrew, true}, {neutral, true}, {isolated, false}};
  const QString caption = QStringList{english, hebrew, neutral, isolated}.join("\r\n");
  for (Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
    SCOPED_TRACE(static_cast<int>(alignment));
    const auto mixed = Drawn(caption, alignment, true, true);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(lines[i].line.toStdString());
      const auto own = Drawn(lines[i].line, alignment, lines[i].rightToLeft, false);
      const auto other = Drawn(lines[i].line, alignment, !lines[i].rightToLeft, false);
      const QImage got = lineRows(*mixed, i);
      EXPECT_EQ(got, lineRows(*own, 0));
      // The two directions really differ for these lines.
      EXPECT_NE(lineRows(*own, 0), lineRows(*other, 0));
    }
  }
  // Without the per-line rule, the whole text takes the label's direction.
  const auto whole = Drawn(caption, Qt::AlignLeft, true, false);
  EXPECT_EQ(lineRows(*whole, 0), lineRows(*Drawn(english, Qt::AlignLeft, true, false), 0));
}

TEST_F(Credits, MixedHebrewAndEnglishLyricsReadLineByLine) {
  Play({QStringLiteral("\u05e4\u05e0\u05e1\u05d9\u05dd \u05e7\u05d8\u05e0\u05d9\u05dd,"),
        QStringLiteral("Lanterns on the slow river,")});
  for (ScrollLabel* label : {window->credits(), window->slideshowCredits()}) {
    EXPECT_TRUE(label->rightToLeftReading());
    EXPECT_TRUE(label->directionPerLine());
  }
  // The lyrics follow the description line and the title's line.
  const QStringList shown = splitLines(window->credits()->caption());
  const int english =
      static_cast<int>(shown.indexOf(QStringLiteral("Lanterns on the slow river,")));
  ASSERT_GT(english, 0);
  auto alone = Drawn(shown[english], Qt::AlignHCenter, false, false);
  alone->setFont(window->credits()->font());
  alone->setFontColor(window->credits()->fontColor());
  alone->setColor(window->credits()->color());
  alone->resize(window->credits()->size());
  EXPECT_EQ(lineRows(*window->credits(), english), lineRows(*alone, 0));
}

TEST_F(Credits, ScrollingDrawsOnlyTheLinesInViewAndEachOnce) {
  QStringList lines;
  for (int i = 0; i < 2000; ++i) lines << kLong + QString::number(i);
  Play(lines);
  ASSERT_GT(window->creditsLines().lineCount(), 2000);
  setTop(SlideshowArea().top());
  for (int i = 0; i < 150; ++i) {
    window->onTick();
    QApplication::processEvents();
  }
  const int seen1 = window->credits()->renderedLines(),
            seen2 = window->slideshowCredits()->renderedLines();
  // The view holds some twenty lines, not two thousand.
  EXPECT_GT(seen1, 0);
  EXPECT_LT(seen1, 40);
  EXPECT_LT(seen2, 40);
  // Back over lines already drawn: nothing is drawn again.
  setTop(window->credits()->top() + 100);
  setTop(window->credits()->top() - 100);
  EXPECT_EQ(window->credits()->renderedLines(), seen1);
  EXPECT_EQ(window->slideshowCredits()->renderedLines(), seen2);
}

TEST_F(Credits, StepsWithTheBarsShownLeaveTheBarsUnpainted) {
  Play(QStringList(30, kLong));
  // Paused, the position bar stands still: only the roll could paint the bars.
  window->transportButtons()->click(btPause);
  CursorInside(true);
  window->updatePanelsVisibility();
  ASSERT_TRUE(window->bottomBar()->isVisible());
  // The text passes under the bottom bar.
  setTop(window->bottomBar()->y() - 40);
  PaintCounter paints;
  for (QWidget* bar :
       {window->bottomBar(), static_cast<QWidget*>(window->positionBar()),
        static_cast<QWidget*>(window->volumeBar()), static_cast<QWidget*>(window->transportButtons())})
    bar->installEventFilter(&paints);
  const int top = window->credits()->top();
  for (int step = 1; step <= 5; ++step) setTop(top - step);
  EXPECT_EQ(paints.Count, 0);
  for (QWidget* bar :
       {window->bottomBar(), static_cast<QWidget*>(window->positionBar()),
        static_cast<QWidget*>(window->volumeBar()), static_cast<QWidget*>(window->transportButtons())})
    bar->removeEventFilter(&paints);
}

TEST_F(Credits, ALongRollHoldsTheLinesNearTheViewOnly) {
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << kLong + QString::number(i);
  Play(lines);
  ScrollLabel* credits = window->credits();
  const int inView = static_cast<int>(window->height() / credits->linePitch()) + 1;
  // Down the whole text, a few pixels a step, as the roll goes by.
  for (int top = window->height(); top > -credits->height(); top -= 7) {
    window->credits()->setTop(top);
    window->slideshowCredits()->setTop(top);
    QApplication::processEvents();
    ASSERT_LE(credits->renderedLines(), inView + 4) << top;
    ASSERT_LE(window->slideshowCredits()->renderedLines(), inView + 4) << top;
  }
}

}  // namespace
}  // namespace varlo::player::ui::test
