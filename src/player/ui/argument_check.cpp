// Command-line arguments the player cannot play are named once, when the
// window is up, rather than left silently in the track list.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

QString unplayableArgumentsText(const QStringList& arguments) {
  QStringList lines;
  for (const QString& arg : arguments) {
    const std::filesystem::file_status info = FileNameStatus(arg);
    const char* why;
    if (arg.isEmpty() || !std::filesystem::exists(info))
      why = QT_TRANSLATE_NOOP("varlo::player::ui::PlayerWindow", "%1 does not exist");
    else if (std::filesystem::is_directory(info))
      why = QT_TRANSLATE_NOOP("varlo::player::ui::PlayerWindow", "%1 is a folder");
    else if (!std::filesystem::is_regular_file(info))
      why = QT_TRANSLATE_NOOP("varlo::player::ui::PlayerWindow", "%1 is not a file");
    else if (QFileInfo(arg).suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) != 0)
      why = QT_TRANSLATE_NOOP("varlo::player::ui::PlayerWindow", "%1 is not an MP3 file");
    else
      continue;
    lines << PlayerWindow::tr(why).arg(ShownFileName(QDir::toNativeSeparators(arg)));
  }
  if (lines.isEmpty()) return {};
  return (lines.size() == 1 ? PlayerWindow::tr("This cannot be played:")
                            : PlayerWindow::tr("These cannot be played:")) +
         QLatin1Char('\n') + lines.join(u'\n');
}

void PlayerWindow::reportUnplayableArguments(const QStringList& arguments) {
  const QString text = unplayableArgumentsText(arguments);
  if (text.isEmpty()) return;
  // After start-up, over the window rather than before it.
  QTimer::singleShot(0, this, [this, text] { showError(this, text); });
}

}  // namespace varlo::player::ui
