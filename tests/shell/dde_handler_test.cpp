// DDE execute requests: cutting into commands, the queue until a receiver is
// set, and what the hidden window takes from them.
#include "shell/dde_handler.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <thread>

#include "platform/dde_channel.h"
#include "platform/fake_media_device.h"
#include "player/ui/player_window.h"
#include "shell/file_association_form.h"
#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using varlo::test::TempDir;

// Only a "][" pair with nothing between is a cut point: the "]" ends one entry and the "[" starts
// the next. For {"x][", "", "]["} that gives "x]", "[", then the empty line as its own entry, then
// "]" and "[". A "] [" with a space between is not cut.
TEST(DdeQueue, LinesAreCutAtEveryClosingOpeningBracketPair) {
  const std::pair<QStringList, QStringList> cases[] = {
      {{"[Open(\"/a.mp3\")][Open(\"/b.mp3\")]"}, {"[Open(\"/a.mp3\")]", "[Open(\"/b.mp3\")]"}},
      // Commands cut off are trimmed; the rest of a line is kept as it is.
      {{" [A]  \t[B] ][C] "}, {"[A]  \t[B] ]", "[C] "}},
      {{" [Open(\"/a.mp3\")]"}, {" [Open(\"/a.mp3\")]"}},
      {{"[Open(\"/a.mp3\")] [Open(\"/b.mp3\")]"}, {"[Open(\"/a.mp3\")] [Open(\"/b.mp3\")]"}},
      {{"x][", "", "]["}, {"x]", "[", "", "]", "["}},
  };
  for (const auto& [lines, queue] : cases) {
    // A new handler for each case, with no receiver set, so every command stays in Queue() where
    // it can be compared.
    TDDEHandler handler("");
    handler.DdeServerExecute(lines);
    EXPECT_EQ(handler.Queue(), queue) << lines.join('|').toStdString();
  }
}

TEST(DdeQueue, QueuedUntilAReceiverIsSetThenDeliveredAsTheyCome) {
  TDDEHandler handler("");
  EXPECT_EQ(handler.Name(), "Macros");
  // Both calls come before any receiver exists, so all three commands wait in the queue in arrival
  // order.
  handler.DdeServerExecute({"[A]"});
  handler.DdeServerExecute({"[B][C]"});
  std::vector<QStringList> got;
  // Setting the receiver delivers the backlog at once, inside this call, with the handler itself
  // as sender.
  handler.SetOnExecuteMacro([&](TDDEHandler* sender, const QStringList& msg) {
    EXPECT_EQ(sender, &handler);
    got.push_back(msg);
  });
  // One call holding all three commands: the queue is handed over as a single list, not one call
  // per request.
  EXPECT_EQ(got, (std::vector<QStringList>{{"[A]", "[B]", "[C]"}}));
  EXPECT_TRUE(handler.Queue().isEmpty());
  // With a receiver in place, a new request goes straight through and nothing is queued.
  handler.DdeServerExecute({"[D]"});
  EXPECT_EQ(got.back(), QStringList{"[D]"});
  EXPECT_TRUE(handler.Queue().isEmpty());
}

class OpenRequests : public ::testing::Test {
 protected:
  // A fake media device replaces the real one, so IsPlaying can be checked without audio, and
  // FirstRun runs before any request reaches the window.
  void SetUp() override {
    window = std::make_unique<player::ui::TfrmMP3Player>(QString::fromStdString(dir.Path()));
    window->MediaPlayer1->SetDevice(std::make_unique<platform::TFakeMediaDevice>());
    window->FirstRun();
  }
  // The texts of Edit1's items in list order, used as the player's list of entries.
  QStringList Entries() const {
    QStringList out;
    for (int i = 0; i < window->Edit1->count(); ++i) out << window->Edit1->itemText(i);
    return out;
  }

  TempDir dir;
  std::unique_ptr<player::ui::TfrmMP3Player> window;
};

