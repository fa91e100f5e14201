#include "associations.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "shell/desktop_entry.h"
#include "shell/program_location.h"

namespace varlo::shell {

QString ProgramFilePath() {
  const std::string& launcher = LauncherPath();
  return launcher.empty() ? QCoreApplication::applicationFilePath()
                          : QFile::decodeName(launcher.c_str());
}

void RegisterAssociation(const QString& exePath) noexcept {
  try {
    if (exePath.isEmpty()) return;
    WriteDesktopAssociation(QFileInfo(exePath).absoluteFilePath());
  } catch (...) {
    // Without rights to register, the player still starts, without a word.
  }
}

void RegisterAssociationOnce() noexcept {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterAssociation(ProgramFilePath());
}

}  // namespace varlo::shell
