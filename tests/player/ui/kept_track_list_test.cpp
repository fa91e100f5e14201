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
    window->SetStateFolder(state);
  }
  // A later start: a new window on the same folders, knowing the tracks.
  void Restart(const std::vector<std::pair<QString, std::int64_t>>& tracks) {
    ASSERT_TRUE(window->close());
    window.reset();
    window = std::make_unique<PlayerWindow>(QString::fromStdString(dir.Path()));
    auto fake = std::make_unique<platform::TFakeMediaDevice>();
    device = fake.get();
    for (const auto& [name, length] : tracks)
      device->AddTrack(QFile::encodeName(name).toStdString(), length);
    window->mediaPlayer()->SetDevice(std::move(fake));
    window->SetStateFolder(state);
    window->FirstRun();
    window->show();
    window->RestoreTrackList();
  }
  QString state;
};

TEST_F(KeptTrackList, CloseAndStartComeBackPausedAtThePlaceWithoutMissingFiles) {
  const QString a = Track("a.mp3"), b = Track("b.mp3"), c = Track("c.mp3");
  for (const QString& t : {a, b, c}) window->AddToList(t);
  window->SetFileIndex(1);
  window->LoadFile(b);
  device->Advance(42000);
  QFile::remove(a);
  Restart({{b, 180000}, {c, 180000}});
  EXPECT_EQ(Entries(), QStringList({b, c}));
  EXPECT_EQ(window->FileIndex(), 0);
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(device->Mode(), platform::mpPaused);
  EXPECT_EQ(device->Position(), 42000);
  EXPECT_EQ(window->positionBar()->Position(), 42000);
  EXPECT_FALSE(window->tickTimer()->Enabled());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KeptTrackList, BrokenFileIsSaidAndTheBarShowsNoOldPlace) {
  window->positionBar()->SetMax(100000);
  window->positionBar()->SetPosition(50000);
  QFile f(QFile::decodeName(TrackListStatePath(QFile::encodeName(state).toStdString()).c_str()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\x01\x02 not a track list");
  f.close();
  window->RestoreTrackList();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_EQ(window->positionBar()->Position(), 0);
}

TEST_F(KeptTrackList, AListHandedOverMeanwhileStays) {
  const QString a = Track("a.mp3"), b = Track("b.mp3");
  TTrackListState kept;
  kept.Files = {QFile::encodeName(a).toStdString()};
  kept.Current = 0;
  std::string error;
  ASSERT_TRUE(SaveTrackListState(TrackListStatePath(QFile::encodeName(state).toStdString()), kept,
                                 error));
  window->AddToList(b);
  window->RestoreTrackList();
  EXPECT_EQ(Entries(), QStringList({b}));
}

}  // namespace
}  // namespace varlo::player::ui::test
