// Playlists open wherever MP3 files do, and the track list saves as M3U8.
#include <QTest>

#include "player/file_names.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class Playlists : public WindowTest {
 protected:
  // Writes the text as a file in the test directory and returns its path, so the list's relative
  // entries resolve beside the tracks that Track made there.
  QString List(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    varlo::test::WriteFileBytes(path, varlo::test::BytesOf(text));
    return QString::fromStdString(path);
  }
  // Lets the deferred message come.
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
};

TEST_F(Playlists, DropArgumentAndHandOffTakeTheEntriesAndCountTheSkippedOnce) {
  const QString a = Track("a.mp3"), b = Track("b.mp3");
  // Of the five entries, a.mp3 and b's absolute path are taken. missing.mp3 does not exist,
  // notes.txt is not an MP3, and other.m3u is a nested list, so those three are skipped. The
  // #EXTM3U and #EXTINF lines are not counted as entries.
  const QString list = List("mix.m3u8", "#EXTM3U\n#EXTINF:10,A\na.mp3\nmissing.mp3\nnotes.txt\n"
                                        "other.m3u\n" + QFile::encodeName(b).toStdString() + "\n");
  window->onFilesDropped({list});
  EXPECT_EQ(Entries(), QStringList({a, b}));
  EXPECT_EQ(Playing(), a);
  Settle();
  // Only after settling does the single message show, so the skipped entries are reported once for
  // the drop rather than once each.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("3 entries")) << Messages()[0];

  const QString c = Track("c.mp3");
  // The .pls form is expanded through the same call, and its entries are appended after the ones
  // already in the list.
  playback->add(
      window->expandSources({List("more.pls", "[playlist]\nFile1=c.mp3\nNumberOfEntries=1\n")}));
  EXPECT_EQ(Entries(), QStringList({a, b, c}));
  // The load takes the first expanded entry's path from a list with a CRLF line end. The message
  // count then stays at one, because nothing was skipped.
  playback->load(FileNameText(window->expandSources({List("one.m3u", "c.mp3\r\n")}).at(0).Path));
  EXPECT_EQ(Playing(), c);
  Settle();
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(Playlists, AListThatCannotBeReadIsSaid) {
  window->onFilesDropped({Missing("gone.m3u")});
  EXPECT_TRUE(Entries().isEmpty());
  Settle();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("gone.m3u")) << Messages()[0];
}

TEST_F(Playlists, SavedTrackListReadsBackTheSame) {
  const QString a = Track("a.mp3"), b = Track("sub dir b.mp3");
  playback->add(a);
  playback->add(b);
  // The name is chosen without an extension, and the save is expected to append ".m3u8".
  const QString saved = QString::fromStdString(dir.File("saved"));
  OnFileDialog([&](QFileDialog* dialog) {
    ChooseInFileDialog(dialog, QString::fromStdString(dir.Path()), "saved");
  });
  window->saveTrackListAs();
  ASSERT_TRUE(QFile::exists(saved + ".m3u8"));
  QFile f(saved + ".m3u8");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("#EXTM3U"));
  // Reading the saved file back through expandSources must give both paths unchanged, including
  // the one with spaces.
  const std::vector<TPlaylistEntry> back = window->expandSources({saved + ".m3u8"});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(FileNameText(back[0].Path), a);
  EXPECT_EQ(FileNameText(back[1].Path), b);
  Settle();
  EXPECT_TRUE(Messages().isEmpty());
}

}  // namespace
}  // namespace varlo::player::ui::test
