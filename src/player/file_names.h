// File names in the player: a QString that keeps the system's bytes (see
// platform/file_names.h), the bytes to open it by, and the name as shown.
// Qt's own file classes would turn the bytes that are not UTF-8 into U+FFFD,
// so a track's name reaches the file system only through FileNameBytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file_names.h"

namespace varlo::player {

inline QString FileNameText(const std::string& bytes) {
  return QString::fromStdU16String(platform::FileNameText(bytes));
}

inline std::string FileNameBytes(const QString& name) {
  return platform::FileNameBytes(name.toStdU16String());
}

inline QString ShownFileName(const QString& name) {
  return QString::fromStdU16String(platform::ShownFileName(name.toStdU16String()));
}

// A local file URL's path as the bytes it spells: a name that is not UTF-8
// arrives percent-encoded byte by byte.
inline QString LocalFileName(const QUrl& url) {
  return FileNameText(
      QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
}

// The URL of an absolute name, its bytes percent-encoded.
inline QUrl LocalFileUrl(const QString& name) {
  return QUrl::fromEncoded("file://" +
                           QByteArray::fromStdString(FileNameBytes(name)).toPercentEncoding("/"));
}

// What the name leads to, links followed; not_found when nothing is there.
inline std::filesystem::file_status FileNameStatus(const QString& name) {
  std::error_code error;
  return std::filesystem::status(FileNameBytes(name), error);
}

}  // namespace varlo::player
