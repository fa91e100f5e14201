// What a track's folder offers: pictures and lyrics files from one listing,
// read again only when the folder changed.
#include "player/track_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "support/test_files.h"

namespace {

using varlo::player::TrackFolder;
using varlo::player::TTrackFolder;
using varlo::test::TempDir;
using varlo::test::WriteFileBytes;

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A folder whose last change lies well behind the clock's step.
void settle(const std::string& folder) {
  const timespec old[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
}

TEST(TrackFolder, PicturesLyricsAndArtInAnyCaseFromOneListing) {
  TempDir dir;
  for (const char* name : {"a.jpg", "B.PNG", "c.Bmp", "d.jpeg", "e.mp3", "f.lrc", "G.LRC", "h.txt"})
    WriteFileBytes(dir.File(name), {});
  ASSERT_EQ(::mkdir(dir.File("folder.jpg").c_str(), 0700), 0);
  const TTrackFolder& entries = TrackFolder(dir.Path());
  EXPECT_EQ(sorted(entries.Pictures), (std::vector<std::string>{"B.PNG", "a.jpg", "c.Bmp"}));
  EXPECT_EQ(sorted(entries.Lyrics), (std::vector<std::string>{"G.LRC", "f.lrc"}));
  EXPECT_EQ(sorted(entries.Art), (std::vector<std::string>{"B.PNG", "a.jpg", "d.jpeg"}));
  EXPECT_TRUE(TrackFolder(dir.Path() + "/missing").Pictures.empty());
}

TEST(TrackFolder, AnUnchangedFolderIsNotReadAgainAndAChangedOneIs) {
  TempDir dir;
  WriteFileBytes(dir.File("a.jpg"), {});
  settle(dir.Path());
  const std::uint64_t first = TrackFolder(dir.Path()).Listing;
  EXPECT_EQ(TrackFolder(dir.Path()).Listing, first);
  // A new picture changes the folder's time, so the next track sees it.
  WriteFileBytes(dir.File("b.png"), {});
  const TTrackFolder& again = TrackFolder(dir.Path());
  EXPECT_NE(again.Listing, first);
  EXPECT_EQ(sorted(again.Pictures), (std::vector<std::string>{"a.jpg", "b.png"}));
  // Another folder in between is read, and the first one again after it.
  TempDir other;
  EXPECT_TRUE(TrackFolder(other.Path()).Pictures.empty());
  EXPECT_EQ(TrackFolder(dir.Path()).Pictures.size(), 2u);
}

}  // namespace
