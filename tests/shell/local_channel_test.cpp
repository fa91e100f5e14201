// The socket layer: framing, COPYDATASTRUCT texts, the private folder, the
// user check and a socket left behind.
#include "platform/local_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/hand_off_protocol.h"
#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using platform::TFrameReader;
using varlo::test::Bytes;
using varlo::test::BytesOf;
using varlo::test::TempDir;

// Only the permission bits are returned; lstat reports a symlink as itself rather than its target.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Feeding the frame one byte at a time checks that every proper prefix gives frNeedMore, that the
// last byte gives the frame exactly once, and that nothing is left over afterwards.
TEST(Frames, SplitDeliveryGivesTheFrameOnce) {
  const Bytes frame = platform::EncodeFrame(7, BytesOf("hello"));
  TFrameReader reader;
  platform::TChannelFrame out;
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    reader.Append(&frame[i], 1);
    ASSERT_EQ(reader.Next(out), TFrameReader::frNeedMore) << i;
  }
  reader.Append(&frame.back(), 1);
  ASSERT_EQ(reader.Next(out), TFrameReader::frComplete);
  EXPECT_EQ(out.Kind, 7u);
  EXPECT_EQ(out.Payload, BytesOf("hello"));
  EXPECT_EQ(reader.Next(out), TFrameReader::frNeedMore);
}

// Each input is appended whole to a fresh reader and must give frBad at once; even a single byte
// is enough, so the reader judges the header as its bytes arrive instead of waiting for all of it.
TEST(Frames, GarbageAndOversizedFramesAreBad) {
  Bytes oversized = platform::EncodeFrame(1, {});
  oversized[8] = 0x01;
  oversized[10] = 0x01;  // 65537 bytes announced
  for (const Bytes& junk :
       {BytesOf("X"), BytesOf("VRLX"), Bytes(4, 0), oversized, Bytes(100, 0xFF)}) {
    TFrameReader reader;
    platform::TChannelFrame out;
    reader.Append(junk.data(), junk.size());
    EXPECT_EQ(reader.Next(out), TFrameReader::frBad);
  }
}

TEST(HandOffText, TravelsWithItsVersionAndTerminatingZero) {
  const std::u16string text = u"/m\u05E9\u05D9\u05E8/a \"b\".mp3";
  const Bytes payload = platform::EncodeHandOffText(text);
  // The layout is a four-byte version, a four-byte byte count, then the UTF-16 text with its zero
  // terminator; here 15 code units plus the zero give a count of 32 and a payload of 40 bytes.
  ASSERT_EQ(payload.size(), 8 + (text.size() + 1) * 2);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), (Bytes{0, 0, 0, 0}));
  // Only the low two bytes of the little-endian count are compared, which is enough for 32.
  EXPECT_EQ(payload[4] | payload[5] << 8, static_cast<int>((text.size() + 1) * 2));
  std::u16string out;
  ASSERT_TRUE(platform::DecodeHandOffText(payload, out));
  EXPECT_EQ(out, text);
  // An empty text still travels as a lone terminator and decodes back to empty.
  ASSERT_TRUE(platform::DecodeHandOffText(platform::EncodeHandOffText(u""), out));
  EXPECT_EQ(out, u"");
}

