// The online lyrics source against a fake service on 127.0.0.1.
#include "web/online_lyrics.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/test_files.h"
#include "web/fake_wiki.h"

namespace varlo::web {
namespace {

using test::TempDir;
using test::TFakeWiki;
using test::TReply;

// The artist holds a non-ASCII letter, and the title holds spaces and an ampersand, so their
// escaping shows in the request. 201 is the duration that gets sent.
const TLyricsQuery kQuery{u"Band \u05D0", u"Song & Co", u"Album", 201};

// A JSON reply, with status 200 unless another is given.
TReply Json(const std::string& body, int status = 200) {
  return TReply{status, body, "application/json"};
}

class OnlineLyricsTest : public ::testing::Test {
 protected:
  // Points the source at the fixture's server and at a cache folder inside the temp dir.
  TOnlineLyricsSettings Settings() const {
    TOnlineLyricsSettings s;
    s.Api = service_.Base();
    s.CacheFolder = dir_.File("cache/Lyrics");
    return s;
  }
  TFakeWiki service_;
  TempDir dir_;
};

TEST_F(OnlineLyricsTest, AsksOnceWithTheTrackAndCachesWhatItGets) {
  struct Case {
    const char* name;
    TReply reply;
    TOnlineLyricsStatus status;
    bool synced;
    std::u16string text;
  } cases[] = {
      {"found synced",
       Json(R"({"id":1,"plainLyrics":"la\nli","syncedLyrics":"[00:01.00]la\n[00:02.00]li"})"),
       olsFound, true, u"[00:01.00]la\n[00:02.00]li"},
      {"found plain only", Json(R"({"plainLyrics":"la\n\u05D0","syncedLyrics":null})"), olsFound,
       false, u"la\n\u05D0"},
      {"an instrumental", Json(R"({"instrumental":true,"plainLyrics":null,"syncedLyrics":null})"),
       olsNotFound, false, u""},
      {"404", Json(R"({"code":404,"name":"TrackNotFound"})", 404), olsNotFound, false, u""},
  };
  for (const auto& c : cases) {
    // Each case gets its own server and cache folder, so request counts and cached results do not
    // carry over between cases.
    TFakeWiki service;
    service.Serve("/api/get", c.reply);
    TempDir dir;
    TOnlineLyricsSettings settings;
    settings.Api = service.Base();
    settings.CacheFolder = dir.File("VarloPlayer/Lyrics");
    const TOnlineLyrics first = FetchOnlineLyrics(kQuery, settings);
    // An instrumental reply and a 404 both count as not found, with empty text.
    EXPECT_EQ(first.Status, c.status) << c.name;
    EXPECT_EQ(first.Synced, c.synced) << c.name;
    EXPECT_EQ(first.Text, c.text) << c.name;
    EXPECT_FALSE(first.FromCache) << c.name;
    ASSERT_EQ(service.Requests().size(), 1u) << c.name;
    // Spaces become '+', '&' becomes %26, and the letter's UTF-8 bytes are percent-escaped. The
    // album and duration are sent too.
    EXPECT_EQ(service.Requests()[0],
              "/api/get?artist_name=Band+%D7%90&track_name=Song+%26+Co&album_name=Album"
              "&duration=201")
        << c.name;
    EXPECT_EQ(service.UserAgents()[0], UserAgent());
    // The next play of the track asks nobody.
    const TOnlineLyrics again = FetchOnlineLyrics(kQuery, settings);
    // The second result repeats the first, not-found outcomes included, so those are cached as
    // well.
    EXPECT_TRUE(again.FromCache) << c.name;
    EXPECT_EQ(again.Status, c.status) << c.name;
    EXPECT_EQ(again.Text, c.text) << c.name;
    EXPECT_EQ(service.Requests().size(), 1u) << c.name;
  }
}

TEST_F(OnlineLyricsTest, FailuresSayWhyAndAreNotCached) {
  struct Case {
    const char* name;
    TReply reply;
  } cases[] = {
      {"slow reply past the timeout",
       [] {
         TReply r = Json("{}");
         // Hang makes the server hold the request, so only the 500 ms timeout below can end it.
         r.Hang = true;
         return r;
       }()},
      {"oversized reply", Json(R"({"plainLyrics":")" + std::string(5000, 'a') + R"("})")},
      {"malformed JSON", Json(R"({"plainLyrics": "la)")},
      {"not an object", Json(R"(["la"])")},
      {"server error", Json("{}", 500)},
  };
  for (const auto& c : cases) {
    TFakeWiki service;
    service.Serve("/api/get", c.reply);
    TOnlineLyricsSettings settings = Settings();
    settings.Api = service.Base();
    // 500 ms and 1000 bytes make the hang and the 5000-byte body fail quickly.
    settings.Limits.TimeoutMs = 500;
    settings.Limits.MaxBytes = 1000;
    const auto start = std::chrono::steady_clock::now();
    const TOnlineLyrics got = FetchOnlineLyrics(kQuery, settings);
    // This is far below the server's 120-second hold, so the timeout, not the server, ended the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    EXPECT_EQ(got.Status, olsFailed) << c.name;
    EXPECT_FALSE(got.Message.empty()) << c.name;
    EXPECT_EQ(got.Text, u"") << c.name;
    // A failure must leave the cache folder empty, so a later play asks again.
    EXPECT_TRUE(test::FolderEntries(settings.CacheFolder).empty()) << c.name;
  }
}

TEST_F(OnlineLyricsTest, NeverTouchesTheTrackAndAsksNothingWithoutATitle) {
  const std::string track = dir_.File("song.mp3");
  // The track holds known bytes, so any write to it would show at the end.
  test::WriteFileBytes(track, test::BytesOf("ID3 not really"));
  service_.Serve("/api/get", Json(R"({"plainLyrics":"la"})"));
  // An empty title or an empty artist sends no request at all.
  EXPECT_EQ(FetchOnlineLyrics({u"Band", u"", u"", 0}, Settings()).Status, olsNotAsked);
  EXPECT_EQ(FetchOnlineLyrics({u"", u"Song", u"", 0}, Settings()).Status, olsNotAsked);
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_EQ(FetchOnlineLyrics({u"Band", u"Song", u"", 0}, Settings()).Status, olsFound);
  // An empty album and a zero duration are left out of the query.
  EXPECT_EQ(service_.Requests().back(), "/api/get?artist_name=Band&track_name=Song");
  EXPECT_EQ(test::ReadFileBytes(track), test::BytesOf("ID3 not really"));
  // Only the cache folder and the track are in the temp dir, so nothing else was written beside
  // the track.
  EXPECT_EQ(test::FolderEntries(dir_.Path()), (std::set<std::string>{"cache", "song.mp3"}));
}

TEST_F(OnlineLyricsTest, TheLoaderHandsTheResultToTheWindowThread) {
  service_.Serve("/api/get", Json(R"({"syncedLyrics":"[00:01.00]la"})"));
  QObject window;
  TOnlineLyrics got;
  int calls = 0;
  {
    TOnlineLyricsLoader loader;
    // The result reaches the window through Qt events. The loop below pumps events until the
    // callback has run or 30 seconds have passed.
    loader.Start(kQuery, Settings(), &window, [&](const TOnlineLyrics& r) {
      got = r;
      ++calls;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(got.Synced);
  EXPECT_EQ(got.Text, u"[00:01.00]la");

  // A stopped loader never reports, even when its answer was on its way.
  TOnlineLyricsLoader loader;
  loader.Start({u"Other", u"Song", u"", 0}, Settings(), &window,
               [&](const TOnlineLyrics&) { ++calls; });
  // Stopping after the second query has arrived, then pumping events once, shows that a result
  // delivered late is dropped.
  ASSERT_TRUE(service_.WaitForRequests(2, 30000));
  loader.Stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
}

TEST(OnlineLyricsAddresses, TheServiceCanBeChanged) {
  ::unsetenv(kLyricsApiVariable);
  // With the variable unset and an empty setting, the public service is used. A trailing slash is
  // trimmed.
  EXPECT_EQ(LyricsApiFrom(""), "https://lrclib.net");
  EXPECT_EQ(LyricsApiFrom("https://lyrics.example/"), "https://lyrics.example");
  ::setenv(kLyricsApiVariable, "http://127.0.0.1:9", 1);
  // A non-empty variable overrides the given address.
  EXPECT_EQ(LyricsApiFrom("https://lyrics.example"), "http://127.0.0.1:9");
  ::setenv(kLyricsApiVariable, "", 1);
  // An empty variable counts as unset.
  EXPECT_EQ(LyricsApiFrom("https://lyrics.example"), "https://lyrics.example");
  ::unsetenv(kLyricsApiVariable);
  // The lyrics cache is a Lyrics folder beside the given Data folder, with or without a trailing
  // slash.
  EXPECT_EQ(LyricsCacheFolder("/home/u/.cache/VarloPlayer/Data"),
            "/home/u/.cache/VarloPlayer/Lyrics");
  EXPECT_EQ(LyricsCacheFolder("/opt/varlo/Data/"), "/opt/varlo/Lyrics");
}

}  // namespace
}  // namespace varlo::web