TEST_F(OpenRequests, CommandsAddTheirPathsAndPlayNothing) {
  // Traced: a leading space or a lowercase "open" lists nothing, and so do an unquoted path or
  // another command. After "] [" only the first command counts. A path missing its closing quote
  // keeps the rest of the entry, ")]" included. "/m/a.mp3" after "/m/A.MP3" differs only in case
  // and is not added.
  const std::pair<QString, QStringList> cases[] = {
      {"[Open(\"/m/a.mp3\")][Open(\"/m/b.mp3\")]", {"/m/a.mp3", "/m/b.mp3"}},
      {" [Open(\"/m/a.mp3\")]", {}},
      {"[Open(\"/m/a.mp3\")] [Open(\"/m/b.mp3\")]", {"/m/a.mp3"}},
      {"[Open(\"/m/no close.mp3)]", {"/m/no close.mp3)]"}},
      {"[open(\"/m/a.mp3\")]", {}},
      {"[Open(/m/a.mp3)]", {}},
      {"[Run(\"rm -rf /\")]", {}},
      {"[Open(\"/m/A.MP3\")]\n[Open(\"/m/a.mp3\")]", {"/m/A.MP3"}},
  };
  for (const auto& [request, listed] : cases) {
    TDDEHandler handler("");
    // The form gets no arguments, so each request only lists its paths and must not start
    // playback.
    TForm1 form(window.get(), &handler, {});
    form.CheckParamStr();
    const std::string data = request.toStdString();
    QStringList lines;
    // SplitExecuteLines cuts the raw data into lines as the socket path would, so the "\n" case
    // arrives as two lines.
    for (const std::string& l : platform::SplitExecuteLines(data))
      lines << QString::fromStdString(l);
    handler.DdeServerExecute(lines);
    EXPECT_EQ(Entries(), listed) << data;
    EXPECT_FALSE(window->IsPlaying);
  }
}

TEST_F(OpenRequests, OverTheSocketInCodePage) {
  RuntimeFolder runtime(dir);
  // Built with a service name, so this handler serves the socket for real, unlike the handlers
  // above that are built from "".
  TDDEHandler handler("VarloPlayer");
  ASSERT_TRUE(handler.IsServing());
  TForm1 form(window.get(), &handler, {});
  form.CheckParamStr();
  // "shir" in Hebrew letters, Windows-1255.
  const std::string command = "[Open(\"/m/\xF9\xE9\xF8 a.mp3\")]\r\n[Open(\"/m/b.mp3\")]";
  bool acknowledged = false;
  // DdeExecute waits for its answer, so it runs on its own thread while this thread waits for the
  // two entries.
  std::thread client(
      [&] { acknowledged = platform::DdeExecute("VarloPlayer", "Macros", command); });
  WaitUntil([&] { return Entries().size() == 2; });
  client.join();
  EXPECT_TRUE(acknowledged);
  // The code page bytes of the first path arrive converted to Unicode, given here as UTF-8; the
  // second path is plain ASCII.
  EXPECT_EQ(Entries(),
            (QStringList{QString::fromUtf8("/m/\xD7\xA9\xD7\x99\xD7\xA8 a.mp3"), "/m/b.mp3"}));
  // Another topic or service is not served.
  EXPECT_FALSE(platform::DdeExecute("VarloPlayer", "System", command, 2000));
  EXPECT_FALSE(platform::DdeExecute("Other", "Macros", command, 2000));
}

TEST_F(OpenRequests, QueuedFirstPlayedWithArgs) {
  const std::string a = dir.File("a.mp3"), d = dir.File("d.mp3");
  // Both passes share the fixture's window, so its list is cleared first.
  for (const bool withArguments : {false, true}) {
    window->Edit1->clear();
    TDDEHandler handler("");
    // The request is executed before any form exists, so it waits in the queue.
    handler.DdeServerExecute({QString::fromStdString("[Open(\"" + d + "\")]")});
    const QStringList args = withArguments ? QStringList{QString::fromStdString(a)} : QStringList{};
    TForm1 form(window.get(), &handler, args);
    form.CheckParamStr();
    // The queued path comes before the command-line path; with arguments, FileIndex 0 is that
    // queued path.
    const QStringList expected =
        withArguments ? QStringList{QString::fromStdString(d), QString::fromStdString(a)}
                      : QStringList{QString::fromStdString(d)};
    EXPECT_EQ(Entries(), expected);
    if (withArguments) {
      EXPECT_EQ(window->FileIndex, 0);
    }
  }
}

}  // namespace
}  // namespace varlo::shell::test
