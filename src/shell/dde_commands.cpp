/*
 * Parses the text of open requests in three steps: raw 8-bit execute data is split into lines and
 * decoded, lines are cut into bracketed commands, and an Open command yields its quoted path. Each
 * step takes the previous one's output.
 */
#include "dde_commands.h"

#include <vector>

#include "tags/text_codec.h"

namespace varlo::shell {

namespace {

// Blanks and control characters, as a trim takes them.
QString trimmed(const QString& s) {
  int begin = 0;
  int end = s.size();
  while (begin < end && s[begin].unicode() <= u' ') ++begin;
  while (end > begin && s[end - 1].unicode() <= u' ') --end;
  return s.mid(begin, end - begin);
}

QString fromAnsi(const std::string& bytes) {
  const std::u16string text = tags::AnsiToUnicode(bytes);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Lines as a string list takes text: breaks are CR LF, LF or CR, and a break
// at the very end adds no empty line.
std::vector<std::string> splitLines(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    if (data[i] == '\r' || data[i] == '\n') {
      lines.push_back(data.substr(start, i - start));
      // A CR directly followed by LF is one break: "a\r\nb" gives "a", "b", while "a\r\rb" gives
      // "a", "", "b".
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < data.size()) lines.push_back(data.substr(start));
  return lines;
}

}  // namespace

QStringList ExecuteDataLines(const std::string& data) {
  QStringList lines;
  for (const std::string& line : splitLines(data)) lines << fromAnsi(line);
  return lines;
}

QStringList SplitMacroCommands(const QStringList& lines) {
  QStringList commands;
  for (QString line : lines) {
    int from = 0;
    for (int p = line.indexOf(QStringLiteral("]["), from); p >= 0;
         p = line.indexOf(QStringLiteral("]["), from)) {
      // The cut falls just after the "]" of the separator. Example: "[A][B]" gives "[A]", then
      // from moves to the second "[" and the rest gives "[B]".
      commands << trimmed(line.mid(from, p + 1 - from));
      from = p + 1;
    }
    commands << line.mid(from);
  }
  return commands;
}

bool OpenCommandPath(const QString& command, QString& path) {
  if (!command.startsWith(QStringLiteral("[Open("))) return false;
  const int first = command.indexOf(u'"');
  if (first < 0) return false;
  path = command.mid(first + 1);
  const int second = path.indexOf(u'"');
  if (second >= 0) path.truncate(second);
  return true;
}

}  // namespace varlo::shell
