/*
 * Drives TPictureLoader and TPictureLoaderThread against the fake wiki. A loader sends one API
 * query per artist, then downloads the JPEG-named pictures the query lists and saves them as
 * 0.jpg, 1.jpg and so on in the cache folder. Each load starts on the test thread, and its end is
 * awaited by pumping Qt events, deferred deletes included, until no loader thread runs. The
 * fixture gives each test a fresh temp dir, a Data cache folder and the fake's hosts. Its TearDown
 * checks that StopAll ends every loader within 20 seconds.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "support/test_files.h"
#include "tags/text_codec.h"
#include "web/fake_wiki.h"
#include "web/picture_loader_thread.h"

namespace varlo::web {
namespace {

namespace fs = std::filesystem;
using test::MakeJpeg;
using test::TReply;

// Builds an image list for page 42 with the titles in order; {"File:A.jpg"} gives
// "images":[{"ns":6,"title":"File:A.jpg"}]. Titles are pasted in raw, so callers pass JSON-escaped
// text.
std::string ImagesReply(const std::vector<std::string>& titles) {
  std::string images;
  for (const auto& title : titles)
    images += (images.empty() ? "" : ",") + std::string(R"({"ns":6,"title":")") + title + "\"}";
  return R"({"batchcomplete":"","query":{"pages":{"42":{"pageid":42,"ns":0,"title":"T","images":[)" +
         images + "]}}}}";
}

TReply Jpeg(const std::string& bytes) { return TReply{200, bytes, "image/jpeg"}; }

// Serves the GUI thread's events until the condition holds or the time is up.
bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  // processEvents alone skips DeferredDelete events when no event loop is running, so they are
  // sent explicitly to let deleteLater take effect.
  const QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Checks once more after the loop, so a condition met just as time ran out still counts.
  return done();
}

bool AllLoadersGone() { return TPictureLoaderThread::Running() == 0; }

class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = dir_.File("Data");
    fs::create_directory(cache_);
    settings_.Hosts = wiki_.Hosts();
  }
  // Every test must leave no loader thread running within 20 seconds.
  void TearDown() override { EXPECT_TRUE(TPictureLoaderThread::StopAll(20000)); }

  // Runs one loader to its end; the count it reported, if any.
  std::optional<int> Load(const std::u16string& artist) {
    // An empty optional means the loader ended without calling back.
    std::optional<int> reported;
    loader_.Start(
        artist, cache_, [&](int count) { reported = count; }, settings_);
    // Waits for every loader thread to end, not just this one.
    EXPECT_TRUE(ServeUntil(AllLoadersGone));
    return reported;
  }

  // Reads the i-th saved picture; for example, 1 reads Data/1.jpg.
  std::string Cached(int i) const {
    const auto bytes = test::ReadFileBytes(cache_ + "/" + std::to_string(i) + ".jpg");
    return std::string(bytes.begin(), bytes.end());
  }

  // Sorted, so comparisons do not depend on directory order.
  std::vector<std::string> CacheEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cache_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> Requests() const { return wiki_.Requests(); }

  test::TempDir dir_;
  std::string cache_;
  test::TFakeWiki wiki_;
  TLoaderSettings settings_;
  TPictureLoader loader_;
};

// Distinct greys give three different pictures, so each cached file can be matched to its source.
const std::string kA = MakeJpeg(10), kC = MakeJpeg(30), kD = MakeJpeg(40);

TEST_F(PictureLoaderTest, SavesTheJpegPicturesInTheirOrder) {
  // B.svg is served but never requested. Only .jpg, .JPG and .jfif names are downloaded here, and
  // the file numbers stay consecutive.
  wiki_.ServeApi("en", ImagesReply({"File:A.jpg", "File:B.svg", "File:C.JPG", "File:D.jfif"}));
  wiki_.ServePicture(u"File:A.jpg", Jpeg(kA));
  wiki_.ServePicture(u"File:B.svg", TReply{200, "<svg/>", "image/svg+xml"});
  wiki_.ServePicture(u"File:C.JPG", Jpeg(kC));
  wiki_.ServePicture(u"File:D.jfif", Jpeg(kD));

  EXPECT_EQ(Load(u"Some Band"), 3);
  EXPECT_EQ(Cached(0), kA);
  EXPECT_EQ(Cached(1), kC);
  EXPECT_EQ(Cached(2), kD);
  EXPECT_EQ(CacheEntries(), (std::vector<std::string>{"0.jpg", "1.jpg", "2.jpg"}));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The space in the artist becomes '_' in titles=.
  EXPECT_EQ(requests[0], "/en/w/api.php?action=query&prop=images&format=json&titles=Some_Band");
  EXPECT_EQ(requests[1], wiki_.PicturePath(u"File:A.jpg"));
  EXPECT_EQ(requests[2], wiki_.PicturePath(u"File:C.JPG"));
  EXPECT_EQ(requests[3], wiki_.PicturePath(u"File:D.jfif"));
}

TEST_F(PictureLoaderTest, SkippedPictureGivesItsNumberToTheNext) {
  const std::string truncated = kC.substr(0, kC.size() / 2);
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  // Each case breaks C.JPG in a different way, while A and D stay good.
  const struct {
    const char* what;
    TReply c;
  } cases[] = {
      {"404", TReply{404, "<html>no</html>", "text/html"}},
      {"500", TReply{500, "", "text/plain"}},
      {"redirect", TReply{301, "", "text/html", wiki_.Base() + wiki_.PicturePath(u"File:A.jpg")}},
      {"html with 200", TReply{200, "<html><body>Error</body></html>", "text/html"}},
      {"png named jpg", TReply{200, png, "image/png"}},
      {"truncated", Jpeg(truncated)},
      {"too big", Jpeg(MakeJpeg(1, 2000, 2000) + std::string(200000, '\0'))},
  };
  settings_.Picture.MaxBytes = 150000;
  wiki_.ServeApi("en", ImagesReply({"File:A.jpg", "File:C.JPG", "File:D.jfif"}));
  wiki_.ServePicture(u"File:A.jpg", Jpeg(kA));
  wiki_.ServePicture(u"File:D.jfif", Jpeg(kD));
  // The cache is emptied before each case, so files left from the previous case cannot make it
  // pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(cache_);
    fs::create_directory(cache_);
    wiki_.ServePicture(u"File:C.JPG", c.c);
    // C's failure gives its number to D, so A is 0.jpg and D is 1.jpg.
    EXPECT_EQ(Load(u"Some Band"), 2);
    EXPECT_EQ(Cached(0), kA);
    EXPECT_EQ(Cached(1), kD);
    EXPECT_EQ(CacheEntries(), (std::vector<std::string>{"0.jpg", "1.jpg"}));
  }
}

TEST_F(PictureLoaderTest, HebrewArtistAsksTheHebrewEdition) {
  wiki_.ServeApi("he", ImagesReply({"\\u05e7\\u05d5\\u05d1\\u05e5:\\u05d0 \\u05d1.jpg"}));
  wiki_.ServePicture(u"File:\u05d0 \u05d1.jpg", Jpeg(kA));
  EXPECT_EQ(Load(u"\u05dc\u05d4\u05e7\u05d4 \u05d8\u05d5\u05d1\u05d4"), 1);
  EXPECT_EQ(Cached(0), kA);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0],
            "/he/w/api.php?action=query&prop=images&format=json&titles="
            "%D7%9C%D7%94%D7%A7%D7%94_%D7%98%D7%95%D7%91%D7%94");
  // The upload path comes from the MD5 of the underscored name: its first hex digit, then its
  // first two, then the escaped name.
  const std::string h = Md5Hex(u"\u05d0_\u05d1.jpg");
  EXPECT_EQ(requests[1], "/up/wikipedia/commons/" + h.substr(0, 1) + "/" + h.substr(0, 2) +
                             "/%D7%90_%D7%91.jpg");
}

TEST_F(PictureLoaderTest, NameWithSpacesIsFetchedUnderTheDigestOfUnderscores) {
  wiki_.ServeApi("en", ImagesReply({"File:Foo bar.jpg"}));
  // Serving the literal path rather than PicturePath checks the underscore rule and its digest
  // apart from CommonsPictureAddress.
  wiki_.Serve("/up/wikipedia/commons/c/c3/Foo_bar.jpg", Jpeg(kA));
  EXPECT_EQ(Load(u"Foo"), 1);
  EXPECT_EQ(Cached(0), kA);
}

TEST_F(PictureLoaderTest, NamesNeverBecomePaths) {
  // Titles with .. and / would climb out of the cache folder or nest inside it if they were used
  // as file names.
  wiki_.ServeApi("en", ImagesReply({"File:../../escape.jpg", "File:a/b.jpg", "File:..jpg"}));
  wiki_.ServePicture(u"File:../../escape.jpg", Jpeg(kA));
  wiki_.ServePicture(u"File:a/b.jpg", Jpeg(kC));
  wiki_.ServePicture(u"File:..jpg", Jpeg(kD));
  EXPECT_EQ(Load(u"Odd \"Band\" / AC\\DC"), 3);
  // All three are saved under their numbers alone.
  EXPECT_EQ(CacheEntries(), (std::vector<std::string>{"0.jpg", "1.jpg", "2.jpg"}));
  EXPECT_EQ(Cached(1), kC);
  // Nothing appeared above the cache folder.
  EXPECT_FALSE(fs::exists(dir_.File("escape.jpg")));
  // Quotes, slash and backslash in the artist are percent-escaped, and spaces become '_'.
  EXPECT_EQ(Requests()[0],
            "/en/w/api.php?action=query&prop=images&format=json&titles="
            "Odd_%22Band%22_%2F_AC%5CDC");
}

TEST_F(PictureLoaderTest, FailedQueryReportsNothing) {
  // A 500, a redirect to port 1, and a body one byte past the query cap each make the query fail.
  const TReply replies[] = {
      TReply{500, "", "text/plain"},
      TReply{301, "", "text/html", "http://127.0.0.1:1/"},
      TReply{200, std::string(settings_.Query.MaxBytes + 1, ' '), "application/json"},
  };
  for (const auto& reply : replies) {
    // Serve replaces the previous reply at the same path, so each iteration tests one failure.
    wiki_.Serve("/en/w/api.php", reply);
    // The callback is never called when the query fails, unlike an empty list, which reports 0.
    EXPECT_EQ(Load(u"Some Band"), std::nullopt);
  }
  EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(PictureLoaderTest, ReplyWithoutImagesReportsNone) {
  // Text holding a File: name but no JSON, an empty body, an empty image list, and a page map with
  // no pages each give 0.
  for (const std::string& body : {std::string("not json File:A.jpg\""), std::string(),
                                  ImagesReply({}), std::string(R"({"query":{"pages":{}}})")}) {
    wiki_.ServeApi("en", body);
    EXPECT_EQ(Load(u""), 0);
  }
  // Even an empty artist is asked for, with titles= left empty.
  EXPECT_EQ(Requests()[0], "/en/w/api.php?action=query&prop=images&format=json&titles=");
  EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(PictureLoaderTest, MissingCacheFolderSkipsEveryPicture) {
  // With the cache folder gone, every download is skipped, and the folder is not created again.
  fs::remove_all(cache_);
  wiki_.ServeApi("en", ImagesReply({"File:A.jpg"}));
  wiki_.ServePicture(u"File:A.jpg", Jpeg(kA));
  EXPECT_EQ(Load(u"Some Band"), 0);
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(PictureLoaderTest, StopEndsAHangingLoaderAtOnceAndItNeverReports) {
  TReply hang;
  hang.Hang = true;
  wiki_.ServeApi("en", ImagesReply({"File:A.jpg", "File:C.jpg"}));
  wiki_.ServePicture(u"File:A.jpg", Jpeg(kA));
  wiki_.ServePicture(u"File:C.jpg", hang);
  bool reported = false;
  loader_.Start(
      u"Some Band", cache_, [&](int) { reported = true; }, settings_);
  // Three requests means the query, A's picture and the hanging C. So Stop lands during a live
  // download, after one picture was fetched.
  ASSERT_TRUE(wiki_.WaitForRequests(3, 20000));
  const auto started = std::chrono::steady_clock::now();
  loader_.Stop();
  // Stop returns within 2 seconds and detaches the loader at once, even though its thread is still
  // ending.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(loader_.Current(), nullptr);
  // The server hangs for two minutes; cancelling must not wait for that.
  EXPECT_TRUE(ServeUntil(AllLoadersGone, 30000));
  EXPECT_FALSE(reported);
  // Even A, whose download finished before Stop, leaves no file behind.
  EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(PictureLoaderTest, NewTrackLoaderAloneReportsAndOwnsTheFiles) {
  TReply hang;
  hang.Hang = true;
  wiki_.ServeApi("en", ImagesReply({"File:Old1.jpg", "File:Old2.jpg"}));
  wiki_.ServePicture(u"File:Old1.jpg", Jpeg(MakeJpeg(200)));
  wiki_.ServePicture(u"File:Old2.jpg", hang);
  wiki_.ServeApi("he", ImagesReply({"File:New.jpg"}));
  wiki_.ServePicture(u"File:New.jpg", Jpeg(kD));

  std::vector<std::string> reports;
  loader_.Start(
      u"Old Band", cache_, [&](int n) { reports.push_back("old " + std::to_string(n)); },
      settings_);
  ASSERT_TRUE(wiki_.WaitForRequests(3, 20000));  // the old one holds a saved picture
  // Starting again replaces the old loader, which is hanging on Old2.
  loader_.Start(
      u"\u05d7\u05d3\u05e9\u05d4", cache_,
      [&](int n) { reports.push_back("new " + std::to_string(n)); }, settings_);
  ASSERT_TRUE(ServeUntil(AllLoadersGone, 30000));
  // Only the new loader reports, and its picture alone is 0.jpg; the old loader's saved picture is
  // not left.
  EXPECT_EQ(reports, std::vector<std::string>{"new 1"});
  EXPECT_EQ(CacheEntries(), std::vector<std::string>{"0.jpg"});
  EXPECT_EQ(Cached(0), kD);
}

TEST_F(PictureLoaderTest, StopAllEndsEveryLoaderWithoutReports) {
  TReply hang;
  hang.Hang = true;
  wiki_.Serve("/en/w/api.php", hang);
  int reports = 0;
  // Create starts loaders that loader_ does not own, and all three hang in their query.
  for (int i = 0; i < 3; ++i)
    TPictureLoaderThread::Create(
        u"Band", cache_, [&](int) { ++reports; }, settings_);
  ASSERT_TRUE(wiki_.WaitForRequests(3, 20000));
  // Running() counts every loader thread, owned or not.
  EXPECT_EQ(TPictureLoaderThread::Running(), 3);
  EXPECT_TRUE(TPictureLoaderThread::StopAll(30000));
  EXPECT_EQ(reports, 0);
}

// A band page may list thousands of pictures; only the first few JPEG names
// are fetched.
TEST_F(PictureLoaderTest, LongPictureListFetchesOnlyTheFirstJpegNames) {
  std::vector<std::string> titles;
  // Even indices are .jpg and odd ones .svg, so the JPEG names are P0, P2, P4 and so on; the 20th
  // is P38 and the 21st is P40.
  for (int i = 0; i < 20000; ++i)
    titles.push_back("File:P" + std::to_string(i) + (i % 2 ? ".svg" : ".jpg"));
  wiki_.ServeApi("en", ImagesReply(titles));
  wiki_.ServePicture(u"File:P0.jpg", Jpeg(kA));
  wiki_.ServePicture(u"File:P38.jpg", Jpeg(kC));
  wiki_.ServePicture(u"File:P40.jpg", Jpeg(kD));  // the 21st JPEG name
  // Among the first 20 JPEG names only P0 and P38 are served. The other 18 get a 404 and are
  // skipped, so two pictures are saved.
  EXPECT_EQ(Load(u"Big Band"), 2);
  const auto requests = Requests();
  // One query plus 20 downloads; P40 is never asked for.
  ASSERT_EQ(requests.size(), 1u + 20u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(requests[1 + i],
              wiki_.PicturePath(tags::FromUtf8("File:P" + std::to_string(2 * i) + ".jpg")));
  // P38, the second success, takes number 1.
  EXPECT_EQ(Cached(1), kC);
}

// However soon the window goes, the loaders it started end and are freed with
// it: one hanging in its query, one replaced before it, and one that got its
// answer and waits for its hand-over.
TEST_F(PictureLoaderTest, LoadersAreFreedWithTheirOwner) {
  TReply hang;
  hang.Hang = true;
  wiki_.ServeApi("en", ImagesReply({}));
  wiki_.Serve("/he/w/api.php", hang);
  bool reported = false;
  const auto report = [&](int) { reported = true; };
  // On the first pass the second loader also hangs in a /he query. On the second pass it queries
  // /en, gets an empty list and waits for its hand-over.
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered);
    const std::size_t before = Requests().size();
    {
      TPictureLoader owner;
      owner.Start(u"\u05d0\u05d1", cache_, report, settings_);
      // Waiting for each request ensures the first loader is inside its query before it is
      // replaced.
      ASSERT_TRUE(wiki_.WaitForRequests(before + 1, 20000));
      owner.Start(answered ? u"Band" : u"\u05d2\u05d3", cache_, report, settings_);
      ASSERT_TRUE(wiki_.WaitForRequests(before + 2, 20000));
      // The replaced loader still runs, so two threads are alive while the owner exists.
      EXPECT_EQ(TPictureLoaderThread::Running(), 2);
    }
    // Destroying the owner ends both threads without any events being pumped.
    EXPECT_EQ(TPictureLoaderThread::Running(), 0);
  }
  // Neither loader reported, not even the one that got its answer.
  EXPECT_FALSE(reported);
  EXPECT_TRUE(CacheEntries().empty());
}

}  // namespace
}  // namespace varlo::web
