// The single-instance hand-off between real player processes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using varlo::test::TempDir;
using Entries = std::vector<std::string>;

class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    // A Unix socket path must fit in sockaddr_un's sun_path, so the path is checked for length
    // before any test binds or connects.
    ASSERT_LT(platform::PlayerSocketPath().size(), 100u);
    ASSERT_FALSE(platform::PlayerSocketPath().empty());
  }

  std::string Mp3(const std::string& name) {
    const std::string path = dir.File(name);
    // Long enough that no track ends and moves the list on during a test.
    EXPECT_TRUE(varlo::test::MakeMp3(path, 60.0));
    return path;
  }

  // Starts the first instance and waits until its start-up is over.
  PlayerState StartFirst(PlayerProcess& p, const std::vector<std::string>& args) {
    p.Start(args);
    std::optional<PlayerState> state;
    EXPECT_TRUE(WaitUntil([&] {
      // Ends early if the process exits, in which case state may stay empty and the check below
      // fails rather than the wait timing out.
      return ((state = QueryState(1000)).has_value() && state->Int("started") == 1) || !p.running();
    }));
    EXPECT_TRUE(state.has_value());
    // Gives back an empty PlayerState on failure, so callers' checks fail instead of throwing on
    // value().
    return state.value_or(PlayerState{});
  }

  TempDir dir;
  RuntimeFolder runtime{dir};
};

TEST_F(HandOff, SecondStartHandsFilesOver) {
  const std::string x = Mp3("x.mp3"), a = Mp3("a b.mp3"), b = Mp3("b.mp3"),
                    c = Mp3("\xD7\xA9\xD7\x99\xD7\xA8.mp3");  // Hebrew letters
  PlayerProcess first(dir);
  // Started with x and b, the first file given is the one loaded.
  PlayerState before = StartFirst(first, {x, b});
  EXPECT_EQ(before.Entries, (Entries{x, b}));
  EXPECT_EQ(before.Values["file"], x);
  // The window is minimized first, so minimized==0 and front==1 at the end show that the hand-off
  // restored it and raised it.
  ASSERT_TRUE(
      platform::ChannelRequest(platform::PlayerSocketPath(), probeMinimize, {}, nullptr, 30000));

  PlayerProcess second(dir);
  second.Start({a, b, c});
  // Exit status 0 from the second process means it handed its files over and ended rather than
  // becoming a player.
  EXPECT_EQ(second.Wait(), 0);

  const auto after = QueryState();
  ASSERT_TRUE(after);
  // Traced: b is already listed and is not added again; a and c go to the end. The first file
  // handed over, a, becomes the current file and plays, while fileIndex keeps its value from
  // before.
  EXPECT_EQ(after->Entries, (Entries{x, b, a, c}));
  EXPECT_EQ(after->Values.at("file"), a);
  EXPECT_EQ(after->Int("playing"), 1);
  EXPECT_EQ(after->Int("fileIndex"), before.Int("fileIndex"));
  EXPECT_EQ(after->Int("texts"), 4);
  EXPECT_EQ(after->Int("front"), 1);
  EXPECT_EQ(after->Int("minimized"), 0);
  EXPECT_EQ(first.Close(), 0);
}

// A first start names what it cannot play among the files the command line
// gives; what its playlists and folders hold is not looked at again.
TEST_F(HandOff, FirstStartNamesOwnUnplayables) {
  const std::string x = Mp3("x.mp3"), folder = dir.File("album");
  std::filesystem::create_directory(folder);
  Mp3("album/1 song.mp3");
  const std::string list = dir.File("list.m3u");
  varlo::test::WriteFileBytes(list, varlo::test::BytesOf(x + "\n"));
  const std::string gone = dir.File("gone.mp3");
  PlayerProcess first(dir);
  // gone.mp3 is never created, list.m3u names only x, and album holds one song.
  StartFirst(first, {x, gone, list, folder});
  std::optional<PlayerState> state;
  EXPECT_TRUE(WaitUntil([&] {
    return (state = QueryState()).has_value() && !state->Values["messages"].empty();
  }));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Values["messages"], "This cannot be played: | " + gone + " does not exist");
  // The playlist's x is already listed and adds nothing, and the folder gives its song. gone stays
  // listed though the message names it.
  EXPECT_EQ(state->Entries, (Entries{x, gone, dir.File("album/1 song.mp3")}));
  EXPECT_EQ(first.Close(), 0);
}

