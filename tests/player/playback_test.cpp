// The playback object on the silent test device (whose clock moves only when
// told) and on the real decoder: what it plays, in which order, and what it
// tells by its signals.
#include "player/playback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/mpg123_device.h"
#include "support/fake_media_device.h"
#include "support/tag_frames.h"
#include "support/test_env.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using platform::TFakeMediaDevice;

// Each test gets a Playback that owns a fake device. The fixture keeps a raw pointer to that
// device so it can move the device's clock and look at what it was told to do.
class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<TFakeMediaDevice>();
    // The pointer is taken before the move, because the unique_ptr is empty after it. The object
    // lives on inside Playback for the rest of the test.
    device = fake.get();
    playback = std::make_unique<Playback>(std::move(fake));
  }

  // A file the device plays for lengthMs; lengthMs < 0: one it cannot play.
  QString Track(const std::string& name, std::int64_t lengthMs = 180000) {
    const std::string path = dir.File(name);
    // The bytes are never audio. Whether the file plays depends only on registering it with the
    // fake device, so a negative length leaves it unregistered and opening it fails.
    varlo::test::WriteFileBytes(path, varlo::test::BytesOf("not audio"));
    if (lengthMs >= 0) device->AddTrack(path, lengthMs);
    return QString::fromStdString(path);
  }
  QStringList List(int count, std::int64_t lengthMs = 180000) {
    QStringList out;
    // The names run t0.mp3, t1.mp3, and so on, so entry i of the list is the i-th file.
    for (int i = 0; i < count; ++i) out << Track("t" + std::to_string(i) + ".mp3", lengthMs);
    playback->add(out);
    return out;
  }
  // What the device has open, which can differ from the list's current entry.
  QString Playing() const { return QString::fromStdString(device->FileName()); }
  // The device plays on; an end it reaches is taken up as in use.
  void Advance(std::int64_t ms) {
    device->Advance(ms);
    // Delivers the signals the device queued, such as reaching the end, so Playback reacts to them
    // as it would in use.
    QCoreApplication::processEvents();
  }
  // Moves the clock exactly onto the end of the open track.
  void RunOut() { Advance(device->Length() - device->Position()); }

  varlo::test::TempDir dir;
  TFakeMediaDevice* device = nullptr;
  std::unique_ptr<Playback> playback;
};

