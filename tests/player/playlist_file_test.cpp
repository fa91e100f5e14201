/*
 * Checks reading and writing of playlist files in a real temporary folder. Each read case builds
 * the same set of files and writes one list with "$" expanded to the folder. It then compares the
 * absolute paths ReadPlaylist resolves, and its Skipped and Nested counts, with what the case
 * expects. Other tests cover EXTINF and PLS titles and durations, the refusal of lists that are
 * not regular files or are too large, the one summary message for skipped entries, and an M3U8
 * from WritePlaylist that must read back to the same files.
 */
#include "player/playlist_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "player/file_uri.h"
#include "support/test_files.h"
#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using test::BytesOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Files every case finds in its folder ("$" stands for the folder).
const std::vector<std::string> kFiles = {
    "a.mp3",           "b.MP3",       "sub/c.mp3", "\xD7\xA9\xD7\x99\xD7\xA8.mp3",
    "caf\xC3\xA9.mp3", "raw\xE9.mp3", "notes.txt", "x y.mp3",
    "inner.m3u"};

// One read case: the list's name and text, the entries it must yield relative to the folder, and
// how many lines are skipped and, of those, how many name a playlist.
struct TCase {
  const char* name;
  const char* listName;  // in "list/" or at the top when it holds no "/"
  std::string text;      // "$" becomes the folder
  std::vector<std::string> entries;
  int skipped;
  int nested;
};

// Replaces every "$" with the folder, so "$/a.mp3" becomes an absolute path to the case's own
// a.mp3.
std::string Expand(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, folder);
  return text;
}

TEST(PlaylistFile, ReadsTheKindsOfLists) {
  // Entries resolve against the list's own folder and are not normalized ("sub/../a.mp3" stays as
  // written). PLS files are read in the order of their numbers, not line order. A nested list
  // counts in both Skipped and Nested. A URI that is not a file URI, here the http one, counts as
  // skipped.
  const TCase cases[] = {
      {"relative", "list.m3u", "a.mp3\nsub/c.mp3\n", {"a.mp3", "sub/c.mp3"}, 0, 0},
      {"relative to the list's folder",
       "sub/l.m3u",
       "c.mp3\n../a.mp3\n",
       {"sub/c.mp3", "sub/../a.mp3"},
       0,
       0},
      {"absolute", "list.m3u", "$/a.mp3\n$/b.MP3\n", {"a.mp3", "b.MP3"}, 0, 0},
      {"file URIs, decoded",
       "list.m3u",
       "file://$/x%20y.mp3\nfile://localhost$/a.mp3\nhttp://radio.example/s.mp3\n",
       {"x y.mp3", "a.mp3"},
       1,
       0},
      {"comments, blank lines and EXTINF",
       "list.m3u8",
       "#EXTM3U\n\n# a comment\n#EXTINF:215,Band - Song\n  a.mp3  \n\n#PLAYLIST:x\nb.MP3\n",
       {"a.mp3", "b.MP3"},
       0,
       0},
      {"CRLF and a BOM",
       "list.m3u",
       "\xEF\xBB\xBF#EXTM3U\r\na.mp3\r\n\r\nsub/c.mp3\r\n",
       {"a.mp3", "sub/c.mp3"},
       0,
       0},
      {"UTF-8 M3U8",
       "list.m3u8",
       "\xD7\xA9\xD7\x99\xD7\xA8.mp3\ncaf\xC3\xA9.mp3\n",
       {"\xD7\xA9\xD7\x99\xD7\xA8.mp3", "caf\xC3\xA9.mp3"},
       0,
       0},
      {"8-bit M3U in the code page",
       "list.m3u",
       "caf\xE9.mp3\nraw\xE9.mp3\n",
       {"caf\xC3\xA9.mp3", "raw\xE9.mp3"},
       0,
       0},
      {"missing entries and other kinds",
       "list.m3u",
       "a.mp3\ngone.mp3\nnotes.txt\nsub\nsub/dir.mp3\n",
       {"a.mp3"},
       4,
       0},
      {"nested playlists refused",
       "list.m3u",
       "inner.m3u\na.mp3\nfile://$/inner.m3u\n",
       {"a.mp3"},
       2,
       2},
      {"Windows separators", "list.m3u", "sub\\c.mp3\n", {"sub/c.mp3"}, 0, 0},
      {"PLS in its numbers' order",
       "list.pls",
       "[playlist]\r\nFile2=b.MP3\r\nTitle2=Two\r\nFile1=$/a.mp3\r\nLength1=61\r\n"
       "File3=gone.mp3\r\nNumberOfEntries=3\r\nVersion=2\r\n",
       {"a.mp3", "b.MP3"},
       1,
       0},
      {"empty", "list.m3u8", "", {}, 0, 0},
  };
  // The 8-bit M3U case depends on the code page, so it is set for the loop and restored
  // afterwards; only non-fatal EXPECTs run in between, so the restore always happens.
  tags::TCodePage old = tags::AnsiCodePage();
  tags::SetAnsiCodePage(tags::TCodePage::cpWindows1252);
  for (const TCase& c : cases) {
    TempDir dir;
    ::mkdir(dir.File("sub").c_str(), 0700);
    for (const std::string& f : kFiles) WriteFileBytes(dir.File(f), BytesOf("x"));
    ::mkdir(dir.File("sub/dir.mp3").c_str(), 0700);
    const std::string list = dir.File(c.listName);
    WriteFileBytes(list, BytesOf(Expand(c.text, dir.Path())));
    const TPlaylist read = ReadPlaylist(list);
    EXPECT_EQ(read.Error, "") << c.name;
    std::vector<std::string> got;
    for (const TPlaylistEntry& e : read.Entries) got.push_back(e.Path);
    std::vector<std::string> want;
    // Expected entries are absolute paths in the case's folder, matching what ReadPlaylist
    // returns. In the 8-bit case, each entry resolves to whichever spelling exists on disk: the
    // converted name for one file, the raw byte for the other.
    for (const std::string& e : c.entries) want.push_back(dir.File(e));
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(read.Skipped, c.skipped) << c.name;
    EXPECT_EQ(read.Nested, c.nested) << c.name;
  }
  tags::SetAnsiCodePage(old);
}

