// Saves what an X display shows as a PNG, cropped to what is not the empty black screen.
// xwd pieces the root together window by window and leaves a window that lies over
// another one black, so a dialog over the player would look empty in its screenshots.
// One read of the root window gives the pixels the screen really holds.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>

namespace {

QRect LitArea(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0xffffff) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (right < 0) return image.rect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Qt's notes about the session (no XDG_RUNTIME_DIR under xvfb-run) are not this tool's business.
void QuietNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png  (grabs the screen of $DISPLAY)\n", argv[0]);
    return 2;
  }
  qInstallMessageHandler(QuietNotes);
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "%s: no screen to grab\n", argv[0]);
    return 1;
  }
  const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || !image.copy(LitArea(image)).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