TEST(HandOffText, MalformedPayloadsAreRefused) {
  // The version, the byte count, then the bytes.
  const auto payload = [](std::uint32_t version, std::uint32_t count, Bytes bytes) {
    Bytes out;
    for (std::uint32_t v : {version, count})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  std::u16string out;
  // The refused cases, in order: no terminator at all, odd counts, text with no trailing zero, a
  // zero inside the text, a count beyond the bytes present, version 1, a stray byte after the
  // counted ones, and a payload shorter than the eight-byte header.
  for (const Bytes& p : {payload(0, 0, {}), payload(0, 1, {0}), payload(0, 3, {'a', 0, 0}),
                         payload(0, 4, {'a', 0, 'b', 0}), payload(0, 6, {'a', 0, 0, 0, 'b', 0}),
                         payload(0, 4, {0, 0}), payload(1, 2, {0, 0}),
                         payload(0, 4, {'a', 0, 0, 0, 0}), Bytes(7, 0)}) {
    EXPECT_FALSE(platform::DecodeHandOffText(p, out)) << p.size();
  }
  // The smallest valid payload is version 0, count 2, and only the terminator.
  EXPECT_TRUE(platform::DecodeHandOffText(payload(0, 2, {0, 0}), out));
}

TEST(HandOffActivation, TravelsWithItsVersion) {
  // Token and startup id travel separately and either may be empty; a 4096-byte token is still
  // accepted.
  for (const platform::TActivation& a :
       {platform::TActivation{"sway-token-1", ""}, platform::TActivation{"", "kde-1_TIME42"},
        platform::TActivation{"t", "s"}, platform::TActivation{std::string(4096, 'x'), ""}}) {
    platform::TActivation out;
    ASSERT_TRUE(platform::DecodeActivation(platform::EncodeActivation(a), out));
    EXPECT_EQ(out.Token, a.Token);
    EXPECT_EQ(out.StartupId, a.StartupId);
  }
  // The exact bytes: version 0, then each string as a four-byte little-endian length followed by
  // its bytes, with no terminator.
  EXPECT_EQ(platform::EncodeActivation({"ab", "c"}),
            (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 'c'}));
}

TEST(HandOffActivation, MalformedPayloadsAreRefused) {
  const Bytes good = platform::EncodeActivation({"ab", "c"});
  Bytes longer = good;
  longer.push_back('d');
  Bytes zero = good;
  zero[8] = 0;
  Bytes version = good;
  version[0] = 1;
  Bytes tooLong = platform::EncodeActivation({std::string(4097, 'x'), ""});
  platform::TActivation out;
  // good is 15 bytes, and each variant breaks one rule: empty, one byte short, one byte too many,
  // a zero byte inside the token, version 1, a 4097-byte token, and a length of 0xFFFFFFFF with
  // nothing behind it.
  for (const Bytes& p : {Bytes{}, Bytes(good.begin(), good.end() - 1), longer, zero, version,
                         tooLong, Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}})
    EXPECT_FALSE(platform::DecodeActivation(p, out)) << p.size();
}

TEST(Peers, OnlyTheSameUserIsAllowed) {
  // The check is plain equality of the two ids, and root gets no exception in either direction.
  EXPECT_TRUE(platform::IsSameUser(1000, 1000));
  EXPECT_TRUE(platform::IsSameUser(0, 0));
  EXPECT_FALSE(platform::IsSameUser(1001, 1000));
  EXPECT_FALSE(platform::IsSameUser(1000, 0));
  EXPECT_FALSE(platform::IsSameUser(0, 1000));
}

