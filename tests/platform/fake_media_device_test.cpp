/*
 * Checks the fake device tests rely on: its clock advances only while playing and stops at the
 * track's length, every command is recorded even when it throws, status queries are only counted,
 * and a failed Open leaves no file open.
 */
#include "support/fake_media_device.h"

#include <gtest/gtest.h>

using namespace varlo::platform;

namespace {

TEST(FakeMediaDevice, ClockMovesOnlyWhilePlayingAndStopsAtTheEnd) {
  TFakeMediaDevice d;
  d.AddTrack("a.mp3", 1000);
  d.Open("a.mp3");
  // Advancing before Play leaves the position at 0.
  d.Advance(100);
  EXPECT_EQ(d.Position(), 0);
  d.Play();
  d.Advance(400);
  EXPECT_EQ(d.Position(), 400);
  d.Pause();
  d.Advance(100);
  EXPECT_EQ(d.Position(), 400);
  d.Resume();
  d.Advance(599);
  // One millisecond short of the 1000 ms length the fake is still playing.
  EXPECT_EQ(d.Position(), 999);
  EXPECT_EQ(d.Mode(), mpPlaying);
  // Overshooting clamps the position at the length and switches the mode to stopped.
  d.Advance(5000);
  EXPECT_EQ(d.Position(), 1000);
  EXPECT_EQ(d.Mode(), mpStopped);
  // A negative step never moves the clock back.
  d.Advance(-50);
  EXPECT_EQ(d.Position(), 1000);
}

TEST(FakeMediaDevice, RecordsCommandsAndCountsQueries) {
  TFakeMediaDevice d;
  d.AddTrack("a.mp3", 1000);
  d.SetVolume(200);
  // The failing Open is recorded all the same, as the expected list shows.
  EXPECT_THROW(d.Open("b.mp3"), EMediaError);
  d.Open("a.mp3");
  d.Seek(300);
  d.Play();
  // Position and Length are counted as status queries and do not appear among the recorded calls.
  d.Position();
  d.Length();
  d.Close();
  // Stop after Close throws, yet it is still recorded.
  EXPECT_THROW(d.Stop(), EMediaError);
  const std::vector<std::string> expected = {
      "SetVolume 200", "Open b.mp3", "Open a.mp3", "Seek 300", "Play", "Close", "Stop"};
  EXPECT_EQ(d.Calls(), expected);
  EXPECT_EQ(d.StatusQueries(), 2);
  d.ClearCalls();
  EXPECT_TRUE(d.Calls().empty());
}

TEST(FakeMediaDevice, FileNameIsTheOpenTrack) {
  TFakeMediaDevice d;
  d.AddTrack("a.mp3", 10);
  d.Open("a.mp3");
  EXPECT_EQ(d.FileName(), "a.mp3");
  EXPECT_THROW(d.Open("missing.mp3"), EMediaError);
  // A failed Open leaves no track open, even after a successful one.
  EXPECT_EQ(d.FileName(), "");
}

}  // namespace
