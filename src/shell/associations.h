// The ".MP3" file association: the registry routines and the start-up
// registration, which also gives the desktop its side of the association.
#pragma once

#include <QString>

#include "platform/registry.h"

namespace varlo::shell {

using platform::ERegistryError;

// The values the start-up registration writes.
inline constexpr char kMP3Extension[] = ".MP3";
inline constexpr char kFileTypeName[] = "VarloPlayer";  // also the verb
inline constexpr char kFileTypeDescription[] = "Varlo VaMP3Player scroller";
inline constexpr char kDefaultParameters[] = "\"%1\"";
inline constexpr char kOpenMacro[] = "[Open(\"%1\")]";
inline constexpr char kDdeTopic[] = "Macros";

// Raises ERegistryError with the key path when the key cannot be opened or
// created.
void OpenOrCreateKey(platform::TRegistry& registry, const QString& key);

// extension := typeName; typeName := description; "%s\shell\%s\command" :=
// commandLine (each a key's default value).
void RegisterFileTypeCommand(const QString& extension, const QString& typeName,
                             const QString& description, const QString& verb,
                             const QString& commandLine);
// The command line is exePath (unquoted), a space and the parameters, which
// default to "\"%1\"" when empty.
void RegisterFileType(const QString& extension, const QString& typeName, const QString& description,
                      const QString& verb, const QString& parameters, const QString& exePath);
// "%s\shell\%s\ddeexec" := macro, with its "\Application" and "\topic" keys.
void RegisterDDECommand(const QString& typeName, const QString& verb, const QString& topic,
                        const QString& application, const QString& macro);
// RegisterDDECommand with the global handler's topic ("Macros") and the DDE
// service name of the executable (its name up to the first ".").
void RegisterFileTypeDDE(const QString& typeName, const QString& verb, const QString& macro,
                         const QString& exePath);
// "%s\DefaultIcon" := "%s,%d" of iconFile and iconIndex.
void RegisterDefaultIcon(const QString& typeName, const QString& iconFile, int iconIndex);

// The start-up registration: the registry entries, then the desktop's side of
// the association. The first failure skips the rest, silently. Call it once
// the application object exists, so that the icon can be drawn.
void RegisterAssociation(const QString& exePath) noexcept;

}  // namespace varlo::shell
