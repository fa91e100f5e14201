// The track list kept across starts: saved by a close, restored paused at
// its position, a broken file said in the message box.
#include <QDir>

#include "player/track_list_state.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

class KeptTrackList : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    state = QString::fromStdString(dir.Path()) + "/state";
    QDir().mkpath(state);
    window->setStateFolder(state);
  }
  // A later start without files: a new window on the same folders, knowing
  // the tracks.
  void Restart(const std::vector<std::pair<QString, std::int64_t>>& tracks) {
    ASSERT_TRUE(window->close());
    Reopen(tracks, state);
    window->restoreTrackList();
  }
  TTrackListState Kept() {
    std::string message;
    return LoadTrackListState(TrackListStatePath(QFile::encodeName(state).toStdString()), message);
  }
  QString state;
};

TEST_F(KeptTrackList, CloseAndStartComeBackPausedAtThePlaceWithoutMissingFiles) {
  const QString a = Track("a.mp3"), b = Track("b.mp3"), c = Track("c.mp3");
  for (const QString& t : {a, b, c}) playback->add(t);
  playback->playEntry(1);
  device->Advance(42000);
  QFile::remove(a);
  Restart({{b, 180000}, {c, 180000}});
  EXPECT_EQ(Entries(), QStringList({b, c}));
  EXPECT_EQ(playback->fileIndex(), 0);
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(playback->state(), Playback::Paused);
  EXPECT_NE(device->Mode(), platform::mpPlaying);
  EXPECT_EQ(device->Position(), 42000);
  EXPECT_EQ(window->positionBar()->position(), 42000);
  EXPECT_FALSE(window->tickTimer()->enabled());
  EXPECT_TRUE(Messages().isEmpty());
  // Play takes it up where it stood.
  playback->play();
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_EQ(device->Position(), 42000);
}

// A later start handed entry 4 over to play; the list goes on from entry 0,
// but what is kept is what plays.
TEST_F(KeptTrackList, TheEntryKeptIsTheOnePlayingAfterAHandOff) {
  std::vector<std::pair<QString, std::int64_t>> tracks;
  for (int i = 0; i < 5; ++i) {
    tracks.push_back({Track("t" + std::to_string(i) + ".mp3"), 180000});
    playback->add(tracks.back().first);
  }
  playback->playEntry(0);
  playback->load(tracks[4].first);
  device->Advance(3157);
  ASSERT_EQ(playback->fileIndex(), 0);
  Restart(tracks);
  EXPECT_EQ(Kept().Current, 4);
  EXPECT_EQ(Kept().PositionMs, 3157);
  EXPECT_EQ(Playing(), tracks[4].first);
  EXPECT_EQ(device->Position(), 3157);
  EXPECT_EQ(playback->current(), 4);
}

TEST_F(KeptTrackList, BrokenFileIsSaidAndTheBarShowsNoOldPlace) {
  window->positionBar()->setMax(100000);
  window->positionBar()->setPosition(50000);
  QFile f(QFile::decodeName(TrackListStatePath(QFile::encodeName(state).toStdString()).c_str()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\x01\x02 not a track list");
  f.close();
  window->restoreTrackList();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_EQ(window->positionBar()->position(), 0);
}

TEST_F(KeptTrackList, AListHandedOverMeanwhileStays) {
  const QString a = Track("a.mp3"), b = Track("b.mp3");
  TTrackListState kept;
  kept.Files = {QFile::encodeName(a).toStdString()};
  kept.Current = 0;
  std::string error;
  ASSERT_TRUE(SaveTrackListState(TrackListStatePath(QFile::encodeName(state).toStdString()), kept,
                                 error));
  playback->add(b);
  window->restoreTrackList();
  EXPECT_EQ(Entries(), QStringList({b}));
}

}  // namespace
}  // namespace varlo::player::ui::test
