/*
 * Writes the user-level desktop integration: a desktop entry and icon under the XDG data folder,
 * and the player as the audio/mpeg default in the user's mimeapps.list. writeDesktopAssociation
 * drives it: it removes an entry of its own when a system-wide one is installed, or else writes
 * the icon and the entry; it then adds the default only when no list in the lookup order names
 * one, and refreshes the desktop database when the entry changed or its cache is older. Files are
 * rewritten only when their bytes differ.
 */
#include "desktop_entry.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <vector>

#include "platform/user_files.h"
#include "player/ui/design_assets.h"
#include "shell/associations.h"

namespace varlo::shell {

namespace {

constexpr int kIconSize = 64;
constexpr int kToolTimeoutMs = 10000;

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString dataHome() { return QFile::decodeName(platform::XdgDataHome().c_str()); }

// Escapes a string value of a desktop entry.
QString stringValue(const QString& text) {
  QString out;
  for (QChar c : text) out += c == '\\' ? QStringLiteral("\\\\") : QString(c);
  return out;
}

bool hasControl(const QString& text) {
  // Any C0 control character or DEL counts; callers use it to refuse paths that would break the
  // entry's line structure.
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// Writes the bytes unless the file already holds them; false on failure.
bool writeIfChanged(const QString& path, const std::string& bytes, bool* changed = nullptr) {
  std::string old;
  const auto read = platform::ReadWholeFile(local(path), old);
  // An unchanged file is left alone, so its modification time stays and the cache comparison in
  // writeDesktopAssociation does not ask for a refresh.
  if (read == platform::TReadResult::rrOk && old == bytes) return true;
  if (changed) *changed = true;
  return platform::ReplaceFile(local(path), bytes) == 0;
}

bool writeIcon(const QString& path) {
  // Drawing needs the GUI application; without one an existing icon serves.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The picture is rendered at 64 pixels, matching the 64x64 hicolor folder that iconPath names.
  const QImage image = player::ui::programPicture(kIconSize).toImage();
  if (!image.save(&buffer, "PNG")) return false;
  return writeIfChanged(path, png.toStdString());
}

bool writeMimeApps(const QString& path) {
  std::string text;
  // A missing list goes on to be created from the empty text; only a read failure stops here.
  if (platform::ReadWholeFile(local(path), text) == platform::TReadResult::rrFailed) return false;
  return writeIfChanged(path, withDefaultApplication(text, kMP3MimeType, kDesktopEntryId));
}

QStringList folderList(const std::string& list) {
  return QFile::decodeName(list.c_str()).split(u':', Qt::SkipEmptyParts);
}

// "GNOME:Unity" gives "gnome-mimeapps.list", "unity-mimeapps.list", then "mimeapps.list".
QStringList mimeAppsNames() {
  QStringList names;
  for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':'))
    if (!desktop.isEmpty() && !desktop.contains(u'/'))
      names << desktop.toLower() + QStringLiteral("-mimeapps.list");
  names << QStringLiteral("mimeapps.list");
  return names;
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

QString desktopExecArgument(const QString& argument) {
  // An empty result tells the caller the path cannot be placed in an Exec line.
  if (hasControl(argument)) return {};
  QString quoted = QStringLiteral("\"");
  for (QChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return stringValue(quoted);
}

QString desktopEntryText(const QString& exePath, const QString& iconPath) {
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
  text += QStringLiteral("Name=%1\n").arg(kApplicationName);
  text += QStringLiteral("GenericName=Music Player\n");
  text += QStringLiteral("Comment=%1\n").arg(kApplicationComment);
  text += "Exec=" + desktopExecArgument(exePath) + " %F\n";
  text += "Icon=" + stringValue(iconPath) + '\n';
  text += QStringLiteral("MimeType=%1;\n").arg(kMP3MimeType);
  text += QStringLiteral("Terminal=false\nCategories=AudioVideo;Audio;Player;\n");
  // The marker line lets writeDesktopAssociation recognise an entry it wrote itself before it
  // removes one.
  text += QStringLiteral("%1\n").arg(kWrittenByProgramKey);
  return text;
}

std::string withDefaultApplication(const std::string& mimeApps, const std::string& mimeType,
                                   const std::string& desktopId) {
  std::vector<std::string> lines;
  // Splits on LF only, so a CR stays at a line's end and is handled per line below; a trailing LF
  // adds no empty last line.
  for (std::size_t start = 0; start < mimeApps.size();) {
    std::size_t end = mimeApps.find('\n', start);
    if (end == std::string::npos) end = mimeApps.size();
    lines.push_back(mimeApps.substr(start, end - start));
    start = end + 1;
  }
  const std::string group = "[Default Applications]";
  std::size_t header = std::string::npos;
  bool inGroup = false;
  bool found = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    const bool cr = !line.empty() && line.back() == '\r';
    const std::string body = trimmed(cr ? line.substr(0, line.size() - 1) : line);
    if (!body.empty() && body[0] == '[') {
      inGroup = body == group;
      // Only the first matching group header is kept as the insertion point, but the key is
      // rewritten in every matching group.
      if (inGroup && header == std::string::npos) header = i;
      continue;
    }
    const std::size_t eq = body.find('=');
    if (!inGroup || eq == std::string::npos || trimmed(body.substr(0, eq)) != mimeType) continue;
    // Ours first, the earlier choices kept behind it.
    std::string value = desktopId + ";";
    const std::string old = body.substr(eq + 1);
    // Runs up to s == old.size() so the last id is read even without a trailing semicolon, and
    // copies of our id are dropped. Example: "a.desktop;b.desktop;" with our id b.desktop gives
    // "b.desktop;a.desktop;".
    for (std::size_t s = 0; s <= old.size();) {
      std::size_t e = old.find(';', s);
      if (e == std::string::npos) e = old.size();
      const std::string id = trimmed(old.substr(s, e - s));
      if (!id.empty() && id != desktopId) value += id + ";";
      s = e + 1;
    }
    line = mimeType + "=" + value + (cr ? "\r" : "");
    found = true;
  }
  const std::string entry = mimeType + "=" + desktopId + ";";
  // With the group present but no key, the entry goes right after its first header; otherwise a
  // new group is appended, after a blank separator line when the text does not already end in one.
  if (!found && header != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, entry);
  } else if (!found) {
    if (!lines.empty() && !trimmed(lines.back()).empty()) lines.push_back("");
    lines.push_back(group);
    lines.push_back(entry);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size()) out += '\n';
  }
  // The text ends with a line break unless it was a non-empty file without one.
  if (mimeApps.empty() || mimeApps.back() == '\n' || !found) out += '\n';
  return out;
}

