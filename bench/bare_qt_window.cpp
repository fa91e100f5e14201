// bare-qt-window: an empty Qt Widgets window of the player's size that does
// nothing, the floor a Qt program at rest costs on the same display.
//   bare-qt-window        (runs until it is ended by a signal)
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare Qt window"));
  window.resize(524, 361);
  window.show();
  return app.exec();
}
