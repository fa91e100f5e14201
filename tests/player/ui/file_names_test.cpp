// Songs whose names are not UTF-8 (a Windows-1255 name from an old FAT drive)
// reach the file system as the bytes they are, and show U+FFFD only on screen.
#include "player/file_names.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// "shir" (a song) in Windows-1255, then the byte 0xFF.
const std::string kForeignName = "\xF9\xE9\xF8 \xFF.mp3";
const QString kShownName = QStringLiteral(u"\uFFFD\uFFFD\uFFFD \uFFFD.mp3");

bool holdsSurrogate(const QString& text) {
  for (const QChar c : text)
    if (c.isSurrogate()) return true;
  return false;
}

class FileNames : public WindowTest {
 protected:
  // The track on disk under its raw name, with a title in its tag; the name
  // as the window carries it.
  QString ForeignTrack() {
    bytes = dir.File(kForeignName);
    varlo::test::WriteFileBytes(bytes, varlo::test::BytesOf("not a tag, not audio"));
    device->AddTrack(bytes, 180000);
    tags::TID3v2 tag;
    tag.SetFileName(bytes);
    tag.SetActive(true);
    tag.Texts().SetTitle(u"Foreign title");
    tag.Commit();
    return FileNameText(bytes);
  }

  void ExpectPlayedWithItsTag() {
    EXPECT_EQ(device->FileName(), bytes);
    EXPECT_TRUE(playback->isOpen());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    const QString shown = window->detailsValues()->caption() + window->credits()->caption();
    EXPECT_TRUE(shown.contains(QStringLiteral("Foreign title"))) << shown.toStdString();
    EXPECT_FALSE(holdsSurrogate(shown));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("VarloPlayer - ") + kShownName);
  }

  std::string bytes;
};

TEST_F(FileNames, ANameFromTheCommandLineIsPlayable) {
  const QString name = ForeignTrack();
  EXPECT_EQ(unplayableArgumentsText({name}), QString());
  playback->load(name);
  ExpectPlayedWithItsTag();
}

TEST_F(FileNames, ANameListedIsShownAndPlayed) {
  const QString name = ForeignTrack();
  playback->add(name);
  EXPECT_EQ(Entries(), QStringList{name});
  EXPECT_EQ(playback->tracks()->bytes(0), bytes);
  playback->playEntry(0);
  ExpectPlayedWithItsTag();
}

TEST_F(FileNames, ADroppedNameKeepsItsBytes) {
  const QString name = ForeignTrack();
  // A file manager spells the bytes of the name in the URL, and the drag
  // enters before it drops.
  QMimeData mime;
  mime.setUrls(
      {QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"))});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_EQ(Entries(), QStringList{name});
  ExpectPlayedWithItsTag();
  // And the way back, for the desktop's media widget and the Open dialog.
  EXPECT_EQ(LocalFileUrl(name), mime.urls().front());
}

TEST_F(FileNames, MessagesShowTheReplacementCharacterOnly) {
  const QString missing = FileNameText(dir.File(kForeignName));
  const QString text = unplayableArgumentsText({missing});
  EXPECT_TRUE(text.contains(kShownName + QStringLiteral(" does not exist"))) << text.toStdString();
  EXPECT_FALSE(holdsSurrogate(text));

  std::filesystem::create_directory(dir.File(kForeignName));
  playback->load(missing);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].endsWith(kShownName + QStringLiteral(": Is a directory")))
      << Messages()[0];
  EXPECT_FALSE(holdsSurrogate(Messages()[0]));
}

}  // namespace
}  // namespace varlo::player::ui::test
