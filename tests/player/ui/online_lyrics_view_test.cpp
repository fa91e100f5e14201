// Lyrics from a local fake service for a track without its own: shown in
// time, never written into the file until the user saves them.
#include <QTest>
#include <cstdlib>

#include "player/timed_lyrics_source.h"
#include "web/fake_wiki.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Points the lyrics service at the fake server before the base SetUp builds the window. TearDown
// then puts back the closed local port.
class OnlineLyricsView : public WindowTest {
 protected:
  void SetUp() override {
    setenv("VARLO_LYRICS_API", server.Base().c_str(), 1);
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    setenv("VARLO_LYRICS_API", "http://127.0.0.1:9", 1);
  }

  // A tagged track with a title and a band but no lyrics of its own, so the lyrics are looked up
  // online.
  QString Song() {
    return TaggedTrack("song.mp3", [](tags::TID3v2& tag) {
      tag.Texts().SetTitle(u"Song");
      tag.Texts().SetBand(u"Band");
    });
  }

  // The file name in the local 8-bit encoding, as the tag code and the byte reads take it.
  std::string Path(const QString& track) { return QFile::encodeName(track).toStdString(); }

  varlo::test::TFakeWiki server;
};

TEST_F(OnlineLyricsView, SyncedLyricsFollowTheSongAndAreSavedOnlyWhenAsked) {
  // The fake service answers with both synced LRC text and plain text, so the synced text is the
  // one expected to be shown.
  server.Serve("/api/get",
               varlo::test::TReply(200,
                                   R"({"syncedLyrics":"[00:01.00]Hello\n[00:03.00]World",)"
                                   R"("plainLyrics":"Hello\nWorld"})",
                                   "application/json"));
  const QString track = Song();
  // The file's bytes are taken before loading so they can be compared afterwards.
  const varlo::test::Bytes before = varlo::test::ReadFileBytes(Path(track));
  playback->load(track);
  // The lookup is answered asynchronously, so the test polls until the lyrics are timed.
  ASSERT_TRUE(WaitUntil([&] { return window->isLyricsTimed(); }));
  EXPECT_TRUE(window->isShowingOnlineLyrics());
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("Song"), std::string::npos);
  // The caption joins lines with CRLF; only its end is checked.
  EXPECT_TRUE(window->credits()->caption().endsWith("Hello\r\nWorld"));
  EXPECT_EQ(varlo::test::ReadFileBytes(Path(track)), before) << "nothing written on its own";

  window->saveLyricsIntoFile();
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n").toStdString();
  tags::TID3v2 tag;
  tag.SetFileName(Path(track));
  tag.SetActive(true);
  // After saving, the tag holds a synced frame, and "[00:03.00]" has become 3000 ms.
  const TTimedLyricsFound found = TimedLyricsInTag(tag);
  EXPECT_EQ(found.Origin, tloSyncedFrame);
  ASSERT_EQ(found.Lyrics.Lines.size(), 2u);
  EXPECT_EQ(found.Lyrics.Lines[1].TimeMs, 3000);
  EXPECT_EQ(found.Lyrics.Lines[1].Text, u"World");
  EXPECT_TRUE(window->isLyricsTimed());
  EXPECT_FALSE(window->isShowingOnlineLyrics()) << "the file's own now";
}

// With syncedLyrics null, the lyrics stay untimed and the speed bar stays usable for manual
// scrolling.
TEST_F(OnlineLyricsView, PlainLyricsScrollUntimedAndSaveAsPlainText) {
  server.Serve("/api/get",
               varlo::test::TReply(200, R"({"plainLyrics":"Only\nplain","syncedLyrics":null})",
                                   "application/json"));
  const QString track = Song();
  playback->load(track);
  ASSERT_TRUE(WaitUntil([&] { return window->isShowingOnlineLyrics(); }));
  EXPECT_FALSE(window->isLyricsTimed());
  EXPECT_TRUE(window->speedBar()->isEnabled());
  EXPECT_TRUE(window->credits()->caption().endsWith("\r\nOnly\r\nplain"));
  window->saveLyricsIntoFile();
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_FALSE(window->isShowingOnlineLyrics());
  EXPECT_EQ(window->lyrics(), u"\r\nOnly\nplain");
}

// A 404 reply leaves every lookup empty, so each load yields exactly one request to inspect. The
// requests add up on the server across cases, hence the running count.
TEST_F(OnlineLyricsView, AskedWithTheTracksOwnArtistThenTheAlbumArtist) {
  server.Serve("/api/get", varlo::test::TReply(404, R"({"message":"none"})", "application/json"));
  struct Case {
    const char* name;
    std::u16string lead, band;
    const char *asked, *notAsked;
  } cases[] = {
      {"the lead artist", u"SomeBand", u"VariousArtists", "artist_name=SomeBand&", "Various"},
      {"the album artist without a lead artist", u"", u"BandTwo", "artist_name=BandTwo&", "Some"},
  };
  std::size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playback->load(TaggedTrack(std::string(c.name) + ".mp3", [&c](tags::TID3v2& tag) {
      tag.Texts().SetTitle(u"Song");
      tags::TStringList lead;
      // An empty lead leaves the list empty, so the album's band is the artist asked for.
      if (!c.lead.empty()) lead.Add(c.lead);
      tag.Texts().SetLeadArtist(lead);
      tag.Texts().SetBand(c.band);
    }));
    ASSERT_TRUE(server.WaitForRequests(++requests, 15000));
    const std::string request = server.Requests().back();
    EXPECT_NE(request.find(c.asked), std::string::npos) << request;
    EXPECT_EQ(request.find(c.notAsked), std::string::npos) << request;
  }
}

// The settings file is written before the load, with the online lookup switched off in its
// section.
TEST_F(OnlineLyricsView, SwitchedOffInTheSettingsNothingIsAsked) {
  server.Serve("/api/get",
               varlo::test::TReply(200, R"({"plainLyrics":"Hello"})", "application/json"));
  varlo::test::WriteFileBytes(dir.File("VarloPlayer.ini"),
                              varlo::test::BytesOf("[frmMP3Player]\r\nOnlineLyrics=False\r\n"));
  playback->load(Song());
  // The wait is expected to time out. The processEvents call then lets any pending reply be
  // handled before the window is checked.
  EXPECT_FALSE(server.WaitForRequests(1, 1000));
  QApplication::processEvents();
  EXPECT_FALSE(window->isShowingOnlineLyrics());
}

}  // namespace
}  // namespace varlo::player::ui::test
