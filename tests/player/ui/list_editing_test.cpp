// The track list as the window shows and edits it: titles in the drop-down,
// "Jump to track", the context menu's edits, folders, and saved lists.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "player/file_names.h"
#include "player/track_search_model.h"
#include "player/ui/jump_to_track.h"
#include "player/ui/track_list_view.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class ListEditing : public WindowTest {
 protected:
  // Writes a track tagged with this title and artist (set as the band) and returns its path.
  QString Song(const std::string& name, const std::u16string& title, const std::u16string& artist) {
    return TaggedTrack(name, [&](tags::TID3v2& tag) {
      tag.Texts().SetTitle(title);
      tag.Texts().SetBand(artist);
    });
  }
  // Polls until every listed track reports being read, pumping events between checks so reading
  // can progress; returns false if WaitUntil gives up.
  bool AllRead() {
    return varlo::test::WaitUntil(
        [&] {
          for (int i = 0; i < playback->tracks()->count(); ++i)
            if (!playback->tracks()->isRead(i)) return false;
          return true;
        },
        30000, [] { QApplication::processEvents(); });
  }
  // The display text of each row as the drop-down's view model gives it, in column 0.
  QStringList Shown() const {
    QStringList out;
    const QAbstractItemModel* m = window->trackListBox()->view()->model();
    for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data().toString();
    return out;
  }
  // Opens the window's context menu and triggers the item of that text (in
  // a sub-menu when sub names one).
  bool MenuItem(const QString& text, const QString& sub = QString()) {
    bool found = false;
    // The zero-delay callback is queued before the menu opens and runs on the next event-loop
    // pass; if no QMenu is then the active popup, it does nothing and found stays false.
    QTimer::singleShot(0, window.get(), [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QList<QAction*> actions = menu->actions();
      // With a sub-menu named, only that sub-menu's actions are searched; if none has that text,
      // the top-level actions are searched instead.
      if (!sub.isEmpty())
        for (QAction* a : menu->actions())
          if (a->text() == sub && a->menu()) actions = a->menu()->actions();
      for (QAction* a : actions)
        if (a->text() == text && a->isEnabled()) {
          found = true;
          // The menu is closed before the action is triggered, so the action runs with no popup
          // open.
          menu->close();
          a->trigger();
          return;
        }
      menu->close();
    });
    window->showContextMenu(window->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    return found;
  }
};

TEST_F(ListEditing, TheDropDownShowsSongsWithTheirPathsAsTips) {
  const QString a = Song("01 a.mp3", u"First Song", u"The Band");
  const QString b = Song("02 b.mp3", u"\u05e9\u05d9\u05e8", u"\u05dc\u05d4\u05e7\u05d4");
  const QString c = Track("03 plain.mp3");
  playback->add({a, b, c});
  ASSERT_TRUE(AllRead());
  // A tagged track shows as "title — artist"; an untagged one shows its file name without the
  // extension.
  EXPECT_EQ(Shown(), QStringList({QStringLiteral("First Song \u2014 The Band"),
                                  QStringLiteral("\u05e9\u05d9\u05e8 \u2014 \u05dc\u05d4\u05e7\u05d4"),
                                  "03 plain"}));
  const QModelIndex first = window->trackListBox()->view()->model()->index(0, 0);
  // Each entry's tooltip is its full file path.
  EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), a);
  // A choice plays, and the edit names the file.
  window->trackListBox()->setCurrentIndex(1);
  // Setting the index alone does not play; onTrackChosen acts on the current index.
  window->onTrackChosen();
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(window->trackListBox()->currentText(), b);
  // Delete in the open drop-down removes the entry under the pointer; the sound goes on.
  window->trackListBox()->showPopup();
  auto* view = qobject_cast<TrackListView*>(window->trackListBox()->view());
  ASSERT_NE(view, nullptr);
  view->setCurrentIndex(view->model()->index(1, 0));
  // Row 1 is b; Delete removes that entry from the list but does not stop it playing.
  QTest::keyClick(view, Qt::Key_Delete);
  window->trackListBox()->hidePopup();
  EXPECT_EQ(Entries(), QStringList({a, c}));
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  // Typing in the open drop-down jumps to the first entry that holds it.
  window->trackListBox()->showPopup();
  view->setCurrentIndex(view->model()->index(0, 0));
  // After the delete, the rows are a ("First Song — The Band") and c ("03 plain"); only row 1
  // holds "pla", so the search moves there from row 0.
  QTest::keyClicks(view, "pla");
  EXPECT_EQ(view->currentIndex().row(), 1);
  window->trackListBox()->hidePopup();
}