// "215.5" seconds becomes 215500 ms. Attributes before the first comma are dropped, and the title
// keeps its later commas. An EXTINF of -1 with no title gives -1 and an empty title, and the third
// entry has no EXTINF of its own. PLS keys are matched in any case, and Length is in whole
// seconds.
TEST(PlaylistFile, ExtinfAndPlsGiveDurationAndTitle) {
  TempDir dir;
  WriteFileBytes(dir.File("a.mp3"), BytesOf("x"));
  WriteFileBytes(dir.File("l.m3u8"),
                 BytesOf("#EXTINF:215.5 tvg-id=\"x\",\xD7\xA9\xD7\x99\xD7\xA8, two\na.mp3\n"
                         "#EXTINF:-1,\na.mp3\na.mp3\n"));
  TPlaylist m3u = ReadPlaylist(dir.File("l.m3u8"));
  ASSERT_EQ(m3u.Entries.size(), 3u);
  EXPECT_EQ(m3u.Entries[0].DurationMs, 215500);
  EXPECT_EQ(tags::ToUtf8(m3u.Entries[0].Title), "\xD7\xA9\xD7\x99\xD7\xA8, two");
  EXPECT_EQ(m3u.Entries[1].DurationMs, -1);
  EXPECT_EQ(m3u.Entries[1].Title, u"");
  EXPECT_EQ(m3u.Entries[2].DurationMs, -1);  // an EXTINF is for one entry only
  WriteFileBytes(dir.File("l.pls"), BytesOf("[Playlist]\nfile1=a.mp3\ntitle1=One\nlength1=61\n"));
  TPlaylist pls = ReadPlaylist(dir.File("l.pls"));
  ASSERT_EQ(pls.Entries.size(), 1u);
  EXPECT_EQ(pls.Entries[0].DurationMs, 61000);
  EXPECT_EQ(pls.Entries[0].Title, u"One");
}

