// Band pictures: a loaded track starts the loader for its band, and the tick
// after the loader's report hands the cache pictures to the slideshow.
#include <QDeadlineTimer>
#include <QDir>
#include <cstdlib>

#include "../../web/fake_wiki.h"
#include "player/ui/slideshow.h"
#include "tags/tag_facade.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Builds a MediaWiki query reply whose one page lists the titles as images in namespace 6,
// comma-separated. For example, {"A"} gives "images":[{"ns":6,"title":"A"}].
std::string ImagesReply(const std::vector<std::string>& titles) {
  std::string images;
  for (const auto& title : titles)
    images += (images.empty() ? "" : ",") + std::string(R"({"ns":6,"title":")") + title + "\"}";
  return R"({"query":{"pages":{"7":{"pageid":7,"ns":0,"title":"T","images":[)" + images + "]}}}}";
}

// Runs the event loop in slices of up to 50 ms until done() holds or the time runs out, then
// returns done() checked once more.
bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

class PictureLoaderView : public WindowTest {
 protected:
  // All three wiki hosts point at the fake before the base SetUp runs. TearDown sends them back to
  // the closed local port.
  void SetUp() override {
    const auto hosts = wiki.Hosts();
    setenv("VARLO_WIKI_EN_API", hosts.EnglishApi.c_str(), 1);
    setenv("VARLO_WIKI_HE_API", hosts.HebrewApi.c_str(), 1);
    setenv("VARLO_WIKI_UPLOAD", hosts.Upload.c_str(), 1);
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    for (const char* v : {"VARLO_WIKI_HE_API", "VARLO_WIKI_EN_API", "VARLO_WIKI_UPLOAD"})
      setenv(v, "http://127.0.0.1:9", 1);
  }
  // A track whose band text is the given one.
  QString BandTrack(const std::string& name, const std::u16string& band) {
    // Opens the tag on the fresh track, sets only the band text and commits it to the file.
    const QString path = Track(name);
    tags::TID3v2 tag;
    tag.SetFileName(QFile::encodeName(path).toStdString());
    tag.Open();
    tag.Texts().SetBand(band);
    tag.Commit();
    return path;
  }
  varlo::test::TFakeWiki wiki;
};

TEST_F(PictureLoaderView, PicturesReachTheSlideshowAtTheNextTick) {
  // Three titles are listed and two JPEG pictures are served. The expected result is two cached
  // files, 0.jpg and 1.jpg, and no 2.jpg.
  wiki.ServeApi("en", ImagesReply({"File:One.jpg", "File:Logo.svg", "File:Two.jpg"}));
  wiki.ServePicture(u"File:One.jpg", {200, varlo::test::MakeJpeg(60), "image/jpeg"});
  wiki.ServePicture(u"File:Two.jpg", {200, varlo::test::MakeJpeg(90), "image/jpeg"});
  playback->load(BandTrack("band.mp3", u"Some Band"));
  // The tick is called by hand below; the running one would race it.
  window->tickTimer()->setEnabled(false);
  ASSERT_TRUE(ServeUntil([&] { return window->isDownLoadingImages(); }))
      << "the loader reports its pictures";
  // Once the loader has reported, endIndex is 2. The tick hands both pictures to the slideshow and
  // resets endIndex to -1.
  EXPECT_EQ(window->endIndex(), 2);
  const int before = window->slideshow()->count();
  window->onTick();
  EXPECT_EQ(window->endIndex(), -1);
  EXPECT_EQ(window->slideshow()->count(), before + 2);
  const QDir cache(window->pictureCacheFolder());
  EXPECT_TRUE(cache.exists(QStringLiteral("0.jpg")));
  EXPECT_TRUE(cache.exists(QStringLiteral("1.jpg")));
  EXPECT_FALSE(cache.exists(QStringLiteral("2.jpg")));
}

TEST_F(PictureLoaderView, NoLoaderWhenTheOptionIsOff) {
  wiki.ServeApi("en", ImagesReply({"File:One.jpg"}));
  TPropertyCatalogue& catalogue = window->catalogue();
  // The option row may be absent from the catalogue, so it is added before being unchecked.
  // ReadOptions then turns the row into the flag handed to the window.
  int row = catalogue.Table().FindByName(u"DisplayWikiImages");
  if (row < 0) {
    catalogue.EnsureFrameRow(u"DisplayWikiImages", 0, 205);
    row = catalogue.Table().FindByName(u"DisplayWikiImages");
  }
  catalogue.SetChecked(row, false);
  catalogue.ReadOptions();
  window->setIsDisplayWikiImages(catalogue.IsDisplayWikiImages());
  ASSERT_FALSE(window->isDisplayWikiImages());
  playback->load(BandTrack("a.mp3", u"Some Band"));
  // Expected to time out: the fake sees no request within 1.5 s.
  EXPECT_FALSE(wiki.WaitForRequests(1, 1500)) << "no query while the option is off";
  EXPECT_FALSE(window->isDownLoadingImages());
  EXPECT_FALSE(QDir(window->pictureCacheFolder()).exists()) << "no cache folder either";
}

}  // namespace
}  // namespace varlo::player::ui::test