// Each case loads one file and checks the result, the running count of failures and whether the
// file joined the list. A missing file or one without the mp3 extension is passed over silently. A
// folder named .mp3 is reported with the system's error text. The unplayable file is listed and
// reported. The extension check ignores case, as good.MP3 shows.
TEST_F(PlaybackTest, LoadPassesOverWhatIsNotAnMp3AndTellsWhatCannotPlay) {
  QSignalSpy failed(playback.get(), &Playback::openFailed);
  QSignalSpy changed(playback.get(), &Playback::trackChanged);
  const QString good = Track("good.MP3"), bad = Track("bad.mp3", -1);
  std::filesystem::create_directory(dir.File("folder.mp3"));
  struct Case {
    QString file;
    bool plays;
    int failures;
    bool listed;
  };
  const Case cases[] = {
      {good, true, 0, true},
      {Track("notes.txt"), false, 0, false},
      {QString::fromStdString(dir.File("gone.mp3")), false, 0, false},
      {QString::fromStdString(dir.File("folder.mp3")), false, 1, false},
      {bad, false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const Playback::State before = playback->state();
    EXPECT_EQ(playback->load(c.file), c.plays);
    EXPECT_EQ(failed.count(), c.failures);
    EXPECT_EQ(playback->tracks()->indexOf(c.file) >= 0, c.listed);
    // What is passed over leaves the track before playing.
    if (!c.plays && failed.count() == 0) EXPECT_EQ(playback->state(), before);
  }
  // The second argument of openFailed is the message. The folder's message is the path followed by
  // the system's text for a directory.
  EXPECT_EQ(failed.at(0).at(1).toString(),
            dir.File("folder.mp3").c_str() + QString(": Is a directory"));
  EXPECT_EQ(failed.at(1).at(1).toString(), bad + " holds no MPEG audio");
  // The bad file closed the good one: nothing plays, and that is a change of track.
  EXPECT_EQ(playback->state(), Playback::Stopped);
  EXPECT_FALSE(playback->isOpen());
  EXPECT_TRUE(playback->currentFile().isEmpty());
  // Two changes: the good file opening, then the bad one closing it and leaving nothing open.
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(PlaybackTest, AChoiceLeavesThePlaceADropAndNextMoveIt) {
  const QStringList t = List(6);
  playback->playEntry(0);
  playback->load(t[4]);
  // Loading a listed file makes it current, but the place the list goes on from stays at entry 0,
  // so Next goes to entry 1. playEntry moves both, so the end of entry 3 leads on to entry 4.
  EXPECT_EQ(playback->current(), 4);
  EXPECT_EQ(playback->fileIndex(), 0);
  playback->next();
  EXPECT_EQ(Playing(), t[1]);
  EXPECT_EQ(playback->fileIndex(), 1);
  playback->playEntry(3);
  RunOut();
  EXPECT_EQ(Playing(), t[4]);
  EXPECT_EQ(playback->fileIndex(), 4);
}

TEST_F(PlaybackTest, NextPassesOverMissingEntriesStopsAtAFailureAndAtTheEnd) {
  const QString a = Track("a.mp3", 1000), c = Track("c.mp3", 1000), e = Track("e.mp3", 1000);
  playback->add(
      {a, QString::fromStdString(dir.File("gone.mp3")), Track("b.txt"), c, Track("d.mp3", -1), e});
  QSignalSpy failed(playback.get(), &Playback::openFailed);
  playback->playEntry(0);
  RunOut();
  EXPECT_EQ(Playing(), c);
  // After a ends, the missing file and the text file are passed over, landing on c at index 3.
  EXPECT_EQ(playback->fileIndex(), 3);
  // An entry that cannot be played is told, and the player stays silent.
  RunOut();
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(playback->state(), Playback::Stopped);
  EXPECT_EQ(playback->fileIndex(), 4);
  playback->next();
  EXPECT_EQ(Playing(), e);
  RunOut();
  EXPECT_EQ(playback->state(), Playback::Stopped);
  // After the last entry the place is one past the end (6 of 6), and nothing follows.
  EXPECT_EQ(playback->fileIndex(), 6);
  EXPECT_FALSE(playback->hasNext());
  device->ClearCalls();
  playback->next();
  // Next at the end of the list only stops the device; it opens nothing.
  EXPECT_EQ(device->Calls(), std::vector<std::string>({"Stop"}));
  EXPECT_EQ(playback->fileIndex(), 6);
}

TEST_F(PlaybackTest, WithAutoContinueOffAnEndStops) {
  const QStringList t = List(2, 1000);
  playback->setAutoContinue(false);
  playback->playEntry(0);
  QSignalSpy ended(playback.get(), &Playback::trackEnded);
  RunOut();
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(Playing(), t[0]);
  EXPECT_EQ(playback->state(), Playback::Stopped);
  // With auto-continue off, the end leaves the track at its full length, stopped, with trackEnded
  // told once.
  EXPECT_EQ(playback->position(), 1000);
  // Play starts it over; Next moves on all the same.
  playback->play();
  EXPECT_EQ(playback->position(), 0);
  playback->next();
  EXPECT_EQ(Playing(), t[1]);
}

TEST_F(PlaybackTest, PreviousGoesBackWithinThreeSecondsAndRestartsAfter) {
  const QStringList t = List(3);
  playback->playEntry(1);
  struct Case {
    std::int64_t at;
    int entry;
    std::int64_t position;
  };
  // The first case restarts entry 1, because more than kRestartAfterMs has passed. The second,
  // exactly at the limit, goes back to entry 0, so the limit itself still counts as "within". The
  // third is at the first entry, so it can only restart entry 0. Each case advances from 0,
  // because every previous() puts the position back to 0.
  const Case cases[] = {
      {Playback::kRestartAfterMs + 1, 1, 0}, {Playback::kRestartAfterMs, 0, 0}, {500, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    device->Advance(c.at);
    playback->previous();
    EXPECT_EQ(Playing(), t[c.entry]);
    EXPECT_EQ(playback->position(), c.position);
    EXPECT_EQ(playback->state(), Playback::Playing);
  }
}

TEST_F(PlaybackTest, SeekKeepsTheStateAndIsToldOnlyWhenSomeoneSeeks) {
  List(1, 60000);
  playback->playEntry(0);
  QSignalSpy seeked(playback.get(), &Playback::seeked);
  QSignalSpy states(playback.get(), &Playback::stateChanged);
  QSignalSpy positions(playback.get(), &Playback::positionChanged);
  device->Advance(5000);
  // Position reports come from the clock. The loop pumps events for up to 30 s until one arrives,
  // and that report must not count as a seek.
  ASSERT_TRUE(varlo::test::WaitUntil([&] { return !positions.isEmpty(); }, 30000,
                                     [] { QCoreApplication::processEvents(); }));
  EXPECT_EQ(positions.last().at(0).value<std::int64_t>(), 5000);
  EXPECT_TRUE(seeked.isEmpty());
  struct Case {
    void (Playback::*set)();
    Playback::State state;
    platform::TMPModes mode;
  };
  const Case cases[] = {{&Playback::play, Playback::Playing, platform::mpPlaying},
                        {&Playback::pause, Playback::Paused, platform::mpPaused},
                        {&Playback::stop, Playback::Stopped, platform::mpStopped}};
  std::int64_t target = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    (playback.get()->*c.set)();
    states.clear();
    playback->seek(target);
    EXPECT_EQ(playback->state(), c.state);
    EXPECT_EQ(device->Mode(), c.mode);
    EXPECT_EQ(device->Position(), target);
    EXPECT_EQ(seeked.last().at(0).value<std::int64_t>(), target);
    EXPECT_TRUE(states.isEmpty());
    target += 1000;
  }
  EXPECT_EQ(seeked.count(), 3);
  // Not onto the very end, from where a play would start over.
  playback->seek(60000);
  EXPECT_EQ(device->Position(), 59999);
}

TEST_F(PlaybackTest, StatesAreToldOnceEach) {
  List(2);
  QSignalSpy states(playback.get(), &Playback::stateChanged);
  // With nothing loaded, play starts the list's first entry.
  playback->play();  // nothing loaded: the list's first entry
  playback->pause();
  playback->pause();
  playback->playPause();
  playback->stop();
  playback->stop();
  playback->playPause();
  // Repeated pause and stop tell nothing, and Next while playing keeps Playing, so five states are
  // told in all.
  playback->next();  // a new track, playing on
  std::vector<Playback::State> told;
  for (const auto& args : states) told.push_back(args.at(0).value<Playback::State>());
  EXPECT_EQ(told,
            std::vector<Playback::State>({Playback::Playing, Playback::Paused, Playback::Playing,
                                          Playback::Stopped, Playback::Playing}));
}

TEST_F(PlaybackTest, VolumeGoesToEveryTrackAndIsToldWhenItChanges) {
  const QStringList t = List(2);
  QSignalSpy volumes(playback.get(), &Playback::volumeChanged);
  // 300 is told, 300 again is not, and 5000 is held to 1000 and told, so two signals.
  playback->setVolume(300);
  playback->setVolume(300);
  playback->setVolume(5000);
  EXPECT_EQ(volumes.count(), 2);
  EXPECT_EQ(playback->volume(), 1000);
  playback->setVolume(250);
  playback->playEntry(0);
  // The volume set before any track is open is given to the device at open, and again on the next
  // track.
  EXPECT_EQ(device->Volume(), 250);
  playback->next();
  EXPECT_EQ(device->Volume(), 250);
}

TEST_F(PlaybackTest, RemovingAndMovingKeepWhatPlaysAndWhereTheListGoesOn) {
  const QStringList t = List(6);
  playback->playEntry(2);
  QSignalSpy listed(playback.get(), &Playback::listChanged);
  // The playing entry moves with its row, so both current() and fileIndex() follow it to 5.
  playback->move(2, 5);
  EXPECT_EQ(playback->current(), 5);
  EXPECT_EQ(playback->fileIndex(), 5);
  playback->move(5, 2);
  // The playing entry leaves the list; the sound goes on, and Next plays the
  // entry that followed it.
  playback->remove({0, 2});
  // Two moves and one remove, one listChanged each.
  EXPECT_EQ(listed.count(), 3);
  EXPECT_EQ(playback->current(), -1);
  EXPECT_EQ(Playing(), t[2]);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  playback->next();
  EXPECT_EQ(Playing(), t[3]);
  // After removing entries 0 and 2 the list is t1, t3, t4, t5. Next plays t3, the entry that
  // followed the removed one, now at index 1.
  EXPECT_EQ(playback->current(), 1);
  // The lookup ignores letter case: the upper-cased path of t5 is still found at index 3.
  EXPECT_EQ(playback->tracks()->indexOf(t[5].toUpper()), 3);
}

TEST_F(PlaybackTest, RestoreLoadsPausedAtThePlaceWithoutASound) {
  const QStringList t = List(3);
  QSignalSpy states(playback.get(), &Playback::stateChanged);
  // restore opens entry 1 at 42 s and reports Paused, but the device stays stopped and is never
  // told to Play, so no sound is made until play().
  EXPECT_TRUE(playback->restore(1, 42000));
  EXPECT_EQ(playback->state(), Playback::Paused);
  EXPECT_EQ(playback->fileIndex(), 1);
  EXPECT_EQ(device->Position(), 42000);
  EXPECT_EQ(device->Mode(), platform::mpStopped);
  EXPECT_TRUE(std::find(device->Calls().begin(), device->Calls().end(), "Play") ==
              device->Calls().end());
  playback->play();
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_EQ(device->Position(), 42000);
}

TEST_F(PlaybackTest, RepeatOneRepeatAllAndShuffle) {
  const QStringList t = List(4, 1000);
  QSignalSpy modes(playback.get(), &Playback::modesChanged);
  playback->setRepeat(rmOne);
  playback->playEntry(1);
  QSignalSpy changed(playback.get(), &Playback::trackChanged);
  RunOut();
  EXPECT_EQ(Playing(), t[1]);
  // Repeat one replays entry 1, and that still counts as one track change.
  EXPECT_EQ(changed.count(), 1);
  playback->setRepeat(rmAll);
  playback->playEntry(3);
  RunOut();
  EXPECT_EQ(Playing(), t[0]);
  playback->setShuffle(true);
  playback->setShuffle(true);
  // Three mode changes: repeat one, repeat all, and shuffle on. Setting shuffle on twice tells it
  // once.
  EXPECT_EQ(modes.count(), 3);
  QStringList played{Playing()};
  for (int i = 0; i < 3; ++i) {
    RunOut();
    played << Playing();
  }
  // Under shuffle with repeat all, the four tracks played form one full round of distinct entries,
  // and more still follows.
  EXPECT_EQ(std::set<QString>(played.begin(), played.end()).size(), 4u);
  EXPECT_TRUE(playback->hasNext());
}

// ---- the next track made ready, and following without a gap ----

TEST_F(PlaybackTest, TheNextTrackIsMadeReadyNearTheEndAndFollowsWithoutAnOpen) {
  const QStringList t = List(3, 60000);
  QSignalSpy opening(playback.get(), &Playback::aboutToOpen);
  playback->playEntry(0);
  EXPECT_EQ(device->NextFileName(), "");
  // Still farther from the end than kPrepareAheadMs, so nothing is made ready yet.
  playback->seek(60000 - Playback::kPrepareAheadMs - 1000);
  EXPECT_EQ(device->NextFileName(), "");
  // Within reach of the end the clock makes it ready; a seek does at once.
  playback->seek(60000 - Playback::kPrepareAheadMs + 1000);
  EXPECT_EQ(device->NextFileName(), t[1].toStdString());
  EXPECT_EQ(opening.count(), 2);
  EXPECT_EQ(opening.last().at(0).toString(), t[1]);
  QSignalSpy changed(playback.get(), &Playback::trackChanged);
  QSignalSpy ended(playback.get(), &Playback::trackEnded);
  QSignalSpy states(playback.get(), &Playback::stateChanged);
  device->ClearCalls();
  RunOut();
  // The device went on by itself. Playback reports one end and one change, with no state change,
  // and now points at t1 from position 0.
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(states.isEmpty());
  EXPECT_EQ(Playing(), t[1]);
  EXPECT_EQ(playback->currentFile(), t[1]);
  EXPECT_EQ(playback->current(), 1);
  EXPECT_EQ(playback->fileIndex(), 1);
  EXPECT_EQ(playback->position(), 0);
  // The device went on by itself: nothing was opened, played or stopped.
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(PlaybackTest, WhatIsReadyFollowsEveryChangeOfWhatComesNext) {
  // Short tracks: the next is made ready as each starts.
  const QStringList t = List(4, 1000);
  playback->playEntry(0);
  EXPECT_EQ(device->NextFileName(), t[1].toStdString());
  const struct {
    const char* what;
    std::function<void()> change;
    QString next;
  } cases[] = {
      {"removed", [&] { playback->remove({1}); }, t[2]},
      {"moved up", [&] { playback->move(2, 1); }, t[3]},
      {"repeat one", [&] { playback->setRepeat(rmOne); }, t[0]},
      {"repeat off, auto-continue off",
       [&] {
         playback->setRepeat(rmOff);
         playback->setAutoContinue(false);
       },
       QString()},
      {"auto-continue on", [&] { playback->setAutoContinue(true); }, t[3]},
      {"gapless off", [&] { playback->setGapless(false); }, QString()},
      {"gapless on", [&] { playback->setGapless(true); }, t[3]},
      // The queue comes first.
      {"queued", [&] { playback->toggleQueued({0}); }, t[0]},
      {"out of the queue", [&] { playback->toggleQueued({0}); }, t[3]},
      {"cleared", [&] { playback->clear(); }, QString()},
      {"added", [&] { playback->add(t[1]); }, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(device->NextFileName(), c.next.toStdString());
  }
  // A queued entry follows, leaves the queue, and the list goes on from it.
  playback->add({t[2], t[3]});
  ASSERT_EQ(playback->tracks()->text(2), t[3]);
  playback->playEntry(0);
  // Entries are queued in the order given, 2 then 1, so t3 (index 2) is ready first.
  playback->toggleQueued({2, 1});
  EXPECT_EQ(device->NextFileName(), t[3].toStdString());
  RunOut();
  EXPECT_EQ(playback->current(), 2);
  EXPECT_EQ(playback->tracks()->queue().size(), 1u);
  EXPECT_EQ(device->NextFileName(), t[2].toStdString());
  RunOut();
  EXPECT_TRUE(playback->tracks()->queue().empty());
  // After the last queued entry, entry 1, has played, the list goes on from it, so t3 at index 2
  // is ready next.
  EXPECT_EQ(playback->fileIndex(), 1);
  EXPECT_EQ(device->NextFileName(), t[3].toStdString());
  playback->clear();
  // Under shuffle, what is ready is what then plays.
  playback->add({t[2], t[3]});
  playback->setShuffle(true);
  playback->setRepeat(rmAll);
  for (int i = 0; i < 8; ++i) {
    const std::string ready = device->NextFileName();
    ASSERT_FALSE(ready.empty());
    RunOut();
    // Under shuffle the entry made ready is what then plays, so shuffle picks the next entry once,
    // not again at the end.
    EXPECT_EQ(device->FileName(), ready);
  }
}

TEST_F(PlaybackTest, ATrackThatCannotFollowIsOpenedAtTheEndAsBefore) {
  const QString a = Track("a.mp3", 1000), b = Track("b.mp3", -1);
  // b is registered after all, with an extra value that keeps it from being made ready ahead, as
  // the empty NextFileName shows.
  device->AddTrack(b.toStdString(), 1000, 48000);
  const QString c = Track("c.mp3", -1);
  playback->add({a, b, c});
  playback->playEntry(0);
  EXPECT_EQ(device->NextFileName(), "");
  device->ClearCalls();
  RunOut();
  EXPECT_EQ(Playing(), b);
  // So b is opened the usual way at the end, and Open is the first call the device gets.
  EXPECT_EQ(device->Calls().front(), "Open " + b.toStdString());
  // One that cannot be played is told when it is due, not when it was tried.
  QSignalSpy failed(playback.get(), &Playback::openFailed);
  EXPECT_EQ(device->NextFileName(), "");
  EXPECT_TRUE(failed.isEmpty());
  RunOut();
  // c is never registered, so it cannot be made ready. The failure is told only once b runs out
  // and c is due.
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(playback->state(), Playback::Stopped);
}

TEST_F(PlaybackTest, ATrackThatFollowedBeforeAnEditIsTakenUpFirst) {
  const QStringList t = List(3, 1000);
  playback->playEntry(0);
  QSignalSpy changed(playback.get(), &Playback::trackChanged);
  // The device takes over on its own thread; the edit comes before the news.
  device->Advance(1000);
  playback->remove({2});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(playback->current(), 1);
  EXPECT_EQ(playback->currentFile(), t[1]);
  QCoreApplication::processEvents();
  // Handling the queued news afterwards does not report the change again. With t2 removed, t1 is
  // last and nothing is ready.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(device->NextFileName(), "");
}

TEST_F(PlaybackTest, EachTrackPlaysAtItsGainByTheMode) {
  const QString a = Track("a.mp3", 1000), b = Track("b.mp3", 1000), c = Track("c.mp3", 1000),
                d = Track("d.mp3", 1000);
  using test::TagFrame;
  // a and b carry the same album name apart from letter case, and the same album gain of -5. c is
  // another album. d's track gain does not parse.
  ASSERT_TRUE(test::WriteTagFrames(a.toStdString(), {{"TALB", "Blue", ""},
                                                     {"TXXX", "REPLAYGAIN_TRACK_GAIN", "-8 dB"},
                                                     {"TXXX", "REPLAYGAIN_ALBUM_GAIN", "-5 dB"}}));
  ASSERT_TRUE(test::WriteTagFrames(b.toStdString(), {{"TALB", "blue", ""},
                                                     {"TXXX", "REPLAYGAIN_TRACK_GAIN", "-2 dB"},
                                                     {"TXXX", "REPLAYGAIN_ALBUM_GAIN", "-5 dB"}}));
  ASSERT_TRUE(test::WriteTagFrames(c.toStdString(), {{"TALB", "Green", ""},
                                                     {"TXXX", "REPLAYGAIN_TRACK_GAIN", "-10 dB"},
                                                     {"TXXX", "REPLAYGAIN_ALBUM_GAIN", "-1 dB"}}));
  ASSERT_TRUE(test::WriteTagFrames(d.toStdString(), {{"TXXX", "REPLAYGAIN_TRACK_GAIN", "loud"}}));
  playback->add({a, b, c, d});
  const struct {
    TReplayGainMode mode;
    int entry;
    double now, next;
  } cases[] = {
      {rgOff, 0, 0, 0},
      {rgTrack, 0, -8, -2},
      {rgAlbum, 0, -5, -5},
      {rgAlbumInOrder, 0, -5, -5},
      {rgAlbumInOrder, 1, -5, -10},
      // Untagged (its tag does not parse): the fallback.
      {rgAlbumInOrder, 2, -10, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.entry));
    // Stderr is captured around playEntry, so the warning about d's tag can be checked once d is
    // readied as the next entry.
    playback->setReplayGain({c.mode, 0, -3, true});
    testing::internal::CaptureStderr();
    playback->playEntry(c.entry);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device->GainDb(), c.now);
    EXPECT_EQ(playback->gain(), c.now);
    EXPECT_EQ(device->NextGainDb(), c.next);
    if (c.mode != rgOff && c.entry == 2)
      EXPECT_NE(log.find(d.toStdString() + ": REPLAYGAIN_TRACK_GAIN \"loud\" is not a number"),
                std::string::npos)
          << log;
  }
  // A change of setting reaches the track playing and the one made ready.
  playback->playEntry(0);
  playback->setReplayGain({rgTrack, 2, 0, true});
  // -8 from a's track gain plus the added 2 gives -6. The readied b gets -2 + 2 = 0: a change
  // applies to both tracks at once.
  EXPECT_EQ(device->GainDb(), -6);
  EXPECT_EQ(device->NextGainDb(), 0);
  // Under shuffle the album is not played in order: track gains.
  playback->setReplayGain({rgAlbumInOrder, 0, 0, true});
  playback->setShuffle(true);
  playback->playEntry(0);
  // Under shuffle, album-in-order gives a its track gain -8 instead of the album's -5.
  EXPECT_EQ(device->GainDb(), -8);
  // What follows plays at the gain it was made ready with.
  const double ready = device->NextGainDb();
  RunOut();
  // The next track keeps the gain it was readied with.
  EXPECT_EQ(playback->gain(), ready);
}

TEST_F(PlaybackTest, ALengthThatBecomesExactIsToldForTheTrackThatPlays) {
  const QString a = Track("a.mp3", 60000), b = Track("b.mp3", 90000);
  QSignalSpy told(playback.get(), &Playback::lengthChanged);
  playback->load(a);
  device->ChangeLength(61234);
  QCoreApplication::processEvents();
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).value<std::int64_t>(), 61234);
  // The corrected length is told once, and length() follows it.
  EXPECT_EQ(playback->length(), 61234);
  // Told for a track that has gone by the time it is taken up: old news.
  device->ChangeLength(62000);
  // The change to 62000 belongs to a, but b is loaded before the news is handled, so it is dropped
  // and nothing more is told.
  playback->load(b);
  QCoreApplication::processEvents();
  EXPECT_EQ(told.count(), 1);
}

