// The credits surface on a real X server: after the text has rolled, been
// dragged, jumped and changed, the window shows what the toolkit draws for
// the text's place, and each step reaches the screen while the program waits.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "player/ui/scroll_label.h"
#include "player/ui/scroller_surface.h"

namespace varlo::player::ui::test {
namespace {

const char* const kLines =
    "Lyrics \u00b7 \u05de\u05d9\u05dc\u05d9\u05dd\n"
    "Lanterns on the slow river,\n"
    "paper moons that softly shiver,\n"
    "\n"
    "\u05e4\u05e0\u05e1\u05d9\u05dd \u05e7\u05d8\u05e0\u05d9\u05dd \u05e2\u05dc "
    "\u05d4\u05de\u05d9\u05dd\n"
    "every flame a little tune,\n"
    "humming to the patient moon.";

class ScrollerOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(420, 320);
    cover = new QWidget(&window);
    cover->setGeometry(0, 0, 420, 40);
    cover->setAutoFillBackground(true);
    surface = new ScrollerSurface(&window, cover);
    label = new ScrollLabel(&window);
    surface->draw(label);
    label->setPositionReference(&window);
    label->resize(400, 400);
    label->setLeft(10);
    label->setTop(240);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTransparent(false);
    label->setColor(window.palette().color(QPalette::Window));
    label->setFontColor(QColor(0x33, 0x99, 0xFF));
    label->setDirectionPerLine(true);
    label->setWordWrap(true);
    label->setFontSize(16);
    label->setCaption(QString::fromUtf8(kLines));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // What the toolkit draws on the surface for the label's present place.
  QImage Expected() const {
    QImage image(surface->size(), QImage::Format_RGB32);
    image.fill(surface->palette().color(surface->backgroundRole()));
    QPainter p(&image);
    label->paintInto(p, surface->rect());
    return image;
  }

  QImage Shown() const {
    QCoreApplication::processEvents();
    return surface->screen()
        ->grabWindow(surface->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // The surface as another client of the X server sees it: only what the
  // program has sent, not what waits in its buffer.
  static QImage SeenByAnotherClient(xcb_connection_t* other, xcb_window_t window, QSize size) {
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(other,
                            xcb_get_image(other, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          static_cast<uint16_t>(size.width()),
                                          static_cast<uint16_t>(size.height()), ~0u),
                            nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < size.width() * size.height() * 4)
      return {};
    QImage image(size, QImage::Format_RGB32);
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply.get()));
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        image.setPixel(x, y, 0xFF000000u | data[y * size.width() + x]);
    return image;
  }

  // Pixels that differ, those inside hidden left out.
  static int Differing(const QImage& a, const QImage& b, const QRect& hidden = QRect()) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        n += !hidden.contains(x, y) && a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  void Roll(int steps, int by) {
    for (int i = 0; i < steps; ++i) {
      label->setTop(label->top() + by);
      QCoreApplication::processEvents();
    }
  }

  QWidget window;
  QWidget* cover = nullptr;
  ScrollerSurface* surface = nullptr;
  ScrollLabel* label = nullptr;
};

TEST_F(ScrollerOnX, ShowsWhatTheToolkitDrawsAfterEachKindOfMove) {
  // The surface draws its own pixels on X.
  ASSERT_TRUE(surface->testAttribute(Qt::WA_PaintOnScreen));
  const struct {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"the first drawing", [] {}},
      {"a roll of 150 steps", [&] { Roll(150, -1); }},
      {"a drag back down", [&] { Roll(40, 3); }},
      {"a roll past the rows drawn ahead", [&] { Roll(700, -1); }},
      {"a jump to the bottom", [&] { label->setTop(surface->height() + 40); }},
      {"new text while rolling",
       [&] {
         Roll(60, -1);
         label->setCaption(QStringLiteral("one line\nand another"));
         Roll(30, -1);
       }},
      {"a new colour", [&] { label->setFontColor(Qt::darkRed); }},
      {"a ground of its own, its edges rolling in view",
       [&] {
         label->setColor(QColor(0xFF, 0xF5, 0xC0));
         label->setTop(120);
         QCoreApplication::processEvents();
         Roll(30, -1);
         Roll(10, 2);
       }},
      {"a narrower window",
       [&] {
         window.resize(300, 320);
         QCoreApplication::processEvents();
         Roll(20, -1);
       }},
      {"a line highlighted",
       [&] {
         label->setCaption(QString::fromUtf8(kLines));
         label->setTop(40);
         QCoreApplication::processEvents();
         label->setHighlightLine(1);
       }},
      {"its words sung in part",
       [&] {
         label->setHighlightLine(1, {{0, 8}, {9, 2}, {12, 3}, {16, 5}, {22, 6}});
         label->setSung(1, 0.5);
       }},
      {"sung on while rolling",
       [&] {
         for (int i = 0; i <= 40; ++i) {
           label->setSung(2 + i / 20, (i % 20) / 20.0);
           Roll(1, -1);
         }
       }},
      {"a Hebrew line sung from the right",
       [&] {
         label->setHighlightLine(4, {{0, 6}, {7, 6}, {14, 2}, {17, 5}});
         label->setSung(2, 0.3);
       }},
  };
  for (const auto& c : cases) {
    c.move();
    // The X server has drawn all that was asked once the grab's reply comes.
    const QImage shown = Shown();
    EXPECT_EQ(Differing(shown, Expected()), 0) << c.what;
  }
}

