// The lyrics timing shift kept per track across starts, beside nothing of
// the user's own files.
#include "player/lyrics_shift_store.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

using namespace varlo::player;
using namespace varlo::test;

// A path with a real line break and the literal text %0A: both must come back from the store's
// file as one key and not be confused with each other.
TEST(LyricsShiftStore, KeepsTheShiftOfEachTrackAcrossStarts) {
  TempDir state;
  const std::string odd = "/music/line\nbreak %0A.mp3";
  {
    TLyricsShiftStore store(state.Path());
    EXPECT_EQ(store.Shift("/music/a.mp3"), 0);
    std::string error;
    ASSERT_TRUE(store.SetShift("/music/a.mp3", 300, error)) << error;
    // One step back, which reads back below as -100.
    ASSERT_TRUE(store.SetShift(odd, -kLyricsShiftStepMs, error)) << error;
    ASSERT_TRUE(store.SetShift("/music/b.mp3", 200, error)) << error;
    ASSERT_TRUE(store.SetShift("/music/b.mp3", 0, error)) << error;
    // Far past the limit: the save still succeeds, and the value comes back as kMaxLyricsShiftMs.
    ASSERT_TRUE(store.SetShift("/music/c.mp3", 99999999, error)) << error;
  }
  // A trailing slash on the folder must still find the same file.
  TLyricsShiftStore again(state.Path() + "/");
  EXPECT_EQ(again.Shift("/music/a.mp3"), 300);
  EXPECT_EQ(again.Shift(odd), -100);
  EXPECT_EQ(again.Shift("/music/b.mp3"), 0) << "a shift of 0 is forgotten";
  EXPECT_EQ(again.Shift("/music/c.mp3"), kMaxLyricsShiftMs);
  // Saving leaves only the one store file in the folder, with no side files.
  EXPECT_EQ(FolderEntries(state.Path()), std::set<std::string>{kLyricsShiftFileName});
}

TEST(LyricsShiftStore, ABrokenFileCountsAsEmptyAndStaysUntilTheNextSave) {
  TempDir state;
  const std::string path = state.File(kLyricsShiftFileName);
  struct Case {
    const char* name;
    std::string text;
    std::int64_t shift;
  } cases[] = {
      {"foreign first line", "something else\n100\t/a.mp3\n", 0},
      {"bad lines skipped", "VarloPlayer lyrics timing 1\nx\t/a.mp3\n100/a.mp3\n\t\n-200\t/a.mp3",
       -200},
      {"binary", std::string("\0\xFF\n\t", 4), 0},
  };
  // In the bad-lines case only the last line counts, because it has a number, a tab and a path,
  // even with no final line break. The non-number, the line without a tab and the blank tab line
  // are passed over.
  for (const auto& c : cases) {
    WriteFileBytes(path, BytesOf(c.text));
    TLyricsShiftStore store(state.Path());
    EXPECT_EQ(store.Shift("/a.mp3"), c.shift) << c.name;
    // Loading never rewrites a broken file; it is replaced only when a shift is next saved.
    EXPECT_EQ(ReadFileBytes(path), BytesOf(c.text)) << c.name;
  }
}

TEST(LyricsShiftStore, AFailedSaveSaysWhyAndTheShiftHoldsForTheRun) {
  TempDir state;
  TLyricsShiftStore store(state.Path() + "/no/such/folder");
  std::string error;
  EXPECT_FALSE(store.SetShift("/a.mp3", 100, error));
  EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
  EXPECT_EQ(store.Shift("/a.mp3"), 100);
}
