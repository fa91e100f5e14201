// The open-request command language: lines of 8-bit text cut into commands,
// and the paths that open requests name.
#include <gtest/gtest.h>

#include "shell/dde_commands.h"

namespace varlo::shell::test {
namespace {

QStringList openPaths(const std::string& data) {
  QStringList paths;
  QString path;
  for (const QString& command : SplitMacroCommands(ExecuteDataLines(data)))
    if (OpenCommandPath(command, path)) paths << path;
  return paths;
}

TEST(OpenCommands, LinesAreCutAtEveryClosingOpeningBracketPair) {
  const std::pair<QStringList, QStringList> cases[] = {
      {{"[Open(\"/a.mp3\")][Open(\"/b.mp3\")]"}, {"[Open(\"/a.mp3\")]", "[Open(\"/b.mp3\")]"}},
      // Commands cut off are trimmed; the rest of a line is kept as it is.
      {{" [A]  \t[B] ][C] "}, {"[A]  \t[B] ]", "[C] "}},
      {{" [Open(\"/a.mp3\")]"}, {" [Open(\"/a.mp3\")]"}},
      {{"[Open(\"/a.mp3\")] [Open(\"/b.mp3\")]"}, {"[Open(\"/a.mp3\")] [Open(\"/b.mp3\")]"}},
      {{"x][", "", "]["}, {"x]", "[", "", "]", "["}},
  };
  for (const auto& [lines, commands] : cases)
    EXPECT_EQ(SplitMacroCommands(lines), commands) << lines.join('|').toStdString();
}

TEST(OpenCommands, OnlyOpenRequestsGiveTheirPaths) {
  const std::pair<std::string, QStringList> cases[] = {
      {"[Open(\"/m/a.mp3\")][Open(\"/m/b.mp3\")]", {"/m/a.mp3", "/m/b.mp3"}},
      {" [Open(\"/m/a.mp3\")]", {}},
      {"[Open(\"/m/a.mp3\")] [Open(\"/m/b.mp3\")]", {"/m/a.mp3"}},
      {"[Open(\"/m/no close.mp3)]", {"/m/no close.mp3)]"}},
      {"[open(\"/m/a.mp3\")]", {}},
      {"[Open(/m/a.mp3)]", {}},
      {"[Run(\"rm -rf /\")]", {}},
      {"[Open(\"/m/A.MP3\")]\n[Open(\"/m/a.mp3\")]", {"/m/A.MP3", "/m/a.mp3"}},
  };
  for (const auto& [data, paths] : cases) EXPECT_EQ(openPaths(data), paths) << data;
}

TEST(OpenCommands, EightBitTextIsReadInTheCodePage) {
  // "shir" in Hebrew letters, Windows-1255 (the tests' code page).
  EXPECT_EQ(openPaths("[Open(\"/m/\xF9\xE9\xF8 a.mp3\")]\r\n[Open(\"/m/b.mp3\")]"),
            (QStringList{QString::fromUtf8("/m/\xD7\xA9\xD7\x99\xD7\xA8 a.mp3"), "/m/b.mp3"}));
}

TEST(OpenCommands, DataIsSplitIntoLinesAsAStringListDoes) {
  const std::pair<std::string, QStringList> cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n", {""}},
  };
  for (const auto& [data, lines] : cases) EXPECT_EQ(ExecuteDataLines(data), lines) << data;
}

}  // namespace
}  // namespace varlo::shell::test
