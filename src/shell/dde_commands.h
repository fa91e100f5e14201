// How DDE execute data become commands and open requests: the text rules of
// the "Macros" topic, apart from any socket or window so they can be tested
// and fuzzed alone.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace varlo::shell {

// The execute data (8-bit text in the single-byte code page) as lines.
QStringList ExecuteDataLines(const std::string& data);

// Cuts each line into commands: only "][" separates them, each keeps its
// closing bracket and is trimmed; the rest of a line is kept untrimmed.
QStringList SplitMacroCommands(const QStringList& lines);

// The path of an "[Open("...")]" command: from the first double quote to the
// next one, or to the end when there is none. False for any other command.
bool OpenCommandPath(const QString& command, QString& path);

}  // namespace varlo::shell
