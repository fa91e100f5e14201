// Program entry: the player window on the files named on the command line.
#include <QDir>
#include <QFileInfo>

#include "player/ui/player_window.h"
#include "shell/varlo_application.h"

int main(int argc, char** argv) {
  varlo::shell::TVarloApplication app(argc, argv);
  // The catalogue, the settings and the picture cache lie beside the program.
  const QString folder = QCoreApplication::applicationDirPath();
  varlo::player::ui::TfrmMP3Player window(folder);
  window.FirstRun();
  const QStringList args = app.arguments().mid(1);
  for (const QString& a : args) window.AddToList(QFileInfo(a).absoluteFilePath());
  window.show();
  if (!args.isEmpty()) {
    window.FileIndex = 0;
    window.LoadFile(QFileInfo(args.first()).absoluteFilePath());
  }
  return app.exec();
}
