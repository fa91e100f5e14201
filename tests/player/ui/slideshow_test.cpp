// The slideshow: filled from the track's folder, then from the picture cache
// as the loader reports; rotation, fades and reading pictures only when shown.
#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Writes a 40x30 solid image in the given format and returns the path so a caller can keep it. A
// failed save records a test failure but does not stop the test.
QString Picture(const QString& path, const char* format, QColor colour = Qt::red) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(colour);
  EXPECT_TRUE(image.save(path, format)) << path.toStdString();
  return path;
}

// Fixture for the slideshow tests. Show dereferences the window's slideshow, and InDir turns a
// name into a path inside the test folder.
class SlideshowView : public WindowTest {
 protected:
  ui::Slideshow& Show() { return *window->slideshow(); }
  QString InDir(const char* name) { return QString::fromStdString(dir.File(name)); }
  // Gives the listed pictures relative to the test folder, so entries in subfolders ("two/y.png")
  // and cache entries ("Data/0.jpg") compare as short strings.
  QStringList Names() {
    QStringList out;
    for (const QString& p : Show().locations())
      out << QDir(QString::fromStdString(dir.Path())).relativeFilePath(p);
    return out;
  }
};

TEST_F(SlideshowView, HoldsTheFoldersJpgPngAndBmpFilesOnly) {
  Picture(InDir("a.JPG"), "JPG");
  Picture(InDir("b.png"), "PNG");
  // c.gif holds PNG data yet is expected to be left out, and d.jpeg is left out as well, so the
  // listing goes by the name's extension and not by the content.
  Picture(InDir("c.gif"), "PNG");
  Picture(InDir("d.jpeg"), "JPG");
  // Kept like a.JPG, so the extension comparison ignores letter case.
  Picture(InDir("f.Bmp"), "BMP");
  // A directory whose name ends in .jpg must be skipped even though its extension matches.
  ASSERT_TRUE(QDir().mkpath(InDir("e.jpg")));
  // With wiki images off, no cache pictures are added, so only the folder's files are counted.
  window->setIsDisplayWikiImages(false);
  playback->load(Track("s.mp3"));
  EXPECT_EQ(Names(), QStringList({"a.JPG", "b.png", "f.Bmp"}));
  EXPECT_TRUE(Show().rotation());
  EXPECT_EQ(Show().rotationInterval(), 10000);
  EXPECT_EQ(Show().fadeFactor(), 10);
  EXPECT_FALSE(Show().thumbnails());
  EXPECT_TRUE(Show().isVisible());
  // Nothing is read until a picture is shown.
  EXPECT_EQ(Show().decodeCount(), 0);
}

// An ID3v2.3 tag holding one picture of the given type, before some bytes.
varlo::test::Bytes WithPicture(const QByteArray& picture, char type) {
  // The APIC body is an encoding byte 0, then "image/png" with its terminating zero (1 + 9 + 1 =
  // 11 chars), then the picture type, then an empty description (one zero byte), then the data.
  const std::string body =
      std::string("\0image/png\0", 11) + type + std::string(1, '\0') + picture.toStdString();
  std::string frame = "APIC";
  const auto n = static_cast<std::uint32_t>(body.size());
  // The frame size is four plain big-endian bytes.
  for (int shift : {24, 16, 8, 0}) frame += static_cast<char>((n >> shift) & 0xFF);
  // Two zero flag bytes come between the frame header and its body.
  frame += std::string(2, '\0') + body;
  std::string tag = "ID3\x03";
  // Revision 0 and no tag flags.
  tag += std::string(2, '\0');
  const auto size = static_cast<std::uint32_t>(frame.size());
  // The tag size takes seven bits per byte. For example, a 300-byte frame gives 300 = 2*128 + 44,
  // which is written as 0, 0, 2, 44.
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
  // Bytes after the tag stand in the place of audio data.
  return varlo::test::BytesOf(tag + frame + "audio");
}

