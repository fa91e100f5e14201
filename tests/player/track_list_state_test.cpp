/*
 * Tests saving and loading the player's track list state, which holds the file list, the current
 * index and the position in milliseconds. Each test builds a TTrackListState in a temporary
 * folder, saves it with SaveTrackListState to the path from TrackListStatePath and reads it back
 * with LoadTrackListState, which reports problems through its message argument. The cases cover
 * names kept byte for byte, entries whose files are gone, a missing state file, broken files set
 * aside with a .broken suffix, and failed saves that leave the old file alone.
 */
#include "player/track_list_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "player/whole_file.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::BytesOf;
using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Every file is created on disk because the load drops entries whose files do not exist. Without
// the writes, the round trip would come back empty.
TEST(TrackListState, RoundTripKeepsNamesAsBytes) {
  TempDir dir;
  // A Hebrew name, a Latin-1 name that is not UTF-8, and a name with "%",
  // a newline and a carriage return in it.
  const std::vector<std::string> names = {"\xD7\xA9\xD7\x99\xD7\xA8.mp3", "caf\xE9.mp3",
                                          "100% a\nb\rc.mp3", "plain.MP3"};
  TTrackListState state;
  for (const std::string& n : names) {
    state.Files.push_back(dir.File(n));
    WriteFileBytes(state.Files.back(), BytesOf("x"));
  }
  // Index 2 points at the name with "%", a newline and a carriage return, so the index and the
  // hardest name are checked together.
  state.Current = 2;
  state.PositionMs = 65432;
  const std::string path = TrackListStatePath(dir.Path());
  std::string error, message;
  ASSERT_TRUE(SaveTrackListState(path, state, error)) << error;
  const TTrackListState back = LoadTrackListState(path, message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(back.Files, state.Files);
  EXPECT_EQ(back.Current, 2);
  EXPECT_EQ(back.PositionMs, 65432);
  // One entry a line, UTF-8 left readable.
  const std::string text = TrackListStateText(state);
  EXPECT_NE(text.find("/\xD7\xA9\xD7\x99\xD7\xA8.mp3\n"), std::string::npos) << text;
  // The byte that is not UTF-8 is written as an uppercase %-escape, while the UTF-8 name above
  // passes through unchanged.
  EXPECT_NE(text.find("/caf%E9.mp3\n"), std::string::npos) << text;
  // A literal "%" becomes %25 so it is not read back as the start of an escape. The newline and
  // carriage return become %0A and %0D so each entry stays on one line.
  EXPECT_NE(text.find("/100%25 a%0Ab%0Dc.mp3\n"), std::string::npos) << text;
}

TEST(TrackListState, MissingFilesAreDroppedSilently) {
  // Each case lists which numbered files exist, the saved Current, and the Current and PositionMs
  // expected after the load. The saved position is 5000 in every case.
  const struct {
    std::vector<bool> present;
    int current;
    int wantCurrent;
    std::int64_t wantPosition;
  } cases[] = {
      {{true, true, true}, 1, 1, 5000},
      {{false, true, true}, 1, 0, 5000},  // an earlier entry gone: the index moves
      {{true, false, true}, 1, 1, 0},     // the current entry gone: the next, from its start
      {{true, true, false}, 2, -1, 0},    // nothing after it
      {{false, false, false}, 0, -1, 0},
      {{true, true}, -1, -1, 0},
  };
  // In the second case file 0 is missing, so the kept files are 1 and 2 and saved index 1 moves to
  // 0 with its position kept. In the third case the current file 1 is gone, so file 2 takes index
  // 1 and starts from 0.
  for (const auto& c : cases) {
    TempDir dir;
    TTrackListState state;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < c.present.size(); ++i) {
      state.Files.push_back(dir.File(std::to_string(i) + ".mp3"));
      if (c.present[i]) {
        WriteFileBytes(state.Files.back(), BytesOf("x"));
        kept.push_back(state.Files.back());
      }
    }
    state.Current = c.current;
    state.PositionMs = 5000;
    const std::string path = TrackListStatePath(dir.Path());
    std::string error, message;
    ASSERT_TRUE(SaveTrackListState(path, state, error)) << error;
    const TTrackListState back = LoadTrackListState(path, message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(back.Files, kept);
    EXPECT_EQ(back.Current, c.wantCurrent) << c.current;
    EXPECT_EQ(back.PositionMs, c.wantPosition) << c.current;
  }
}

TEST(TrackListState, NoFileIsAnEmptyListWithoutMessage) {
  TempDir dir;
  std::string message;
  const TTrackListState state = LoadTrackListState(TrackListStatePath(dir.Path()), message);
  EXPECT_TRUE(state.Files.empty());
  EXPECT_EQ(state.Current, -1);
  EXPECT_EQ(message, "");
}

TEST(TrackListState, ABrokenFileIsSetAsideWithAMessage) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "empty"},
      {"[frmMP3Player]\nShowCmd=1\n", "not a track list"},
      {"VarloPlayer track list 1\ncurrent=x\n", "line 2: a current entry that is not a number"},
      {"VarloPlayer track list 1\nrelative.mp3\n", "line 2: not an absolute path"},
      {"VarloPlayer track list 1\n/a%4.mp3\n", "line 2: a broken %-escape"},
      {"VarloPlayer track list 1\n/a.mp3%\n", "a broken %-escape"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = TrackListStatePath(dir.Path());
    WriteFileBytes(path, BytesOf(c.text));
    std::string message;
    const TTrackListState state = LoadTrackListState(path, message);
    EXPECT_TRUE(state.Files.empty());
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("set aside as \"" + path + ".broken\""), std::string::npos) << message;
    // Only the renamed file is left in the folder, so the load moves the bad file rather than
    // copying it.
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"VarloPlayer.tracks.broken"});
    EXPECT_EQ(ReadFileBytes(path + ".broken"), BytesOf(c.text));
  }
  // A folder in its place is set aside too.
  TempDir dir;
  const std::string path = TrackListStatePath(dir.Path());
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  std::string message;
  LoadTrackListState(path, message);
  EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
}

TEST(TrackListState, ASaveWithoutTheStateFolderFails) {
  TempDir dir;
  TTrackListState state;
  state.Files = {"/x.mp3"};
  std::string error;
  EXPECT_FALSE(SaveTrackListState(dir.File("none/VarloPlayer.tracks"), state, error));
  EXPECT_NE(error, "");
}

TEST(TrackListState, AFailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string path = TrackListStatePath(dir.Path());
  WriteFileBytes(path, BytesOf("VarloPlayer track list 1\n"));
  std::string error;
  TTrackListState state;
  state.Files = {"/x.mp3"};
  // A read-only folder (0500) stops a new file from being created in it, so the save has to fail.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0500), 0);
  const bool saved = SaveTrackListState(path, state, error);
  ::chmod(dir.Path().c_str(), 0700);
  // Permissions are restored before the skip so the temporary folder can still be removed. Root
  // ignores the mode bits, so the failure cannot be checked as root.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadFileBytes(path), BytesOf("VarloPlayer track list 1\n"));
}

}  // namespace
}  // namespace varlo::player