TEST_F(ScrollerOnX, AWindowOverTheRollingTextLeavesNoTrace) {
  ASSERT_TRUE(surface->testAttribute(Qt::WA_PaintOnScreen));
  Roll(30, -1);
  // A window of its own over the middle of the text, as a menu or the
  // lyrics' timing note lies over it.
  const QRect over(60, 120, 200, 60);
  QWidget note(nullptr, Qt::ToolTip);
  note.setAutoFillBackground(true);
  QPalette dark = note.palette();
  dark.setColor(QPalette::Window, Qt::black);
  note.setPalette(dark);
  note.setGeometry(QRect(surface->mapToGlobal(over.topLeft()), over.size()));
  note.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&note));
  const struct {
    const char* what;
    std::function<void()> move;
    QRect hidden;
  } cases[] = {
      {"rolling under it", [&] { Roll(60, -1); }, over},
      {"dragged down under it", [&] { Roll(10, 3); }, over},
      {"rolling once it went",
       [&] {
         note.hide();
         Roll(60, -1);
       },
       QRect()},
  };
  for (const auto& c : cases) {
    c.move();
    // The X server tells of the window that went among other events, which a
    // loaded machine may bring after the steps: what it uncovered is drawn
    // once the program has them.
    int differing = -1;
    const QDeadlineTimer deadline(10000);
    while (differing != 0 && !deadline.hasExpired()) {
      differing = Differing(Shown(), Expected(), c.hidden);
      if (differing != 0) {
        QEventLoop idle;
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
      }
    }
    EXPECT_EQ(differing, 0) << c.what;
  }
}

TEST_F(ScrollerOnX, AnotherClientSeesEachStepOnceTheProgramWaits) {
  ASSERT_TRUE(surface->testAttribute(Qt::WA_PaintOnScreen));
  // A connection that failed must still be given back.
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(nullptr, nullptr), &xcb_disconnect);
  xcb_connection_t* other = connection.get();
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const auto window = static_cast<xcb_window_t>(surface->winId());
  for (int step = 0; step < 3; ++step) {
    label->setTop(label->top() - 1);
    const QImage expected = Expected();
    // The program waits between steps as it does between ticks; nothing in
    // the test asks the X server for anything on the program's connection.
    int differing = -1;
    const QDeadlineTimer deadline(10000);
    while (differing != 0 && !deadline.hasExpired()) {
      QEventLoop idle;
      QTimer::singleShot(20, &idle, &QEventLoop::quit);
      idle.exec();
      differing = Differing(SeenByAnotherClient(other, window, surface->size()), expected);
    }
    EXPECT_EQ(differing, 0) << "step " << step;
  }
}

}  // namespace
}  // namespace varlo::player::ui::test

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Neither band pictures nor lyrics are fetched from the internet: a closed local port.
  for (const char* host :
       {"VARLO_WIKI_HE_API", "VARLO_WIKI_EN_API", "VARLO_WIKI_UPLOAD", "VARLO_LYRICS_API"})
    setenv(host, "http://127.0.0.1:9", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