TEST_F(HandOff, MissingPathsListedNotPlayed) {
  const std::string x = Mp3("x.mp3");
  PlayerProcess first(dir);
  StartFirst(first, {x});
  PlayerProcess second(dir);
  // Started from another folder: the paths reach the player whole.
  const auto cwd = std::filesystem::current_path();
  // The working folder is switched only around Start, so the child inherits dir while the test
  // process gets its own folder back.
  std::filesystem::current_path(dir.Path());
  second.Start({"gone.mp3", "play*x.mp3"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(second.Wait(), 0);
  const auto after = QueryState();
  ASSERT_TRUE(after);
  // Relative names are made absolute against the second process's folder, and "play*x.mp3" is kept
  // literally rather than expanded. Neither exists, so the current file stays x.
  EXPECT_EQ(after->Entries, (Entries{x, dir.File("gone.mp3"), dir.File("play*x.mp3")}));
  EXPECT_EQ(after->Values.at("file"), x);
  EXPECT_EQ(first.Close(), 0);
}

TEST_F(HandOff, NamesThatAreNotUtf8KeepTheirBytes) {
  // Windows-1255 Hebrew and the byte 0xFF, as songs from an old FAT drive are named.
  const std::string x = Mp3("\xF9\xE9\xF8 \xFF.mp3"), a = Mp3("\xE0\xE1 \xFF.mp3");
  PlayerProcess first(dir);
  PlayerState before = StartFirst(first, {x});
  EXPECT_EQ(before.Entries, (Entries{x}));
  EXPECT_EQ(before.Values["file"], x);
  EXPECT_EQ(before.Int("playing"), 1);

  PlayerProcess second(dir);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  // Given as a relative name in raw bytes; after the hand-off it must match the absolute path a
  // byte for byte.
  second.Start({"\xE0\xE1 \xFF.mp3"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(second.Wait(), 0);
  const auto after = QueryState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Entries, (Entries{x, a}));
  EXPECT_EQ(after->Values.at("file"), a);
  EXPECT_EQ(after->Int("playing"), 1);
  EXPECT_EQ(first.Close(), 0);
}

TEST_F(HandOff, NoArgumentsOnlyBringsForward) {
  const std::string x = Mp3("x.mp3");
  PlayerProcess first(dir);
  StartFirst(first, {x});
  ASSERT_TRUE(
      platform::ChannelRequest(platform::PlayerSocketPath(), probeMinimize, {}, nullptr, 30000));
  PlayerProcess second(dir);
  // No files to hand over: the first instance is only raised, and texts stays 0.
  second.Start({});
  EXPECT_EQ(second.Wait(), 0);
  const auto after = QueryState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Entries, (Entries{x}));
  EXPECT_EQ(after->Int("texts"), 0);
  EXPECT_EQ(after->Int("front"), 1);
  EXPECT_EQ(after->Int("minimized"), 0);
  EXPECT_EQ(first.Close(), 0);
}

TEST_F(HandOff, BecomesInstanceAfterACrash) {
  const std::string a = Mp3("a.mp3"), b = Mp3("b.mp3");
  PlayerProcess crashed(dir);
  StartFirst(crashed, {a});
  // Killed without clean-up, so its socket file stays on disk.
  crashed.Kill();
  // Its socket is left behind; the next start finds nobody there.
  ASSERT_TRUE(std::filesystem::exists(platform::PlayerSocketPath()));
  PlayerProcess next(dir);
  // The leftover socket file alone does not count as a running player: the next start becomes the
  // instance and plays b.
  const PlayerState state = StartFirst(next, {b});
  EXPECT_EQ(state.Entries, (Entries{b}));
  EXPECT_EQ(state.Values.at("file"), b);
  EXPECT_EQ(state.Int("playing"), 1);
  EXPECT_EQ(next.Close(), 0);
}

TEST_F(HandOff, GarbageOnTheSocketIsDropped) {
  const std::string x = Mp3("x.mp3");
  PlayerProcess first(dir);
  StartFirst(first, {x});
  // A frame that starts with "VRLO" followed by fixed header bytes, sent raw without any answer
  // expected.
  const varlo::test::Bytes oversized = [] {
    varlo::test::Bytes b = varlo::test::BytesOf("VRLO");
    for (std::uint8_t v : {0x4A, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}) b.push_back(v);
    return b;
  }();
  // Each junk buffer goes on a fresh connection that is closed right after sending, so one bad
  // message cannot spoil the next.
  for (const auto& junk : {varlo::test::BytesOf("GET / HTTP/1.0\r\n\r\n"), oversized,
                           varlo::test::Bytes(5000, 0xFF), varlo::test::BytesOf("VRL")}) {
    const int fd = platform::ConnectChannel(platform::PlayerSocketPath());
    ASSERT_GE(fd, 0);
    // MSG_NOSIGNAL keeps a server that has already closed from ending the test process with
    // SIGPIPE.
    ASSERT_EQ(send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(junk.size()));
    close(fd);
  }
  // Well-framed but malformed: a byte count that does not match, another
  // version, a text without its zero.
  platform::TChannelBytes bad = platform::EncodeHandOffText(u"/nowhere.mp3");
  bad[4] += 2;
  EXPECT_FALSE(platform::ChannelRequest(platform::PlayerSocketPath(), platform::hoText, bad,
                                        nullptr, 30000));
  platform::TChannelBytes later = platform::EncodeHandOffText(u"/later.mp3");
  later[0] = 1;
  EXPECT_FALSE(platform::ChannelRequest(platform::PlayerSocketPath(), platform::hoText, later,
                                        nullptr, 30000));
  platform::TChannelBytes cut = platform::EncodeHandOffText(u"/cut.mp3");
  cut.resize(cut.size() - 2);
  cut[4] -= 2;
  EXPECT_FALSE(platform::ChannelRequest(platform::PlayerSocketPath(), platform::hoText, cut,
                                        nullptr, 30000));
  EXPECT_FALSE(
      platform::ChannelRequest(platform::PlayerSocketPath(), 0x1234, {1, 2}, nullptr, 30000));
  // None of the rejected requests changed the list or the current file.
  const auto after = QueryState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Entries, (Entries{x}));
  EXPECT_EQ(after->Values.at("file"), x);
  // The server still accepts a correct request after all that. "/d.mp3" is listed though it does
  // not exist.
  EXPECT_TRUE(platform::ChannelRequest(platform::PlayerSocketPath(), platform::hoText,
                                       platform::EncodeHandOffText(u"/d.mp3"), nullptr, 30000));
  EXPECT_EQ(QueryState()->Entries, (Entries{x, "/d.mp3"}));
  EXPECT_EQ(first.Close(), 0);
}

// A file handed over while the player starts: listed first, and played only
// when the player was started with files.
class StartupRequest : public HandOff, public ::testing::WithParamInterface<bool> {};

TEST_P(StartupRequest, IsListedFirst) {
  const bool withArguments = GetParam();
  const std::string a = Mp3("a.mp3"), d = Mp3("d.mp3");
  {
    // A first run leaves the catalogue file, which lets requests in during start-up.
    PlayerProcess once(dir);
    StartFirst(once, {});
    ASSERT_EQ(once.Close(), 0);
    // Without this file from an earlier run, the later start would not let the request in during
    // start-up.
    ASSERT_TRUE(std::filesystem::exists(once.ConfigFolder() + "/VarloPlayer.dat"));
  }
  const std::string hold = dir.File("hold");
  varlo::test::WriteFileBytes(hold, {});
  PlayerProcess p(dir);
  // The environment variable names the hold file. The request below is written while that file
  // exists, and only then is the file removed, so the request reaches the player during start-up.
  p.Start(withArguments ? std::vector<std::string>{a} : std::vector<std::string>{},
          {std::string(kHoldStartupVariable) + "=" + hold});
  int fd = -1;
  ASSERT_TRUE(WaitUntil(
      [&] { return (fd = platform::ConnectChannel(platform::PlayerSocketPath())) >= 0; }));
  // The connection stays open after writing, because the answer is read from it further down.
  platform::TLocalConnection conn(fd);
  ASSERT_TRUE(conn.WriteAll(
      platform::EncodeFrame(platform::hoText, platform::EncodeHandOffText(
                                                  QString::fromStdString(d).toStdU16String())),
      30000));
  std::filesystem::remove(hold);
  const auto state = [&] {
    std::optional<PlayerState> s;
    // Start-up may answer before it is done; wait for its end.
    EXPECT_TRUE(
        WaitUntil([&] { return (s = QueryState(1000)).has_value() && s->Int("started") == 1; }));
    return s.value_or(PlayerState{});
  }();
  // Traced: with a given, the handed-over d is listed before it, becomes the current file and
  // plays. With no arguments d is only listed and nothing plays.
  if (withArguments) {
    EXPECT_EQ(state.Entries, (Entries{d, a}));
    EXPECT_EQ(state.Values.at("file"), d);
    EXPECT_EQ(state.Int("playing"), 1);
  } else {
    EXPECT_EQ(state.Entries, (Entries{d}));
    EXPECT_EQ(state.Int("playing"), 0);
  }
  // The message was answered once handled.
  platform::TFrameReader reader;
  platform::TChannelFrame answer;
  // ReadSome can return part of a frame or nothing, so bytes are collected in the reader until it
  // holds one whole frame.
  ASSERT_TRUE(WaitUntil([&] {
    std::uint8_t buf[64];
    const long n = conn.ReadSome(buf, sizeof buf);
    if (n > 0) reader.Append(buf, static_cast<std::size_t>(n));
    return reader.Next(answer) == platform::TFrameReader::frComplete;
  }));
  // The answer has the same kind as the request.
  EXPECT_EQ(answer.Kind, platform::hoText);
  EXPECT_EQ(p.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Args, StartupRequest, ::testing::Bool());

}  // namespace
}  // namespace varlo::shell::test
