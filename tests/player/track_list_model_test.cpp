// The track list as a listener reads it: entries from tags read on threads of
// their own, playlist titles until then, file names else; search, sort and
// the queue; folders by the files under them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <thread>

#include "player/file_names.h"
#include "player/folder_scan.h"
#include "player/list_sources.h"
#include "player/playback.h"
#include "player/search_text.h"
#include "player/track_list.h"
#include "player/track_search_model.h"
#include "support/fake_media_device.h"
#include "support/other_user.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "tags/tag_facade.h"

namespace varlo::player {
namespace {

using varlo::test::TempDir;

// Waits until every entry's tag has been read.
bool AllRead(TrackList& list) {
  // Polls every row's isRead flag for up to 30000 ms, handling events between polls so the reader
  // threads' results reach the list.
  return varlo::test::WaitUntil(
      [&] {
        for (int i = 0; i < list.count(); ++i)
          if (!list.isRead(i)) return false;
        return true;
      },
      30000, [] { QCoreApplication::processEvents(); });
}

// A real MP3 (lame) of the given length, tagged.
std::string Song(const TempDir& dir, const std::string& name, const std::u16string& title,
                 const std::u16string& artist, const std::u16string& album = u"",
                 const std::u16string& track = u"", double seconds = 1.0) {
  const std::string path = dir.File(name);
  // EXPECT rather than ASSERT: a failed encode is recorded, but the tagging still runs and the
  // path is returned.
  EXPECT_TRUE(varlo::test::MakeMp3(path, seconds));
  tags::TID3v2 tag;
  tag.SetFileName(path);
  // SetActive starts a new tag without reading the file; empty fields are skipped, so the tag has
  // no frame for them.
  tag.SetActive(true);
  if (!title.empty()) tag.Texts().SetTitle(title);
  if (!artist.empty()) tag.Texts().SetBand(artist);
  if (!album.empty()) tag.Texts().SetAlbum(album);
  if (!track.empty()) tag.Texts().SetTrackNum(track);
  tag.Commit();
  return path;
}

// Once the tags are read, rows show "title — artist", the title alone, or the file name without
// extension. The playlist's title stays when the tag has neither a title nor an artist. The length
// comes from the file, and a missing file keeps -1.
TEST(TrackListModel, EntriesReadAsSongsAndTheirFilesStayAsTheyWere) {
  TempDir dir;
  const std::string tagged = Song(dir, "01 a.mp3", u"Lanterns", u"The Varlo Lanterns");
  const std::string hebrew = Song(dir, "02 b.mp3", u"\u05e9\u05d9\u05e8", u"\u05dc\u05d4\u05e7\u05d4");
  const std::string titleOnly = Song(dir, "03 c.mp3", u"Alone", u"");
  const std::string bare = dir.File("04 plain.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(bare, 2.0));
  const std::string listed = Song(dir, "05 e.mp3", u"", u"");
  const std::string gone = dir.File("06 gone.mp3");
  // These two bytes are not valid UTF-8, and each is shown as U+FFFD.
  const std::string foreign = dir.File("07 \xe0\xe1.mp3");  // not UTF-8
  ASSERT_TRUE(varlo::test::MakeMp3(foreign, 1.0));
  // The bytes are kept so the test can show afterwards that reading the tags wrote nothing back.
  std::vector<varlo::test::Bytes> before;
  for (const std::string& f : {tagged, hebrew, titleOnly, bare, listed, foreign})
    before.push_back(varlo::test::ReadFileBytes(f));

  // The second argument sets the number of reader threads, checked on the next line.
  TrackList list(nullptr, 2);
  EXPECT_EQ(list.reader().threads(), 2);
  TPlaylistEntry fromList;
  fromList.Path = listed;
  fromList.Title = u"Artist - Title from the playlist";
  fromList.DurationMs = 215000;
  list.add(std::vector<TPlaylistEntry>{{tagged, -1, u""}, {hebrew, -1, u""}, {titleOnly, -1, u""},
                                       {bare, -1, u""}, fromList, {gone, -1, u""},
                                       {foreign, -1, u""}});
  // Until the tags are read, what the playlist said and the files' names.
  EXPECT_EQ(list.shownTitle(4), "Artist - Title from the playlist");
  // Before reading, the playlist's 215000 ms is shown; after reading, the file's 1000 ms replaces
  // it.
  EXPECT_EQ(list.lengthMs(4), 215000);
  ASSERT_TRUE(AllRead(list));
  const struct {
    int row;
    QString shown;
    qint64 length;
  } cases[] = {
      {0, QStringLiteral("Lanterns \u2014 The Varlo Lanterns"), 1000},
      {1, QStringLiteral("\u05e9\u05d9\u05e8 \u2014 \u05dc\u05d4\u05e7\u05d4"), 1000},
      {2, QStringLiteral("Alone"), 1000},
      {3, QStringLiteral("04 plain"), 2000},
      {4, QStringLiteral("Artist - Title from the playlist"), 1000},
      {5, QStringLiteral("06 gone"), -1},
      {6, QStringLiteral("07 \ufffd\ufffd"), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(list.data(list.index(c.row), Qt::DisplayRole).toString(), c.shown);
    EXPECT_EQ(list.data(list.index(c.row), TrackList::LengthRole).toLongLong(), c.length);
  }
  EXPECT_TRUE(list.shownTitle(1).isRightToLeft());
  // The path, whole, is the tool tip and the edit's text; its bytes open the file.
  EXPECT_EQ(list.data(list.index(0), Qt::ToolTipRole).toString(), QString::fromStdString(tagged));
  EXPECT_EQ(list.data(list.index(6), Qt::EditRole).toString(), FileNameText(foreign));
  // bytes returns the path exactly as given, so the file still opens although its name is not
  // valid UTF-8.
  EXPECT_EQ(list.bytes(6), foreign);
  std::size_t i = 0;
  for (const std::string& f : {tagged, hebrew, titleOnly, bare, listed, foreign})
    EXPECT_EQ(varlo::test::ReadFileBytes(f), before[i++]) << f;
  // Six files are left, the same six as before, so reading made no side files.
  EXPECT_EQ(varlo::test::FolderEntries(dir.Path()).size(), 6u);
}

// 3000 hard links to one tagged song give a long list at little cost.
TEST(TrackListModel, ALongListIsReadWholeThoughTheWindowWasBusy) {
  TempDir dir;
  const std::string song = Song(dir, "song.mp3", u"Lanterns", u"The Varlo Lanterns");
  std::vector<TPlaylistEntry> files;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = dir.File("song " + std::to_string(i) + ".mp3");
    std::filesystem::create_hard_link(song, name);
    files.push_back({name, -1, u""});
  }
  TrackList list(nullptr, 2);
  list.add(files);
  // The window's thread takes nothing for a while, as at its first showing:
  // the readers wait once they are well ahead, and go on when it is back.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(AllRead(list));
  for (int row : {0, 1500, 2999})
    EXPECT_EQ(list.shownTitle(row), QStringLiteral("Lanterns \u2014 The Varlo Lanterns")) << row;
}

// SearchFolded lowercases and strips accents and Hebrew points. A query matches the title, artist,
// album or file name: "JAZZ" is found only in a file name, and "o" in the first and third tracks.
TEST(TrackListModel, SearchIgnoresCaseAccentsAndHebrewPoints) {
  const struct {
    const char16_t* text;
    const char16_t* folded;
  } cases[] = {
      {u"Caf\u00e9 NOIR", u"cafe noir"},
      {u"\u05e9\u05c1\u05b4\u05d9\u05e8", u"\u05e9\u05d9\u05e8"},  // shin dot and hiriq go
      {u"\u00c5ngstr\u00f6m", u"angstrom"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SearchFolded(QString::fromUtf16(c.text)), QString::fromUtf16(c.folded));

  TempDir dir;
  Playback playback(std::make_unique<platform::TFakeMediaDevice>());
  playback.add({QString::fromStdString(Song(dir, "a.mp3", u"Caf\u00e9 Noir", u"Some Band", u"Night")),
                QString::fromStdString(
                    Song(dir, "b.mp3", u"\u05e9\u05c1\u05b4\u05d9\u05e8 \u05d0\u05b6\u05d7\u05b8\u05d3",
                         u"\u05dc\u05d4\u05e7\u05d4")),
                QString::fromStdString(Song(dir, "jazz tune.mp3", u"Other", u"Someone"))});
  ASSERT_TRUE(AllRead(*playback.tracks()));
  TrackSearchModel search(&playback);
  const struct {
    QString query;
    std::vector<int> rows;
  } queries[] = {
      {"", {0, 1, 2}},
      {"CAFE", {0}},
      {"night", {0}},
      {"band", {0}},
      {QStringLiteral("\u05e9\u05d9\u05e8"), {1}},
      {QStringLiteral("\u05dc\u05b0\u05d4\u05e7\u05d4"), {1}},
      {"JAZZ", {2}},
      {"o", {0, 2}},
      {"nothing like it", {}},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.query.toStdString());
    search.setQuery(q.query);
    std::vector<int> rows;
    for (int r = 0; r < search.rowCount(); ++r) rows.push_back(search.listIndex(r));
    EXPECT_EQ(rows, q.rows);
  }
}

// playEntry(0) starts "10 x", which is Beta. By artist: Anna, Mike, Zed. By file name, in natural
// order: "1 z", "2 y", "10 x". By track number: 1, 2, 3. After each sort, current() still points
// at Beta and fileIndex matches it.
TEST(TrackListModel, SortQueueAndRemoveKeepWhatPlays) {
  TempDir dir;
  auto fake = std::make_unique<platform::TFakeMediaDevice>();
  platform::TFakeMediaDevice* device = fake.get();
  Playback playback(std::move(fake));
  const std::string files[] = {
      Song(dir, "10 x.mp3", u"Beta", u"Zed", u"B", u"2"),
      Song(dir, "2 y.mp3", u"alpha", u"Anna", u"B", u"1"),
      Song(dir, "1 z.mp3", u"Gamma", u"Mike", u"A", u"3"),
  };
  QStringList names;
  for (const std::string& f : files) {
    device->AddTrack(f, 60000);
    names << QString::fromStdString(f);
  }
  playback.add(names);
  ASSERT_TRUE(AllRead(*playback.tracks()));
  playback.playEntry(0);
  const TrackList& list = *playback.tracks();
  const struct {
    TTrackSortKey key;
    std::vector<const char*> order;
  } cases[] = {
      {tsTitle, {"alpha", "Beta", "Gamma"}},   {tsArtist, {"alpha", "Gamma", "Beta"}},
      {tsAlbum, {"Gamma", "alpha", "Beta"}},   {tsFileName, {"Gamma", "alpha", "Beta"}},
      {tsTrackNumber, {"alpha", "Beta", "Gamma"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    playback.sortBy(c.key);
    for (std::size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(list.title(static_cast<int>(i)), c.order[i]) << i;
    // What plays stays with its entry, and Next goes on from it.
    EXPECT_EQ(list.text(playback.current()), names[0]);
    EXPECT_EQ(playback.fileIndex(), playback.current());
  }

  // Play next: queued entries come before the list goes on, in the queue's order.
  playback.sortBy(tsTitle);  // alpha, Beta (playing), Gamma
  // QueueRole is the place in the queue, starting at 1, and 0 means not queued. Toggling row 0 off
  // and on again moves it behind Gamma, so next plays row 2, then row 0, and the queue is then
  // empty.
  playback.toggleQueued({2, 0});
  EXPECT_EQ(list.data(list.index(2), TrackList::QueueRole).toInt(), 1);
  EXPECT_EQ(list.data(list.index(0), TrackList::QueueRole).toInt(), 2);
  playback.toggleQueued({0});
  EXPECT_EQ(list.data(list.index(0), TrackList::QueueRole).toInt(), 0);
  playback.toggleQueued({0});
  playback.next();
  EXPECT_EQ(playback.current(), 2);
  playback.next();
  EXPECT_EQ(playback.current(), 0);
  EXPECT_TRUE(list.queue().empty());
  // A queued entry that leaves the list leaves the queue.
  playback.toggleQueued({2});
  playback.remove({2});
  EXPECT_TRUE(list.queue().empty());

  // The entry playing leaves the list and plays on.
  const QString playing = playback.currentFile();
  // Removing the entry that is playing sets current to -1, while the device keeps playing its
  // file.
  playback.remove({playback.current()});
  EXPECT_EQ(playback.current(), -1);
  EXPECT_EQ(QString::fromStdString(device->FileName()), playing);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  // Files gone from the disk are removed on request.
  std::filesystem::remove(list.bytes(0));
  // Only Beta is left, and its file has just been deleted, so one entry is removed and the list is
  // empty.
  EXPECT_EQ(playback.removeMissing(), 1);
  EXPECT_EQ(list.count(), 0);
}

// Entries chosen here and there go in runs, each told on its own, and what a
// view reads after each one is the list as it stands then; a search follows
// the whole removal once.
TEST(TrackListModel, ScatteredRemovalIsToldRunByRun) {
  // The paths point nowhere; this test needs no files, only the list's bookkeeping.
  Playback playback(std::make_unique<platform::TFakeMediaDevice>());
  TrackList& list = *playback.tracks();
  QStringList names;
  for (int i = 0; i < 12; ++i) names << QStringLiteral("/nowhere/%1 song.mp3").arg(i);
  for (const QString& name : names) list.add(name);
  TrackSearchModel search(&playback);
  search.setQuery(QStringLiteral("1"));  // 1, 10, 11
  QSignalSpy resets(&search, &QAbstractItemModel::modelReset);
  QStringList seen = names;
  int runs = 0;
  // At each rowsRemoved the slot applies the same run to its own copy and checks that the rows and
  // indexOf already agree with it, so a view never sees a half-updated list.
  QObject::connect(&list, &QAbstractItemModel::rowsRemoved,
                   [&](const QModelIndex&, int first, int last) {
                     ++runs;
                     seen.remove(first, last - first + 1);
                     ASSERT_EQ(list.count(), seen.size());
                     for (int i = 0; i < list.count(); ++i)
                       EXPECT_EQ(list.text(i), seen[i]) << "row " << i;
                     EXPECT_EQ(list.indexOf(seen.back()), list.count() - 1);
                   });
  // 42 and -1 are out of range and ignored. The rest, sorted, are 0, 2, 3, 7, 8, which form three
  // runs: {0}, {2, 3} and {7, 8}.
  list.remove({0, 3, 2, 7, 8, 42, -1});
  EXPECT_EQ(runs, 3);
  const QStringList kept = {names[1], names[4], names[5], names[6], names[9], names[10], names[11]};
  ASSERT_EQ(list.count(), kept.size());
  for (int i = 0; i < list.count(); ++i) {
    EXPECT_EQ(list.text(i), kept[i]);
    EXPECT_EQ(list.indexOf(kept[i]), i);
  }
  EXPECT_EQ(list.indexOf(names[7]), -1);
  // The search model resets once for the whole removal, and its rows become the new places of "1",
  // "10" and "11": 0, 5 and 6.
  EXPECT_EQ(resets.count(), 1);
  std::vector<int> rows;
  for (int r = 0; r < search.rowCount(); ++r) rows.push_back(search.listIndex(r));
  EXPECT_EQ(rows, (std::vector<int>{0, 5, 6}));
}

// ScanFolder keeps only .mp3 files, in any case, and skips hidden files and folders, the .txt and
// the .m3u. Each folder's files come in natural order before its subfolders. The link back up the
// tree is counted in Loops and not followed, while the link to a file is kept.
TEST(FolderScan, FilesInNaturalOrderFolderByFolderWithoutHiddenOnesOrLoops) {
  TempDir dir;
  const std::string root = dir.File("Music");
  for (const char* d : {"Music", "Music/Album 10", "Music/Album 2", "Music/.hidden",
                        "Music/Album 2/Disc 1"})
    std::filesystem::create_directory(dir.File(d));
  for (const char* f : {"Music/10 Song.mp3", "Music/2 Song.MP3", "Music/notes.txt",
                        "Music/list.m3u", "Music/.5 hidden.mp3", "Music/Album 2/1 a.mp3",
                        "Music/Album 10/3 c.mp3", "Music/Album 2/Disc 1/9 d.mp3",
                        "Music/.hidden/x.mp3"})
    varlo::test::WriteFileBytes(dir.File(f), varlo::test::BytesOf("x"));
  // A link back up the tree, and a link to a file that is listed by it.
  std::filesystem::create_directory_symlink(root, dir.File("Music/Album 2/loop"));
  std::filesystem::create_symlink(dir.File("Music/10 Song.mp3"), dir.File("Music/11 Link.mp3"));
  const TFolderScan scan = ScanFolder(root);
  std::vector<std::string> names;
  for (const std::string& f : scan.Files) names.push_back(f.substr(root.size() + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"2 Song.MP3", "10 Song.mp3", "11 Link.mp3",
                                             "Album 2/1 a.mp3", "Album 2/Disc 1/9 d.mp3",
                                             "Album 10/3 c.mp3"}));
  EXPECT_EQ(scan.Loops, 1);
  EXPECT_EQ(scan.Unreadable, 0);
  EXPECT_NE(SkippedInFolderMessage(root, scan).find("1 link"), std::string::npos)
      << SkippedInFolderMessage(root, scan);

  // A folder and a playlist given together: the playlist's entries, the folder's files.
  varlo::test::WriteFileBytes(dir.File("Music/list.m3u"), varlo::test::BytesOf("2 Song.MP3\n"));
  const TListSources sources =
      ExpandListSources({dir.File("Music/Album 10"), dir.File("Music/list.m3u")});
  ASSERT_EQ(sources.Files.size(), 2u);
  EXPECT_EQ(sources.Files[0].Path, dir.File("Music/Album 10/3 c.mp3"));
  EXPECT_EQ(sources.Files[1].Path, dir.File("Music/2 Song.MP3"));
}

TEST(FolderScan, AFolderThatCannotBeReadIsCountedNotFatal) {
  TempDir dir;
  // The plain user must be able to reach the temporary folder; otherwise the locked folder would
  // not be the only one it cannot read.
  if (!varlo::test::CanReach(varlo::test::PlainUser(), dir.Path()))
    GTEST_SKIP() << "a plain user cannot reach " << dir.Path();
  std::filesystem::create_directories(dir.File("top/locked/inner"));
  std::filesystem::create_directory(dir.File("top/open"));
  varlo::test::WriteFileBytes(dir.File("top/open/a.mp3"), varlo::test::BytesOf("x"));
  varlo::test::WriteFileBytes(dir.File("top/locked/inner/b.mp3"), varlo::test::BytesOf("x"));
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(dir.File("top").c_str(), 0755);
  ::chmod(dir.File("top/open").c_str(), 0755);
  ::chmod(dir.File("top/locked").c_str(), 0);
  // Root reads every folder; the scan runs as another user then.
  const int found = varlo::test::RunAsUser(varlo::test::PlainUser(), [&] {
    const TFolderScan scan = ScanFolder(dir.File("top"));
    return scan.Files.size() == 1 && scan.Unreadable == 1 ? 1 : 0;
  });
  ::chmod(dir.File("top/locked").c_str(), 0755);
  // RunAsUser gives a negative result when it cannot switch users, so that case skips the test
  // instead of failing it.
  if (found < 0) GTEST_SKIP() << "cannot act as another user here";
  EXPECT_EQ(found, 1);
}

// Each pair must compare less one way only. Digit runs compare by value (7 < 8, 9 < 10), letters
// ignore case, and a prefix comes first.
TEST(FolderScan, NaturalOrder) {
  const std::pair<const char*, const char*> less[] = {
      {"2 Song", "10 Song"}, {"track2", "Track10"}, {"a", "B"},      {"Disc 1", "Disc 1 extra"},
      {"007", "8"},          {"x9y", "x10"},        {"abc", "abcd"},
  };
  for (const auto& [a, b] : less) {
    EXPECT_TRUE(NaturalLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(NaturalLess(b, a)) << b << " < " << a;
  }
}

}  // namespace
}  // namespace varlo::player