QString desktopEntryPath() { return dataHome() + "/applications/" + kDesktopEntryId; }

QString iconPath() {
  return dataHome() + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(kIconSize) + kApplicationId +
         ".png";
}

QString mimeAppsPath() {
  return QFile::decodeName(platform::XdgConfigHome().c_str()) + "/mimeapps.list";
}

bool updateDesktopDatabase(const QString& folder) {
  const QString tool = QStandardPaths::findExecutable("update-desktop-database");
  // A system without the tool counts as success.
  if (tool.isEmpty()) return true;
  QProcess process;
  process.setProgram(tool);
  process.setArguments({folder});
  // All three streams go to the null device, so the tool cannot wait on input or write into the
  // player's output.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  // A tool still running after ten seconds is killed and reaped, and counts as a failure.
  if (!process.waitForFinished(kToolTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool namesDefaultApplication(const std::string& mimeApps, const std::string& mimeType) {
  bool inGroup = false;
  for (std::size_t start = 0; start < mimeApps.size();) {
    std::size_t end = mimeApps.find('\n', start);
    if (end == std::string::npos) end = mimeApps.size();
    std::string line = mimeApps.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string body = trimmed(line);
    if (!body.empty() && body[0] == '[') {
      inGroup = body == "[Default Applications]";
      continue;
    }
    const std::size_t eq = body.find('=');
    if (!inGroup || eq == std::string::npos || trimmed(body.substr(0, eq)) != mimeType) continue;
    const std::string value = body.substr(eq + 1);
    // A key whose value holds only blanks and semicolons names no application and does not count.
    if (value.find_first_not_of(" \t;") != std::string::npos) return true;
  }
  return false;
}

std::vector<QString> mimeAppsLookup() {
  std::vector<QString> out;
  const QStringList names = mimeAppsNames();
  auto add = [&](const QString& folder) {
    if (folder.isEmpty()) return;
    for (const QString& name : names) out.push_back(folder + u'/' + name);
  };
  // Searched in this order: user config, the system config folders, then the applications folder
  // under user data and under each system data folder.
  add(QFile::decodeName(platform::XdgConfigHome().c_str()));
  for (const QString& f : folderList(platform::XdgConfigDirs())) add(f);
  if (!dataHome().isEmpty()) add(dataHome() + QStringLiteral("/applications"));
  for (const QString& f : folderList(platform::XdgDataDirs()))
    add(f + QStringLiteral("/applications"));
  return out;
}

bool hasDefaultApplication(const std::string& mimeType) {
  for (const QString& path : mimeAppsLookup()) {
    std::string text;
    const auto read = platform::ReadWholeFile(local(path), text);
    // A list that cannot be read may hold a choice: it counts as one.
    if (read == platform::TReadResult::rrFailed && QFileInfo::exists(path)) return true;
    if (read == platform::TReadResult::rrOk && namesDefaultApplication(text, mimeType)) return true;
  }
  return false;
}

bool makeDefaultApplication() {
  if (platform::XdgConfigHome().empty()) return false;
  // Unlike writeDesktopAssociation, this puts the player first even over an existing choice,
  // keeping the earlier ids behind it.
  return writeMimeApps(mimeAppsPath());
}

QString installedDesktopEntry() {
  for (const QString& folder : folderList(platform::XdgDataDirs())) {
    const QString path = folder + QStringLiteral("/applications/") + kDesktopEntryId;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

bool writeDesktopAssociation(const QString& exePath) {
  if (platform::XdgDataHome().empty() || platform::XdgConfigHome().empty()) return false;
  const QString entryPath = desktopEntryPath();
  const QString folder = QFileInfo(entryPath).absolutePath();
  bool entryChanged = false;
  if (!installedDesktopEntry().isEmpty()) {
    // The installed entry names the installed program; an entry of ours in
    // the user's folder would hide it behind whichever copy ran last.
    std::string old;
    if (platform::ReadWholeFile(local(entryPath), old) == platform::TReadResult::rrOk &&
        old.find(kWrittenByProgramKey) != std::string::npos) {
      if (!QFile::remove(entryPath)) return false;
      entryChanged = true;
    }
  } else {
    const QString exec = desktopExecArgument(exePath);
    // A path with control characters, for the program or for the icon, would break the entry's
    // lines, so nothing is written.
    if (exec.isEmpty() || hasControl(iconPath())) return false;
    if (!writeIcon(iconPath()) ||
        !writeIfChanged(entryPath, desktopEntryText(exePath, iconPath()).toStdString(),
                        &entryChanged))
      return false;
  }
  // Never over a choice the user (or the system) made already.
  if (!hasDefaultApplication(kMP3MimeType) && !writeMimeApps(mimeAppsPath())) return false;
  const QFileInfo cache(folder + "/mimeinfo.cache");
  // With no entry in the user folder, because the installed one serves, the database is refreshed
  // only when an entry of ours was just removed.
  if (!QFileInfo::exists(entryPath)) return entryChanged ? updateDesktopDatabase(folder) : true;
  // Otherwise a refresh runs when the entry changed, the folder has no mimeinfo.cache yet, or the
  // cache is older than the entry.
  if (entryChanged || !cache.exists() || cache.lastModified() < QFileInfo(entryPath).lastModified())
    return updateDesktopDatabase(folder);
  return true;
}

}  // namespace varlo::shell
