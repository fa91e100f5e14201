/*
 * Resolves the path the user starts the player by and records the desktop association for it,
 * swallowing every failure; a static flag makes the once-variant do this a single time per
 * process.
 */
#include "associations.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "shell/desktop_entry.h"
#include "shell/program_location.h"

namespace varlo::shell {

QString programFilePath() {
  const std::string& launcher = launcherPath();
  return launcher.empty() ? QCoreApplication::applicationFilePath()
                          : QFile::decodeName(launcher.c_str());
}

void registerAssociation(const QString& exePath) noexcept {
  try {
    if (exePath.isEmpty()) return;
    writeDesktopAssociation(QFileInfo(exePath).absoluteFilePath());
  } catch (...) {
    // Without rights to register, the player still starts, without a word.
  }
}

void registerAssociationOnce() noexcept {
  static bool done = false;
  // The flag is set before the work, so a failed attempt is not retried on a later call.
  if (done) return;
  done = true;
  registerAssociation(programFilePath());
}

}  // namespace varlo::shell
