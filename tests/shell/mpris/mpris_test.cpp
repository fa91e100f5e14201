// The player's MPRIS service on a private session bus (this program runs
// under dbus-run-session), driven by gdbus and busctl as desktop tools do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_test_support.h"

namespace varlo::shell::test {
namespace {

using varlo::test::RunCommand;
using varlo::test::ShellQuote;
using varlo::test::TempDir;
using Entries = std::vector<std::string>;

const std::string kDest =
    " --session --dest org.mpris.MediaPlayer2.VarloPlayer --object-path /org/mpris/MediaPlayer2";

std::string Call(const std::string& method, const std::string& args = "") {
  std::string out;
  RunCommand(
      "gdbus call" + kDest + " --method org.mpris.MediaPlayer2." + method + " " + args + " 2>&1",
      &out);
  return out;
}

std::string Get(const std::string& property, const std::string& iface = "Player") {
  std::string out;
  RunCommand("gdbus call" + kDest +
                 " --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2" +
                 (iface.empty() ? "" : "." + iface) + " " + property + " 2>&1",
             &out);
  return out;
}

bool NameOnBus() {
  std::string out;
  RunCommand(
      "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
      "--method org.freedesktop.DBus.NameHasOwner org.mpris.MediaPlayer2.VarloPlayer 2>&1",
      &out);
  return out.find("true") != std::string::npos;
}

// Microseconds, asked with busctl (or gdbus where systemd's tools are
// missing); -1 when there is no answer.
long long PositionUs() {
  std::string out;
  static const bool busctl = RunCommand("command -v busctl >/dev/null") == 0;
  if (busctl) {
    if (RunCommand("busctl --user get-property org.mpris.MediaPlayer2.VarloPlayer "
                   "/org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player Position 2>&1",
                   &out) != 0 ||
        out.rfind("x ", 0) != 0)
      return -1;
    return std::atoll(out.c_str() + 2);
  }
  out = Get("Position");
  const std::size_t at = out.find("int64 ");
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + 6);
}

class Mpris : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    ASSERT_LT(platform::PlayerSocketPath().size(), 100u);
  }

  std::string Mp3(const std::string& name, double seconds = 60.0) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(varlo::test::MakeMp3(path, seconds));
    return path;
  }

  void Start(const std::vector<std::string>& args) {
    player.Start(args);
    ASSERT_TRUE(WaitUntil([&] { return NameOnBus() || !player.running(); }));
    ASSERT_TRUE(NameOnBus());
  }

  TempDir dir;
  RuntimeFolder runtime{dir};
  PlayerProcess player{dir};
};