// A temporary folder with a short name, since a socket's path must be short.
class ShortDir {
 public:
  // mkdtemp replaces the six X characters in place; on failure the path is cleared, so callers can
  // test for it and the destructor removes nothing.
  ShortDir() : path_(std::filesystem::temp_directory_path().string() + "/vc-XXXXXX") {
    if (!mkdtemp(path_.data())) path_.clear();
  }
  ~ShortDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Without a private runtime folder the sockets go under the user's own cache
// folder, whatever another user has made in the shared temporary folder.
TEST(Folder, WithoutRuntimeFolderTheSocketsLieUnderTheUsersCache) {
  ShortDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string open = dir.File("open");
  mkdir(open.c_str(), 0755);
  // Someone else came first in the temporary folder: the name is taken, open to all.
  const std::string squatted = dir.File("varlo-player-" + std::to_string(geteuid()));
  mkdir(squatted.c_str(), 0777);
  chmod(squatted.c_str(), 0777);
  ScopedEnv tmp("TMPDIR", dir.Path());
  ScopedEnv home("HOME", dir.File("home"));
  mkdir(dir.File("home").c_str(), 0700);
  struct Case {
    std::string runtime, cacheVariable, cache;
  };
  // The cases: no runtime folder, with XDG_CACHE_HOME set; a runtime folder open to others at
  // 0755, which is passed over; and a relative runtime folder with no cache variable, which falls
  // back to HOME/.cache.
  const Case cases[] = {{"", dir.File("cache"), dir.File("cache")},
                        {open, dir.File("xdg/cache"), dir.File("xdg/cache")},
                        {"relative", "", dir.File("home/.cache")}};
  for (const Case& c : cases) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv cache("XDG_CACHE_HOME", c.cacheVariable);
    const std::string folder = platform::ChannelFolder();
    // rfind at position 0 is a prefix test; the folder name goes on after sockets- with a part the
    // test does not pin down.
    EXPECT_EQ(folder.rfind(c.cache + "/varlo-player/sockets-", 0), 0u) << folder;
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(c.cache + "/varlo-player"), 0700u);
    EXPECT_EQ(platform::PlayerSocketPath(), folder + "/VarloPlayerWhichPlayesOnlyMP3Files");
    platform::TLocalServer server;
    // Listening on the path and then finding it live shows that each case yields a folder that
    // works end to end.
    EXPECT_TRUE(server.Listen(platform::PlayerSocketPath()));
    EXPECT_TRUE(platform::ChannelIsLive(platform::PlayerSocketPath()));
  }
}

TEST(Folder, OwnFolderOpenToOthersIsClosed) {
  TempDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  ScopedEnv cache("XDG_CACHE_HOME", dir.Path());
  const std::string base = dir.File("varlo-player");
  // A varlo-player folder of the user's own, left at 0777, is kept and narrowed to 0700 rather
  // than refused.
  mkdir(base.c_str(), 0777);
  chmod(base.c_str(), 0777);
  const std::string folder = platform::ChannelFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(modeOf(base), 0700u);
}

// No folder to be had: no channel, and the log says why.
TEST(Folder, NoSafeFolderIsSaid) {
  TempDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  const std::string elsewhere = dir.File("elsewhere");
  mkdir(elsewhere.c_str(), 0700);
  const std::string linked = dir.File("linked");
  mkdir(linked.c_str(), 0700);
  ASSERT_EQ(symlink(elsewhere.c_str(), (linked + "/varlo-player").c_str()), 0);
  const std::string foreign = dir.File("foreign");
  mkdir(foreign.c_str(), 0700);
  mkdir((foreign + "/varlo-player").c_str(), 0700);
  // Only root can give the folder to uid 65534, so this case runs only where that chown succeeds.
  const bool canGiveAway =
      geteuid() == 0 && chown((foreign + "/varlo-player").c_str(), 65534, 65534) == 0;
  // A regular file where the cache folder should be is one more case with no folder to be had.
  varlo::test::WriteFileBytes(dir.File("file"), BytesOf("x"));
  std::vector<std::string> caches = {linked, dir.File("file")};
  if (canGiveAway) caches.push_back(foreign);
  for (const std::string& c : caches) {
    ScopedEnv cache("XDG_CACHE_HOME", c);
    // stderr is captured around the calls so the message naming the refused cache path can be
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::ChannelFolder(), "") << c;
    EXPECT_EQ(platform::PlayerSocketPath(), "") << c;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("varlo-player: no private folder for the sockets (" + c), std::string::npos)
        << said;
    EXPECT_NE(said.find("single instance and open requests are off"), std::string::npos) << said;
  }
}

