#include "associations.h"

#include <QFile>
#include <QFileInfo>

#include "platform/dde_channel.h"
#include "shell/dde_handler.h"
#include "shell/desktop_entry.h"

namespace varlo::shell {

using platform::TRegistry;

namespace {

std::u16string u16(const QString& s) { return s.toStdU16String(); }

// Writes one key's default value and closes the key.
void writeDefault(TRegistry& registry, const QString& key, const QString& value) {
  OpenOrCreateKey(registry, key);
  registry.WriteString(u"", u16(value));
  registry.CloseKey();
}

}  // namespace

void OpenOrCreateKey(TRegistry& registry, const QString& key) {
  platform::OpenOrCreateKey(registry, u16(key));
}

void RegisterFileTypeCommand(const QString& extension, const QString& typeName,
                             const QString& description, const QString& verb,
                             const QString& commandLine) {
  TRegistry registry(platform::KEY_READ | platform::KEY_WRITE);
  writeDefault(registry, extension, typeName);
  writeDefault(registry, typeName, description);
  writeDefault(registry, QStringLiteral("%1\\shell\\%2\\command").arg(typeName, verb), commandLine);
}

void RegisterFileType(const QString& extension, const QString& typeName, const QString& description,
                      const QString& verb, const QString& parameters, const QString& exePath) {
  const QString params = parameters.isEmpty() ? QString(kDefaultParameters) : parameters;
  RegisterFileTypeCommand(extension, typeName, description, verb, exePath + ' ' + params);
}

void RegisterDDECommand(const QString& typeName, const QString& verb, const QString& topic,
                        const QString& application, const QString& macro) {
  TRegistry registry(platform::KEY_READ | platform::KEY_WRITE);
  const QString ddeexec = QStringLiteral("%1\\shell\\%2\\ddeexec").arg(typeName, verb);
  writeDefault(registry, ddeexec, macro);
  writeDefault(registry, ddeexec + "\\Application", application);
  writeDefault(registry, ddeexec + "\\topic", topic);
}

void RegisterFileTypeDDE(const QString& typeName, const QString& verb, const QString& macro,
                         const QString& exePath) {
  const QString topic = DDEHandler ? DDEHandler->Name() : QString(kDdeTopic);
  const QString application =
      QFile::decodeName(platform::DdeServiceName(QFile::encodeName(exePath).toStdString()).c_str());
  RegisterDDECommand(typeName, verb, topic, application, macro);
}

void RegisterDefaultIcon(const QString& typeName, const QString& iconFile, int iconIndex) {
  TRegistry registry;
  // Concatenated, as a path may hold "%1" itself.
  writeDefault(registry, typeName + "\\DefaultIcon", iconFile + ',' + QString::number(iconIndex));
}

void RegisterAssociation(const QString& exePath) noexcept {
  try {
    if (exePath.isEmpty()) return;
    const QString exe = QFileInfo(exePath).absoluteFilePath();
    RegisterFileType(kMP3Extension, kFileTypeName, kFileTypeDescription, kFileTypeName,
                     kDefaultParameters, exe);
    RegisterFileTypeDDE(kFileTypeName, kFileTypeName, kOpenMacro, exe);
    RegisterDefaultIcon(kFileTypeName, exe, 0);
    NotifyShell(exe);
  } catch (...) {
    // Without rights to register, the player still starts, without a word.
  }
}

}  // namespace varlo::shell