// A Hebrew entry reads from the right edge of the drop-down, an English one
// from the left.
TEST_F(ListEditing, EachEntryReadsInItsOwnDirection) {
  const QString english = Song("01 a.mp3", u"Slow River", u"The Band");
  const QString hebrew = Song("02 b.mp3", u"\u05e9\u05d9\u05e8", u"\u05dc\u05d4\u05e7\u05d4");
  playback->add({english, hebrew, Track("03 plain.mp3")});
  ASSERT_TRUE(AllRead());
  window->trackListBox()->showPopup();
  QAbstractItemView* view = window->trackListBox()->view();
  // The chosen row is drawn in the highlight; the rows looked at are not chosen.
  view->setCurrentIndex(view->model()->index(2, 0));
  const QImage drawn = view->viewport()->grab().toImage();
  const qreal scale = drawn.devicePixelRatio();
  // The leftmost and rightmost columns a row inks.
  auto ink = [&](int row) {
    const QRect at = view->visualRect(view->model()->index(row, 0));
    int left = at.width(), right = -1;
    for (int y = at.top(); y <= at.bottom(); ++y)
      for (int x = at.left(); x <= at.right(); ++x)
        if (qGray(drawn.pixel(int(x * scale), int(y * scale))) < 128)
          left = std::min(left, x - at.left()), right = std::max(right, x - at.left());
    return std::make_pair(left, at.width() - 1 - right);
  };
  const int englishFromLeft = ink(0).first, hebrewFromRight = ink(1).second;
  window->trackListBox()->hidePopup();
  // An entry counts as aligned to an edge when its ink starts within 12 pixels of it.
  EXPECT_LT(englishFromLeft, 12);
  EXPECT_LT(hebrewFromRight, 12);
}