TEST_F(SlideshowView, TheTracksOwnFrontCoverComesFirstReadOnlyWhenShown) {
  QImage blue(40, 40, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(blue.save(&buffer, "PNG"));
  Picture(InDir("folder.png"), "PNG");
  window->setIsDisplayWikiImages(false);
  struct Case {
    const char* name;
    char type;
    QStringList expected;
  };
  // Type 3 is the front cover, so the track itself is listed first. Type 4 is a back cover, and
  // then only the folder's picture is listed.
  const Case cases[] = {{"covered.mp3", '\x03', {"covered.mp3", "folder.png"}},
                        {"back-cover-only.mp3", '\x04', {"folder.png"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString track = Track(c.name);
    // Overwrites the file Track created with a tag carrying the blue PNG.
    varlo::test::WriteFileBytes(track.toStdString(), WithPicture(png, c.type));
    playback->load(track);
    ASSERT_EQ(Names(), c.expected);
  }
  // The loop ended on back-cover-only.mp3, so covered.mp3 is loaded again to make its own cover
  // item 0.
  playback->load(InDir("covered.mp3"));
  ASSERT_EQ(Show().itemIndex(), 0);
  EXPECT_EQ(Show().decodeCount(), 0);
  // Grabbing paints the current item, which is the first time it is read. The blue centre shows
  // that the embedded picture is the one drawn, not the red folder.png.
  const QImage shown = Show().grab().toImage();
  EXPECT_EQ(Show().decodeCount(), 1);
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
}

TEST_F(SlideshowView, TheRotationReadsEachPictureOnce) {
  Picture(InDir("a.png"), "PNG");
  Picture(InDir("b.jpg"), "JPG");
  window->setIsDisplayWikiImages(false);
  playback->load(Track("rotating.mp3"));
  ASSERT_EQ(Show().count(), 2);
  // Six turns over two pictures shows each of them three times, yet only two reads are expected,
  // so a picture is read on its first showing and not again.
  for (int turn = 0; turn < 6; ++turn) {
    Show().next();
    // Ends the fade so that grab paints the settled picture.
    Show().finishTransition();
    Show().grab();
  }
  EXPECT_EQ(Show().decodeCount(), 2);
}

TEST_F(SlideshowView, EachTrackReplacesThePreviousPictures) {
  ASSERT_TRUE(QDir().mkpath(InDir("one")));
  ASSERT_TRUE(QDir().mkpath(InDir("two")));
  Picture(InDir("one/x.jpg"), "JPG");
  Picture(InDir("two/y.png"), "PNG");
  window->setIsDisplayWikiImages(false);
  playback->load(Track("one/s.mp3"));
  playback->load(Track("two/t.mp3"));
  EXPECT_EQ(Names(), QStringList({"two/y.png"}));
}

// A folder's listing is kept between tracks of that folder while the folder is
// unchanged; a picture added to it shows at the next track.
TEST_F(SlideshowView, TracksOfOneFolderSeeAPictureAddedBetweenThem) {
  ASSERT_TRUE(QDir().mkpath(InDir("album")));
  Picture(InDir("album/a.png"), "PNG");
  const QString first = Track("album/1.mp3"), second = Track("album/2.mp3");
  // Long unchanged, as a music folder is: its listing may be kept.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("album").c_str(), old, 0), 0);
  window->setIsDisplayWikiImages(false);
  playback->load(first);
  // The second track of the same folder may use the listing kept from the first.
  playback->load(second);
  EXPECT_EQ(Names(), QStringList({"album/a.png"}));
  // Adding a file updates the folder's modification time, which is what lets the next load see
  // b.jpg.
  Picture(InDir("album/b.jpg"), "JPG");
  playback->load(first);
  EXPECT_EQ(Names(), QStringList({"album/a.png", "album/b.jpg"}));
}

TEST_F(SlideshowView, LoaderStartsWithArtistAndCacheWhenWikiImagesAreOn) {
  struct Case {
    bool wiki;
    bool started;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wiki);
    // Each case starts with the loader stopped and no cache folder, so a folder left by the first
    // case cannot pass the second.
    window->PictureLoader.Stop();
    QDir(window->pictureCacheFolder()).removeRecursively();
    window->setIsDisplayWikiImages(c.wiki);
    window->setIsDownLoadingImages(true);
    // A value that is not -1 shows whether fillSlideshow resets it: it becomes -1 when the loader
    // starts and stays 7 otherwise.
    window->setEndIndex(7);
    window->fillSlideshow();
    EXPECT_EQ(window->PictureLoader.Current() != nullptr, c.started);
    EXPECT_EQ(QDir(window->pictureCacheFolder()).exists(), c.started);
    EXPECT_EQ(window->pictureCacheFolder(), InDir("Data"));
    EXPECT_EQ(window->endIndex(), c.started ? -1 : 7);
    EXPECT_EQ(window->isDownLoadingImages(), !c.started);
  }
}

TEST_F(SlideshowView, TickAddsTheReportedCachePicturesInNumberOrderOnce) {
  Picture(InDir("a.jpg"), "JPG");
  window->setIsDisplayWikiImages(true);
  playback->load(Track("s.mp3"));
  struct Case {
    int reported;
    QStringList added;
  } cases[] = {{0, {}}, {3, {"Data/0.jpg", "Data/1.jpg", "Data/2.jpg"}}};
  for (const Case& c : cases) {
    // Each case refills, which the assertion below relies on to begin from the folder picture
    // alone.
    window->fillSlideshow();
    window->onTick();  // nothing reported yet
    ASSERT_EQ(Names(), QStringList({"a.jpg"}));
    window->setEndIndex(c.reported);
    window->setIsDownLoadingImages(true);
    window->onTick();
    EXPECT_EQ(Names(), QStringList({"a.jpg"}) + c.added);
    // A second tick with no new report must not add the same pictures again.
    window->onTick();
    EXPECT_EQ(Names(), QStringList({"a.jpg"}) + c.added);
  }
}

TEST_F(SlideshowView, StopPauseAndCloseStopTheRotationOnItsPicture) {
  Picture(InDir("a.jpg"), "JPG");
  Picture(InDir("b.jpg"), "JPG");
  // Reloads for each button so that the rotation is on again before the next button is tried.
  for (TransportButton button : {btStop, btPause}) {
    playback->load(Track("s.mp3"));
    ASSERT_TRUE(Show().rotation());
    Show().next();
    const int shown = Show().itemIndex();
    // The picture shown before the click must stay shown afterwards.
    window->onTransportClicked(button);
    EXPECT_FALSE(Show().rotation());
    EXPECT_EQ(Show().itemIndex(), shown);
  }
  playback->load(Track("s.mp3"));
  window->close();
  EXPECT_FALSE(Show().rotation());
}

TEST_F(SlideshowView, AdvancesWithAFadeAndPassesOverUnreadablePictures) {
  const QString red = Picture(InDir("a.jpg"), "JPG", Qt::red);
  // A file with a picture extension but bytes that no decoder accepts.
  varlo::test::WriteFileBytes(dir.File("b.jpg"), varlo::test::BytesOf("not a picture"));
  const QString blue = Picture(InDir("c.png"), "PNG", Qt::blue);
  playback->load(Track("s.mp3"));
  ASSERT_EQ(Show().count(), 3);
  EXPECT_EQ(Show().itemIndex(), 0);
  // From item 0, next passes over the unreadable item 1 and lands on 2.
  Show().next();
  EXPECT_EQ(Show().itemIndex(), 2);
  EXPECT_FALSE(Show().readable(1));
  EXPECT_TRUE(Show().inTransition());
  Show().finishTransition();
  const QImage shot = Show().grab().toImage();
  // Stretched to the whole square, inside the border.
  for (QPoint p : {QPoint(3, 3), QPoint(shot.width() - 4, shot.height() - 4)}) {
    const QColor c = shot.pixelColor(p);
    EXPECT_LT(c.red(), 60);
    EXPECT_GT(c.blue(), 190);
  }
  EXPECT_EQ(Show().decodeCount(), 1);
  Show().next();
  // From the last item, next wraps to 0 and passes over b.jpg again.
  EXPECT_EQ(Show().itemIndex(), 0);
}

TEST_F(SlideshowView, AFolderThatCannotBeListedAddsNoPictures) {
  window->setIsDisplayWikiImages(false);
  ASSERT_TRUE(QDir().mkpath(InDir("gone")));
  playback->load(Track("gone/s.mp3"));
  Picture(InDir("gone/a.jpg"), "JPG");
  // Removing the folder after the track loaded means that the refill below cannot list it.
  ASSERT_TRUE(QDir(InDir("gone")).removeRecursively());
  window->fillSlideshow();
  EXPECT_EQ(Show().count(), 0);
  EXPECT_TRUE(Show().rotation());
  // With no items, next leaves the index at -1 and grab must still return.
  Show().next();  // nothing to show, nothing happens
  EXPECT_EQ(Show().itemIndex(), -1);
  Show().grab();
}

TEST_F(SlideshowView, AFileThatIsNotAPlainFileIsNeverRead) {
  // A named pipe with a picture extension. It is listed, but opening a pipe for reading would wait
  // for a writer.
  ASSERT_EQ(varlo::test::RunCommand("mkfifo " + varlo::test::ShellQuote(dir.File("p.jpg"))), 0);
  playback->load(Track("s.mp3"));
  ASSERT_EQ(Show().count(), 1);
  Show().grab();  // would block on the pipe if it were opened
  EXPECT_FALSE(Show().readable(0));
}

}  // namespace
}  // namespace varlo::player::ui::test
