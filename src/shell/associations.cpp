#include "associations.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "shell/desktop_entry.h"

namespace varlo::shell {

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
  RegisterAssociation(QCoreApplication::applicationFilePath());
}

}  // namespace varlo::shell