// The real decoder on SDL's silent driver: the device tells the end from its
// own thread, and the next file follows.
TEST(PlaybackOnTheRealDevice, TheNextTrackFollowsTheEnd) {
  varlo::test::TempDir dir;
  const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
  // Skipped where the mp3 files cannot be made.
  if (!varlo::test::MakeMp3(a, 0.4) || !varlo::test::MakeMp3(b, 0.4)) GTEST_SKIP() << "no lame";
  Playback playback(std::make_unique<platform::TMpg123Device>());
  QSignalSpy ended(&playback, &Playback::trackEnded);
  playback.add({QString::fromStdString(a), QString::fromStdString(b)});
  playback.playEntry(0);
  const auto idle = [] { QCoreApplication::processEvents(); };
  // The device reports each end from its own thread; pumping events lets Playback move to entry 1
  // and then stop after it.
  ASSERT_TRUE(varlo::test::WaitUntil([&] { return playback.current() == 1; }, 60000, idle));
  ASSERT_TRUE(
      varlo::test::WaitUntil([&] { return playback.state() == Playback::Stopped; }, 60000, idle));
  EXPECT_EQ(ended.count(), 2);
  // Both tracks end, and the last stops with its position at its full length.
  EXPECT_EQ(playback.position(), playback.length());
}

}  // namespace
}  // namespace varlo::player
