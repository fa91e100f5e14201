// Command-line arguments the player cannot play are named once, when the
// window is up, rather than left silently in the track list.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

QString UnplayableArgumentsText(const QStringList& arguments) {
  QStringList lines;
  for (const QString& arg : arguments) {
    const std::filesystem::file_status info = FileNameStatus(arg);
    QString why;
    if (arg.isEmpty() || !std::filesystem::exists(info))
      why = QStringLiteral("does not exist");
    else if (std::filesystem::is_directory(info))
      why = QStringLiteral("is a folder");
    else if (!std::filesystem::is_regular_file(info))
      why = QStringLiteral("is not a file");
    else if (QFileInfo(arg).suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) != 0)
      why = QStringLiteral("is not an MP3 file");
    else
      continue;
    lines << QStringLiteral("%1 %2").arg(ShownFileName(QDir::toNativeSeparators(arg)), why);
  }
  if (lines.isEmpty()) return {};
  return (lines.size() == 1 ? QStringLiteral("This cannot be played:\n")
                            : QStringLiteral("These cannot be played:\n")) +
         lines.join(u'\n');
}

void PlayerWindow::ReportUnplayableArguments(const QStringList& arguments) {
  const QString text = UnplayableArgumentsText(arguments);
  if (text.isEmpty()) return;
  // After start-up, over the window rather than before it.
  QTimer::singleShot(0, this, [this, text] { ShowError(this, text); });
}

}  // namespace varlo::player::ui