TEST_F(Mpris, MetadataOfATaggedHebrewTrack) {
  const std::string song = Mp3("song.mp3");
  ASSERT_EQ(
      RunCommand("mid3v2 -t " + ShellQuote("\xD7\xA9\xD7\x99\xD7\xA8 \xD7\x90\xD7\x97\xD7\x93") +
                 " -a " + ShellQuote("The Varlo Lanterns") + " -A " +
                 ShellQuote("Evening Sketches") + " " + ShellQuote(song)),
      0);
  varlo::test::WriteFileBytes(dir.File("cover.jpg"), varlo::test::BytesOf("\xFF\xD8\xFF"));
  Start({song});
  std::string meta;
  ASSERT_TRUE(WaitUntil([&] {
    meta = Get("Metadata");
    return meta.find("mpris:length") != std::string::npos;
  })) << meta;
  EXPECT_NE(meta.find("'xesam:title': <'\xD7\xA9\xD7\x99\xD7\xA8 \xD7\x90\xD7\x97\xD7\x93'>"),
            std::string::npos)
      << meta;
  EXPECT_NE(meta.find("'xesam:artist': <['The Varlo Lanterns']>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("'xesam:album': <'Evening Sketches'>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("'mpris:trackid': <objectpath '/org/varloplayer/VarloPlayer/track/0'>"),
            std::string::npos)
      << meta;
  EXPECT_NE(meta.find("'mpris:length': <int64 6"), std::string::npos) << meta;  // about 60 s
  EXPECT_NE(meta.find("'mpris:artUrl': <'file://" + dir.File("cover.jpg") + "'>"),
            std::string::npos)
      << meta;
  EXPECT_NE(meta.find("'xesam:url': <'file://"), std::string::npos) << meta;
  EXPECT_NE(Get("Identity", "").find("VarloPlayer"), std::string::npos);
  EXPECT_NE(Get("DesktopEntry", "").find("org.varloplayer.VarloPlayer"), std::string::npos);
  EXPECT_EQ(player.Close(), 0);
}

TEST_F(Mpris, MoreMetadata) {
  const std::string song = Mp3("song.mp3");
  ASSERT_EQ(RunCommand("mid3v2 -T 3/12 --TPE2 " + ShellQuote("The Varlo Lanterns") +
                       " --TCON '(17)' --USLT " + ShellQuote("Words of the song") + " " +
                       ShellQuote(song)),
            0);
  Start({song});
  std::string meta;
  ASSERT_TRUE(WaitUntil([&] {
    meta = Get("Metadata");
    return meta.find("mpris:length") != std::string::npos;
  })) << meta;
  EXPECT_NE(meta.find("'xesam:trackNumber': <3>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("'xesam:albumArtist': <['The Varlo Lanterns']>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("'xesam:genre': <['Rock']>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("'xesam:asText': <'Words of the song'>"), std::string::npos) << meta;
  EXPECT_EQ(player.Close(), 0);
}

// Without a cover in the tag: a picture named as a cover in any case, not a
// folder, before the first picture in name order, which is not a hidden one.
TEST_F(Mpris, TheFolderCoverIsTheArt) {
  std::filesystem::create_directory(dir.File("one"));
  std::filesystem::create_directory(dir.File("two"));
  const std::string first = Mp3("one/song.mp3"), second = Mp3("two/song.mp3");
  const varlo::test::Bytes jpeg = varlo::test::BytesOf("\xFF\xD8\xFF");
  for (const char* name : {"one/a.png", "one/Folder.JPEG", "two/.a.jpg", "two/b.png", "two/a.bmp"})
    varlo::test::WriteFileBytes(dir.File(name), jpeg);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("one/cover.jpg")));
  Start({first, second});
  const auto artOf = [&](const std::string& picture) {
    std::string meta;
    const bool shown = WaitUntil([&] {
      meta = Get("Metadata");
      return meta.find("'mpris:artUrl': <'file://" + dir.File(picture) + "'>") != std::string::npos;
    });
    return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << meta;
  };
  EXPECT_TRUE(artOf("one/Folder.JPEG"));
  Call("Player.Next");
  EXPECT_TRUE(artOf("two/b.png"));
  EXPECT_EQ(player.Close(), 0);
}

// The front cover in the tag comes before the pictures in the folder.
TEST_F(Mpris, TheTagsFrontCoverIsTheArt) {
  const std::string song = Mp3("song.mp3");
  const std::string picture = dir.File("front.png");
  const varlo::test::Bytes png =
      varlo::test::BytesOf("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0");
  varlo::test::WriteFileBytes(picture, png);
  ASSERT_EQ(RunCommand("mid3v2 -p " + ShellQuote(picture + ":front:3:image/png") + " " +
                       ShellQuote(song)),
            0);
  varlo::test::WriteFileBytes(dir.File("cover.jpg"), varlo::test::BytesOf("\xFF\xD8\xFF"));
  Start({song});
  std::string meta;
  ASSERT_TRUE(WaitUntil([&] {
    meta = Get("Metadata");
    return meta.find("mpris:artUrl") != std::string::npos;
  })) << meta;
  const std::size_t at = meta.find("'mpris:artUrl': <'file://");
  ASSERT_NE(at, std::string::npos) << meta;
  const std::size_t from = at + std::string("'mpris:artUrl': <'file://").size();
  const std::string art = meta.substr(from, meta.find('\'', from) - from);
  EXPECT_NE(art.find("/cache/VarloPlayer/Covers/"), std::string::npos) << art;
  EXPECT_EQ(varlo::test::ReadFileBytes(art), png);
  EXPECT_EQ(player.Close(), 0);
}

// A client listening for changes, as the desktop's media widget does.
class MprisMonitor {
 public:
  MprisMonitor(const std::string& log) : log_(log) {
    RunCommand("(timeout 120 gdbus monitor" + kDest + " > " + ShellQuote(log_) + " 2>&1 &)");
  }
  std::string Text() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The monitor names the player's owner once its watch is set up: its match
  // rule went to the bus before that question did.
  bool Ready() const {
    return WaitUntil([&] { return Text().find("is owned by") != std::string::npos; });
  }
  bool Shows(const std::string& text) const {
    return WaitUntil([&] { return Text().find(text) != std::string::npos; });
  }
  std::size_t count(const std::string& text) const {
    const std::string all = Text();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

 private:
  std::string log_;
};

TEST_F(Mpris, PlayPauseTogglesThePlayback) {
  const std::string a = Mp3("a.mp3");
  Start({a});
  ASSERT_TRUE(
      WaitUntil([] { return Get("PlaybackStatus").find("'Playing'") != std::string::npos; }));
  MprisMonitor monitor(dir.File("monitor.txt"));
  ASSERT_TRUE(monitor.Ready()) << monitor.Text();
  Call("Player.PlayPause");
  EXPECT_NE(Get("PlaybackStatus").find("'Paused'"), std::string::npos);
  EXPECT_EQ(QueryState()->Int("state"), 2);  // paused
  const long long paused = PositionUs();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(PositionUs(), paused);
  Call("Player.PlayPause");
  EXPECT_NE(Get("PlaybackStatus").find("'Playing'"), std::string::npos);
  EXPECT_EQ(QueryState()->Int("state"), 1);  // playing
  EXPECT_TRUE(monitor.Shows("'PlaybackStatus': <'Paused'>")) << "no PropertiesChanged for the pause";
  EXPECT_EQ(player.Close(), 0);
}

// Clients hear of each change as it happens, and of nothing else: no poll
// sends PropertiesChanged while a track plays, Seeked comes after a seek and
// only then, and a seek keeps a paused track paused.
TEST_F(Mpris, SignalsFollowTheChangesThemselves) {
  const std::string a = Mp3("a.mp3"), b = Mp3("b.mp3");
  ASSERT_EQ(RunCommand("mid3v2 -t " + ShellQuote("Second Song") + " " + ShellQuote(b)), 0);
  Start({a, b});
  ASSERT_TRUE(
      WaitUntil([] { return Get("PlaybackStatus").find("'Playing'") != std::string::npos; }));
  MprisMonitor monitor(dir.File("monitor.txt"));
  ASSERT_TRUE(monitor.Ready()) << monitor.Text();
  // A track plays on: the position moves, and nothing is sent about it.
  const long long start = PositionUs();
  ASSERT_TRUE(WaitUntil([&] { return PositionUs() > start + 1500000; }));
  EXPECT_EQ(monitor.count("PropertiesChanged"), 0u) << monitor.Text();
  EXPECT_EQ(monitor.count("Seeked"), 0u) << monitor.Text();

  Call("Player.Pause");
  EXPECT_TRUE(monitor.Shows("'PlaybackStatus': <'Paused'>")) << monitor.Text();
  Call("Player.SetPosition", "/org/varloplayer/VarloPlayer/track/0 3000000");
  EXPECT_TRUE(monitor.Shows("Seeked (int64 3000000,)")) << monitor.Text();
  EXPECT_NE(Get("PlaybackStatus").find("'Paused'"), std::string::npos);
  EXPECT_EQ(PositionUs(), 3000000);
  Call("Player.Play");
  EXPECT_TRUE(monitor.Shows("'PlaybackStatus': <'Playing'>")) << monitor.Text();
  Call("Player.Stop");
  EXPECT_TRUE(monitor.Shows("'PlaybackStatus': <'Stopped'>")) << monitor.Text();
  Call("Player.Next");
  EXPECT_TRUE(monitor.Shows("'xesam:title': <'Second Song'>")) << monitor.Text();
  EXPECT_TRUE(monitor.Shows("'PlaybackStatus': <'Playing'>")) << monitor.Text();
  EXPECT_EQ(monitor.count("Seeked"), 1u) << monitor.Text();
  EXPECT_EQ(player.Close(), 0);
}

// The track list as desktop tools see and edit it.
TEST_F(Mpris, TheTrackListInterface) {
  const std::string a = Mp3("a.mp3"), b = Mp3("b.mp3"), c = Mp3("c c.mp3");
  ASSERT_EQ(RunCommand("mid3v2 -t " + ShellQuote("Song B") + " -a " + ShellQuote("Band") + " " +
                       ShellQuote(b)),
            0);
  Start({a, b});
  EXPECT_NE(Get("HasTrackList", "").find("true"), std::string::npos);
  EXPECT_NE(Get("CanEditTracks", "TrackList").find("true"), std::string::npos);
  const std::string track0 = "/org/varloplayer/VarloPlayer/track/0";
  const std::string track1 = "/org/varloplayer/VarloPlayer/track/1";
  const std::string tracks = Get("Tracks", "TrackList");
  EXPECT_NE(tracks.find("[objectpath '" + track0 + "', '" + track1 + "']"), std::string::npos)
      << tracks;
  std::string meta;
  EXPECT_TRUE(WaitUntil([&] {
    meta = Call("TrackList.GetTracksMetadata", "\"['" + track1 + "']\"");
    return meta.find("'xesam:title': <'Song B'>") != std::string::npos;
  })) << meta;
  EXPECT_NE(meta.find("'xesam:artist': <['Band']>"), std::string::npos) << meta;

  MprisMonitor monitor(dir.File("monitor.txt"));
  ASSERT_TRUE(monitor.Ready()) << monitor.Text();
  Call("TrackList.AddTrack", ShellQuote("file://" + dir.File("c%20c.mp3")) + " " + track0 + " false");
  EXPECT_EQ(QueryState()->Entries, (Entries{a, c, b}));
  EXPECT_TRUE(monitor.Shows("TrackAdded")) << monitor.Text();
  Call("TrackList.GoTo", track1);
  EXPECT_EQ(QueryState()->Values["file"], b);
  Call("TrackList.RemoveTrack", track0);
  EXPECT_EQ(QueryState()->Entries, (Entries{c, b}));
  EXPECT_TRUE(monitor.Shows("TrackRemoved (objectpath '" + track0 + "',)")) << monitor.Text();
  // What plays is named by its entry's id, which stays while it is listed.
  EXPECT_NE(Get("Metadata").find("'mpris:trackid': <objectpath '" + track1 + "'>"),
            std::string::npos);
  EXPECT_EQ(player.Close(), 0);
}

// A file without the encoder's header is first given a length from its bit
// rate; once the player has read it through, clients are sent the exact one.
TEST_F(Mpris, ALengthMadeExactAfterTheStartIsSent) {
  const std::string a = Mp3("a.mp3", 20.0), wav = dir.File("b.wav"), b = dir.File("b.mp3");
  ASSERT_EQ(RunCommand("lame --quiet --decode " + ShellQuote(a) + " " + ShellQuote(wav) +
                       " && lame --quiet -V 2 -t " + ShellQuote(wav) + " " + ShellQuote(b)),
            0);
  Start({a});
  ASSERT_TRUE(
      WaitUntil([] { return Get("PlaybackStatus").find("'Playing'") != std::string::npos; }));
  MprisMonitor monitor(dir.File("monitor.txt"));
  ASSERT_TRUE(monitor.Ready()) << monitor.Text();
  Call("Player.OpenUri", ShellQuote("file://" + b));
  // About 20 s; the first guess from the quiet start's low bit rate is far longer.
  // The track list says it too, from its own reading of the file; the player's
  // metadata follows once playback has the exact length.
  EXPECT_TRUE(monitor.Shows("'mpris:length': <int64 20")) << monitor.Text();
  EXPECT_TRUE(WaitUntil([] {
    return Get("Metadata").find("'mpris:length': <int64 20") != std::string::npos;
  })) << Get("Metadata");
  EXPECT_EQ(player.Close(), 0);
}

TEST_F(Mpris, NextPreviousOpenUri) {
  const std::string a = Mp3("a.mp3"), b = Mp3("b.mp3"), c = Mp3("c d.mp3");
  Start({a, b});
  ASSERT_TRUE(WaitUntil([] { return Get("CanGoNext").find("true") != std::string::npos; }));
  Call("Player.Next");
  auto state = QueryState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Int("fileIndex"), 1);
  EXPECT_EQ(state->Values["file"], b);
  EXPECT_NE(Get("CanGoNext").find("false"), std::string::npos);
  Call("Player.Previous");
  EXPECT_EQ(QueryState()->Values["file"], a);
  Call("Player.OpenUri", ShellQuote("file://" + dir.File("c%20d.mp3")));
  state = QueryState();
  EXPECT_EQ(state->Entries, (Entries{a, b, c}));
  EXPECT_EQ(state->Values["file"], c);
  Call("Player.OpenUri", "'http://example.org/x.mp3'");  // only local files
  EXPECT_EQ(QueryState()->Entries.size(), 3u);
  EXPECT_EQ(player.Close(), 0);
}

// A call never waits on the window: a file that cannot be played is said
// in a box that holds no one, after the answer has gone.
TEST_F(Mpris, OpenUriOfAPipeAnswersAtOnce) {
  const std::string a = Mp3("a.mp3");
  const std::string pipe = dir.File("pipe.mp3");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Start({a});
  std::string out;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(RunCommand("gdbus call --timeout 5" + kDest +
                             " --method org.mpris.MediaPlayer2.Player.OpenUri " +
                             ShellQuote("file://" + pipe) + " 2>&1",
                         &out),
              0)
        << out;
  }
  EXPECT_NE(Get("PlaybackStatus").find("'"), std::string::npos);
  EXPECT_TRUE(QueryState(5000).has_value());
  EXPECT_EQ(player.Close(), 0);
}

TEST_F(Mpris, PositionAndVolumeFollowTheDevice) {
  const std::string a = Mp3("a.mp3");
  Start({a});
  ASSERT_TRUE(WaitUntil([] { return PositionUs() > 300000; }));
  const long long before = PositionUs();
  EXPECT_TRUE(WaitUntil([&] { return PositionUs() > before + 300000; }));
  // SetPosition to 30 s of track 0, then a relative seek back by 10 s.
  Call("Player.SetPosition", "/org/varloplayer/VarloPlayer/track/0 30000000");
  long long now = PositionUs();
  EXPECT_GE(now, 30000000);
  EXPECT_LT(now, 33000000);
  EXPECT_NEAR(QueryState()->Int("position"), now / 1000, 3000);
  Call("Player.Seek", "-- -10000000");
  now = PositionUs();
  EXPECT_GE(now, 20000000);
  EXPECT_LT(now, 24000000);
  // A track id that is not the current track's is ignored.
  Call("Player.SetPosition", "/org/varloplayer/VarloPlayer/track/7 1000000");
  EXPECT_GE(PositionUs(), 20000000);

  std::string out;
  RunCommand("gdbus call" + kDest +
                 " --method org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player "
                 "Volume '<0.25>' 2>&1",
             &out);
  EXPECT_EQ(QueryState()->Int("volume"), 250);
  EXPECT_NE(Get("Volume").find("0.25"), std::string::npos);
  EXPECT_EQ(player.Close(), 0);
}

}  // namespace
}  // namespace varlo::shell::test
