// The open-request command language ("[Open("/music/a.mp3")]", several
// commands to a line, in 8-bit text of the single-byte code page): how its
// text becomes commands and the paths of open requests. A plain parser, apart
// from any socket or window.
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