TEST(Folder, SocketIsClosedToOthers) {
  TempDir dir;
  RuntimeFolder runtime(dir);
  // With a runtime folder set up, the folder is used as it is, with no sub-folder.
  EXPECT_EQ(platform::ChannelFolder(), runtime.Path);
  EXPECT_EQ(platform::PlayerSocketPath(), runtime.Path + "/VarloPlayerWhichPlayesOnlyMP3Files");
  platform::TLocalServer server;
  ASSERT_TRUE(server.Listen(platform::PlayerSocketPath()));
  EXPECT_EQ(modeOf(platform::PlayerSocketPath()), 0600u);
  EXPECT_TRUE(platform::ChannelIsLive(platform::PlayerSocketPath()));
  // A second listener while the first lives leaves it alone.
  platform::TLocalServer second;
  // Listen must fail and leave alone a socket whose listener still answers.
  EXPECT_FALSE(second.Listen(platform::PlayerSocketPath()));
  EXPECT_TRUE(platform::ChannelIsLive(platform::PlayerSocketPath()));
  server.Close();
  // Close removes the socket file as well as ending the listener.
  EXPECT_FALSE(std::filesystem::exists(platform::PlayerSocketPath()));
  EXPECT_FALSE(platform::ChannelIsLive(platform::PlayerSocketPath()));
}

TEST(Folder, LeftoverSocketIsReplaced) {
  TempDir dir;
  RuntimeFolder runtime(dir);
  const std::string path = platform::PlayerSocketPath();
  {
    // A socket whose owner is gone: bound, never unlinked.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing without unlinking leaves a socket file that no one listens on.
    close(fd);
  }
  std::string found;
  // A socket file with no listener does not count as a running player.
  EXPECT_FALSE(platform::FindRunningPlayer(found));
  platform::TLocalServer server;
  ASSERT_TRUE(server.Listen(path));
  EXPECT_TRUE(platform::FindRunningPlayer(found));
  server.Close();
  // A regular file at the path does not count as leftover: Listen fails and its content stays as
  // written.
  varlo::test::WriteFileBytes(path, BytesOf("a file, not a socket"));
  EXPECT_FALSE(server.Listen(path));
  EXPECT_EQ(varlo::test::ReadFileBytes(path), BytesOf("a file, not a socket"));
}

