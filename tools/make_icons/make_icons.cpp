// Draws the program's icon in the sizes of the hicolor theme:
//   make-icons FOLDER NAME SIZE...
// writes FOLDER/SIZExSIZE/apps/NAME.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "player/ui/design_assets.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: make-icons FOLDER NAME SIZE...\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    if (size <= 0) return 2;
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(dir)) return 1;
    const QImage image = varlo::player::ui::programPicture(size).toImage();
    if (!image.save(dir + '/' + name + QStringLiteral(".png"), "PNG")) return 1;
  }
  return 0;
}