// Each list that cannot or should not be read gives an error naming the path and no entries.
// Refusing a FIFO by its type keeps the read from blocking on it.
TEST(PlaylistFile, TheListItselfIsBounded) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("folder.m3u").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe.m3u").c_str(), 0600), 0);
  {
    // 16 MiB and one byte, as a sparse file.
    WriteFileBytes(dir.File("big.m3u"), BytesOf(""));
    // truncate gives the file a size of 16 MiB plus one byte without writing data, one byte past
    // the limit in the expected message.
    ASSERT_EQ(::truncate(dir.File("big.m3u").c_str(), (16 << 20) + 1), 0);
  }
  const struct {
    const char* name;
    const char* error;
  } cases[] = {{"folder.m3u", "not a regular file"},
               {"pipe.m3u", "not a regular file"},
               {"big.m3u", "larger than the limit of 16 MiB"},
               {"gone.m3u", "does not exist"}};
  for (const auto& c : cases) {
    const TPlaylist read = ReadPlaylist(dir.File(c.name));
    EXPECT_NE(read.Error.find(c.error), std::string::npos) << c.name << ": " << read.Error;
    EXPECT_NE(read.Error.find(dir.File(c.name)), std::string::npos) << read.Error;
    EXPECT_TRUE(read.Entries.empty());
  }
}

// No message when nothing was skipped. Otherwise the count uses singular or plural wording and the
// list's base name, and the note on nested playlists is added only when Nested is above zero.
TEST(PlaylistFile, OneMessageForWhatWasSkipped) {
  TPlaylist list;
  EXPECT_EQ(SkippedEntriesMessage("/m/mix.m3u", list), "");
  list.Skipped = 1;
  EXPECT_EQ(SkippedEntriesMessage("/m/mix.m3u", list),
            "1 entry of \"mix.m3u\" is not a playable MP3 file and was skipped.");
  list.Skipped = 3;
  list.Nested = 1;
  EXPECT_EQ(SkippedEntriesMessage("/m/mix.m3u", list),
            "3 entries of \"mix.m3u\" are not playable MP3 files and were skipped "
            "(playlists inside a playlist are not opened).");
}

// Paths under the list's folder are written relative to it, and the one in "other" stays absolute.
// The name with a raw non-UTF-8 byte is written as a file URI. Names starting with "#" or looking
// like a URI get "./" in front, so they are not read as a comment or a URI. 215400 ms is written
// as 215, and the newline in a title becomes a space.
TEST(PlaylistFile, WritesM3U8ThatReadsBack) {
  TempDir dir;
  ::mkdir(dir.File("music").c_str(), 0700);
  ::mkdir(dir.File("music/sub").c_str(), 0700);
  ::mkdir(dir.File("other").c_str(), 0700);
  const std::vector<TPlaylistEntry> entries = {
      {dir.File("music/a.mp3"), 215400, u"Band - Song"},
      {dir.File("music/sub/\xD7\xA9\xD7\x99\xD7\xA8.mp3"), -1, u""},
      {dir.File("other/b.mp3"), 1000, u"line\nbreak"},
      {dir.File("music/raw\xE9.mp3"), -1, u""},
      {dir.File("music/#1 hit.mp3"), -1, u""},
      {dir.File("music/http:x.mp3"), -1, u""},
  };
  for (const TPlaylistEntry& e : entries) WriteFileBytes(e.Path, BytesOf("x"));
  const std::string list = dir.File("music/list.m3u8");
  std::string error;
  ASSERT_TRUE(WritePlaylist(list, entries, error)) << error;
  const test::Bytes bytes = ReadFileBytes(list);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text,
            "#EXTM3U\n"
            "#EXTINF:215,Band - Song\na.mp3\n"
            "#EXTINF:-1,\nsub/\xD7\xA9\xD7\x99\xD7\xA8.mp3\n"
            "#EXTINF:1,line break\n" +
                dir.File("other/b.mp3") +
                "\n"
                "#EXTINF:-1,\n" +
                PathToFileUri(dir.File("music/raw\xE9.mp3")) +
                "\n"
                "#EXTINF:-1,\n./#1 hit.mp3\n"
                "#EXTINF:-1,\n./http:x.mp3\n");
  const TPlaylist back = ReadPlaylist(list);
  ASSERT_EQ(back.Entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // "./" names the same file.
    std::string want = entries[i].Path;
    // Entries 4 and 5 were written with "./", and the reader keeps it, so their expected path
    // gains "./" right after the folder.
    if (i >= 4) want.insert(dir.File("music/").size(), "./");
    EXPECT_EQ(back.Entries[i].Path, want) << i;
  }
  EXPECT_EQ(back.Skipped, 0);
}

}  // namespace
}  // namespace varlo::player
