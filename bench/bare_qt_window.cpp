// The least a Qt Widgets program does to show a window: the yardstick for the
// player's own start-up.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(524, 361);
  window.setWindowTitle(QStringLiteral("bare Qt window"));
  window.show();
  return app.exec();
}