// A server that takes connections one by one and answers each frame with its
// kind; after closeAfter frames on a connection it closes that connection, and
// at once at a frame of the kind it refuses, as a player does at a kind it
// does not know.
struct EchoServer {
  EchoServer(const std::string& path, int closeAfter,
             std::optional<std::uint32_t> refused = std::nullopt) {
    EXPECT_TRUE(server.Listen(path));
    thread = std::thread([this, closeAfter, refused] {
      while (!stop) {
        // A negative Accept is taken as no connection yet; the thread sleeps a millisecond and
        // checks stop again, which is what lets the destructor end it.
        const int fd = server.Accept();
        if (fd < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        ++connections;
        platform::TLocalConnection conn(fd);
        platform::TFrameReader reader;
        int served = 0;
        std::uint8_t buf[256];
        while (!stop && served < closeAfter) {
          platform::TChannelFrame frame;
          // Frames already buffered are answered before anything more is read, since one read can
          // bring several frames.
          if (reader.Next(frame) == TFrameReader::frComplete) {
            // A refused kind ends the connection without an answer and is not counted, so frames
            // and lastKind cover answered frames only.
            if (refused && frame.Kind == *refused) break;
            lastKind = frame.Kind;
            ++served;
            ++frames;
            conn.WriteAll(platform::EncodeFrame(frame.Kind, frame.Payload), 5000);
            continue;
          }
          const long n = conn.ReadSome(buf, sizeof buf);
          // A negative read ends the connection; zero means nothing has arrived yet, and the short
          // sleep keeps the loop from spinning.
          if (n < 0) break;
          if (n == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          reader.Append(buf, static_cast<std::size_t>(std::max(0L, n)));
        }
      }
    });
  }
  ~EchoServer() {
    // stop is set before the join so both loops see it and the thread returns.
    stop = true;
    thread.join();
  }
  platform::TLocalServer server;
  std::atomic<bool> stop{false};
  std::atomic<int> connections{0}, frames{0};
  std::atomic<std::uint32_t> lastKind{0};
  std::thread thread;
};

TEST(Session, OneConnectionCarriesMany) {
  TempDir dir;
  RuntimeFolder runtime(dir);
  {
    EchoServer echo(platform::PlayerSocketPath(), 1000);
    platform::TChannelSession session(platform::PlayerSocketPath());
    for (std::uint32_t i = 1; i <= 200; ++i) {
      platform::TChannelFrame reply;
      ASSERT_TRUE(session.Request(i, {std::uint8_t(i)}, &reply, 30000));
      EXPECT_EQ(reply.Kind, i);
    }
    // All 200 requests share one connection: the session keeps it open between calls.
    EXPECT_EQ(echo.connections, 1);
  }
  {
    // The server drops each connection after one answer: every request still
    // gets through, once.
    EchoServer echo(platform::PlayerSocketPath(), 1);
    platform::TChannelSession session(platform::PlayerSocketPath());
    for (std::uint32_t i = 1; i <= 5; ++i) ASSERT_TRUE(session.Request(i, {}, nullptr, 30000));
    // Five answered frames for five requests: the session reconnects after each drop and sends
    // nothing twice.
    EXPECT_EQ(echo.frames, 5);
  }
}

// (A short name: the socket's path holds it.)
TEST(HandOffActivation, OlderPlayer) {
  TempDir dir;
  RuntimeFolder runtime(dir);
  const platform::TActivation activation{"token", "id_TIME7"};
  {
    EchoServer player(platform::PlayerSocketPath(), 1000);
    platform::TChannelSession session(platform::PlayerSocketPath());
    EXPECT_TRUE(platform::BringPlayerToFront(session, activation));
    EXPECT_EQ(player.frames, 1);
    EXPECT_EQ(player.lastKind, platform::hoFrontActivated);
  }
  {
    EchoServer older(platform::PlayerSocketPath(), 1000, platform::hoFrontActivated);
    platform::TChannelSession session(platform::PlayerSocketPath());
    EXPECT_TRUE(platform::BringPlayerToFront(session, activation));
    // The older server drops the connection at hoFrontActivated; BringPlayerToFront then opens a
    // second connection and sends the plain hoFront, the only frame counted.
    EXPECT_EQ(older.connections, 2);
    EXPECT_EQ(older.frames, 1);
    EXPECT_EQ(older.lastKind, platform::hoFront);
  }
  {
    // Nothing from the desktop: the plain request.
    EchoServer player(platform::PlayerSocketPath(), 1000);
    platform::TChannelSession session(platform::PlayerSocketPath());
    EXPECT_TRUE(platform::BringPlayerToFront(session, {}));
    EXPECT_EQ(player.lastKind, platform::hoFront);
  }
}

TEST(Session, ABurstGoesOutWhileItsAnswersComeBack) {
  TempDir dir;
  RuntimeFolder runtime(dir);
  // Far more than the sockets' buffers hold: writing all before reading would stall.
  std::vector<platform::TChannelFrame> burst;
  // 20000 frames of 300 bytes each come to about 6 MB of payload.
  for (std::uint32_t i = 0; i < 20000; ++i) burst.push_back({i, platform::TChannelBytes(300, 7)});
  {
    // 1 << 30 answers per connection is more than the burst can reach, so this server never closes
    // on its own.
    EchoServer echo(platform::PlayerSocketPath(), 1 << 30);
    platform::TChannelSession session(platform::PlayerSocketPath());
    EXPECT_TRUE(session.RequestAll(burst, 30000));
    EXPECT_EQ(echo.frames, 20000);
    EXPECT_EQ(echo.connections, 1);
  }
  {
    // A server that stops answering half-way is a failure, not a success.
    EchoServer echo(platform::PlayerSocketPath(), 10);
    platform::TChannelSession session(platform::PlayerSocketPath());
    // This server answers ten frames and then closes the connection, and RequestAll must report
    // that as a failure.
    EXPECT_FALSE(session.RequestAll(burst, 30000));
  }
}

}  // namespace
}  // namespace varlo::shell::test