TEST_F(ListEditing, JumpToTrackFiltersPlaysAndEdits) {
  const QString a = Song("a.mp3", u"Morning", u"Some Band");
  const QString b = Song("b.mp3", u"\u05e9\u05b4\u05d9\u05e8 \u05d0\u05b6\u05d7\u05b8\u05d3",
                         u"\u05dc\u05d4\u05e7\u05d4");
  const QString c = Song("c.mp3", u"Evening", u"Other Band");
  const QString d = Song("d.mp3", u"Night", u"Other Band");
  playback->add({a, b, c, d});
  ASSERT_TRUE(AllRead());
  window->activateWindow();
  QApplication::processEvents();
  // A plain J opens the jump dialog; Ctrl+J below opens it as well.
  QTest::keyClick(window.get(), Qt::Key_J);
  JumpToTrack* jump = window->jumpDialog();
  ASSERT_NE(jump, nullptr);
  EXPECT_TRUE(jump->isVisible());
  EXPECT_EQ(jump->model()->rowCount(), 4);
  // The Hebrew title, typed without its points (QTest types Latin letters only).
  jump->searchField()->insert(QStringLiteral("\u05e9\u05d9\u05e8"));
  ASSERT_EQ(jump->model()->rowCount(), 1);
  // listIndex maps a filtered row back to its place in the full list: row 0 here is entry 1, b.
  EXPECT_EQ(jump->model()->listIndex(0), 1);
  QTest::keyClick(jump->searchField(), Qt::Key_Return);
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(playback->fileIndex(), 1);
  EXPECT_FALSE(jump->isVisible());
  QApplication::processEvents();

  // Ctrl+J again, the window active again: edits in the list, then Esc.
  window->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(window.get(), Qt::Key_J, Qt::ControlModifier);
  jump = window->jumpDialog();
  ASSERT_NE(jump, nullptr);
  QTest::keyClicks(jump->searchField(), "other band");
  ASSERT_EQ(jump->model()->rowCount(), 2);
  jump->list()->setCurrentIndex(jump->model()->index(0, 0));
  // The filter shows c then d; Alt+Down moves c below d in the full list, giving a, b, d, c.
  QTest::keyClick(jump->list(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Entries(), QStringList({a, b, d, c}));
  QTest::keyClick(jump->list(), Qt::Key_Q);
  EXPECT_EQ(playback->tracks()->queue().size(), 1u);
  jump->list()->selectAll();
  // Deleting every filtered row removes c and d from the list and drops the queued entry too.
  QTest::keyClick(jump->list(), Qt::Key_Delete);
  EXPECT_EQ(Entries(), QStringList({a, b}));
  EXPECT_TRUE(playback->tracks()->queue().empty());
  QApplication::processEvents();
  // The dialog must be the active window for Escape to reach it.
  ASSERT_EQ(QApplication::activeWindow(), jump);
  QTest::keyClick(jump->searchField(), Qt::Key_Escape);
  EXPECT_FALSE(jump->isVisible());
  EXPECT_EQ(Playing(), b);
}

TEST_F(ListEditing, TheContextMenuEditsTheList) {
  const QString a = Song("10 a.mp3", u"Zulu", u"X"), b = Song("2 b.mp3", u"Alpha", u"Y");
  const QString gone = Song("3 c.mp3", u"Mike", u"Z");
  playback->add({a, b, gone});
  ASSERT_TRUE(AllRead());
  // Sorting by title gives Alpha (b), Mike (gone), Zulu (a).
  EXPECT_TRUE(MenuItem("Title", "Sort by"));
  EXPECT_EQ(Entries(), QStringList({b, gone, a}));
  // Sorting by file name is natural, so "2 b" < "3 c" < "10 a", which leaves the same order.
  EXPECT_TRUE(MenuItem("File name", "Sort by"));
  EXPECT_EQ(Entries(), QStringList({b, gone, a}));
  window->trackListBox()->setCurrentIndex(2);
  EXPECT_TRUE(MenuItem("Play next"));
  EXPECT_EQ(playback->tracks()->queue().size(), 1u);
  // "Do not play next" is offered only because a is queued now; using it empties the queue.
  EXPECT_TRUE(MenuItem("Do not play next"));
  EXPECT_TRUE(playback->tracks()->queue().empty());
  // Removes the current entry, a at index 2.
  EXPECT_TRUE(MenuItem("Remove from list"));
  EXPECT_EQ(Entries(), QStringList({b, gone}));
  // The file is deleted from disk, so "Remove missing files" drops it and keeps b.
  std::filesystem::remove(gone.toStdString());
  EXPECT_TRUE(MenuItem("Remove missing files"));
  EXPECT_EQ(Entries(), QStringList({b}));
  EXPECT_TRUE(MenuItem("Clear list"));
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(MenuItem("Clear list"));  // nothing to clear: not offered
}

TEST_F(ListEditing, AFolderAddsTheMp3FilesUnderItInNaturalOrder) {
  std::filesystem::create_directories(dir.File("Album/CD 10"));
  std::filesystem::create_directories(dir.File("Album/CD 2"));
  const QString one = Track("Album/2 Two.mp3"), two = Track("Album/10 Ten.mp3");
  const QString three = Track("Album/CD 2/1 x.mp3"), four = Track("Album/CD 10/1 y.mp3");
  Track("Album/cover.jpg");
  // Dropping a folder adds the files directly in it first, in natural order (2 before 10), then
  // its subfolders in natural order (CD 2 before CD 10); the .jpg is not added, and the first file
  // plays.
  window->onFilesDropped({QString::fromStdString(dir.File("Album"))});
  EXPECT_EQ(Entries(), QStringList({one, two, three, four}));
  EXPECT_EQ(Playing(), one);
  // Through the Open folder dialog (Ctrl+Shift+O), as a drop.
  playback->clear();
  // The hook points the dialog at CD 2 and queues accept, so the dialog returns as accepted once
  // its own loop runs.
  OnFileDialog([&](QFileDialog* dialog) {
    dialog->setDirectory(QString::fromStdString(dir.File("Album/CD 2")));
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  window->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Entries(), QStringList({three}));
  // Opening a folder this way shows no message.
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ListEditing, ASavedListSaysWhatItHolds) {
  const std::string real = dir.File("real.mp3");
  // A real two-second MP3 gives the #EXTINF duration of 2 below.
  ASSERT_TRUE(varlo::test::MakeMp3(real, 2.0));
  {
    // The tag object lives only in this block, so it is gone once committed and before the file is
    // added to the list.
    tags::TID3v2 tag;
    tag.SetFileName(real);
    tag.SetActive(true);
    tag.Texts().SetTitle(u"Slow River");
    tag.Texts().SetBand(u"The Varlo Lanterns");
    tag.Commit();
  }
  const QString plain = Track("plain.mp3");
  playback->add({QString::fromStdString(real), plain});
  ASSERT_TRUE(AllRead());
  OnFileDialog([&](QFileDialog* dialog) {
    // Only the base name "saved" is chosen; the file is written as saved.m3u8.
    ChooseInFileDialog(dialog, QString::fromStdString(dir.Path()), "saved");
  });
  window->saveTrackListAs();
  const auto bytes = varlo::test::ReadFileBytes(dir.File("saved.m3u8"));
  // Paths are relative to the list's folder. The tagged file is named "artist - title"; the plain
  // file shows its base name with duration −1.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "#EXTM3U\n#EXTINF:2,The Varlo Lanterns - Slow River\nreal.mp3\n"
            "#EXTINF:-1,plain\nplain.mp3\n");
}

}  // namespace
}  // namespace varlo::player::ui::test
