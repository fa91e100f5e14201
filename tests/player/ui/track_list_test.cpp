// The track list, loading a track, the drop-down, the open button and drops.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

using TrackListTest = WindowTest;

// Each name is added once in order, so its index equals i; for odd i an upper-case spelling is
// added again and must return i rather than append a new entry.
TEST_F(TrackListTest, LargeHandOffKeepsOrderAndCaseInsensitiveDuplicates) {
  // Names that differ only in letter case, Hebrew names, and every later name
  // handed over twice more in other spellings.
  QStringList expected;
  // There are 3000 entries: every third one (i = 0, 3, 6, …) sits under a Hebrew folder, and the
  // rest are named "Track i".
  for (int i = 0; i < 3000; ++i) {
    const QString name =
        (i % 3 == 0 ? QStringLiteral("/m/\u05e9%1/T.mp3") : QStringLiteral("/Music/Track %1.mp3"))
            .arg(i);
    expected << name;
    playback->add(name);
    if (i % 2) {
      // Adding the same path in upper case returns the existing index i and appends nothing.
      EXPECT_EQ(playback->add(name.toUpper()), i);
    }
  }
  // Walks down from the last entry in steps of 7 (2999, 2992, …, 3); each lower-case spelling must
  // find its original index.
  for (int i = 2999; i >= 0; i -= 7) EXPECT_EQ(playback->add(expected[i].toLower()), i);
  // After 3000 adds, 1500 upper-case repeats and 429 lower-case repeats, the list still holds
  // exactly the 3000 first spellings, in order.
  EXPECT_EQ(Entries(), expected);
  // Entries removed from the middle leave the others found by any spelling.
  playback->remove({1, 2, 2998});
  // expected[3] moves to 3 − 2 = 1.
  EXPECT_EQ(playback->add(expected[3].toUpper()), 1);
  // expected[2999] moves to 2999 − 3 = 2996.
  EXPECT_EQ(playback->add(expected[2999].toLower()), 2996);
  // expected[1] was removed, so it is appended after the 2997 remaining entries, at index 2997,
  // not found at its old slot.
  EXPECT_EQ(playback->add(expected[1]), 2997);
  // After clear, indices restart at 0 and earlier names no longer count as duplicates.
  playback->clear();
  EXPECT_EQ(playback->add(expected[5]), 0);
  EXPECT_EQ(playback->add(expected[0].toUpper()), 1);
  EXPECT_EQ(playback->add(expected[5].toLower()), 0);
}

// A start with a list already full: the window is not held as wide as its
// longest entry.
TEST_F(TrackListTest, ALongEntryListedBeforeTheFirstShowDoesNotWidenTheWindow) {
  // The window is destroyed before its playback is replaced, since it was built on the old
  // playback's raw pointer.
  window.reset();
  playback = std::make_unique<Playback>(std::make_unique<platform::TFakeMediaDevice>());
  // The only entry is "/music/" plus 300 'x' characters plus ".mp3", 311 characters in all, listed
  // before any window exists.
  playback->add(QStringLiteral("/music/") + QString(300, u'x') + QStringLiteral(".mp3"));
  window = std::make_unique<PlayerWindow>(playback.get(), QString::fromStdString(dir.Path()));
  window->show();
  QApplication::processEvents();
  // Neither the drop-down nor the window may size its minimum hint to fit that entry.
  EXPECT_LT(window->trackListBox()->minimumSizeHint().width(), 400);
  EXPECT_LT(window->minimumSizeHint().width(), 800);
}

// Only good plays; the others are a folder, a missing file and a text file, and each needs its own
// reason.
TEST_F(TrackListTest, UnplayableArgumentsAreNamedOnceAfterStartUp) {
  const QString good = Track("good.mp3"), text = Track("notes.txt");
  const QString folder = QString::fromStdString(dir.File("album.mp3"));
  std::filesystem::create_directory(folder.toStdString());
  const QString gone = Missing("gone.mp3");
  window->reportUnplayableArguments({good, folder, gone, text});
  // All three faults go into one message.
  ASSERT_EQ(Messages().size(), 1);
  const QStringList lines = Messages()[0].split(u'\n');
  // The first line is a heading; each later line names one unplayable argument with its reason, in
  // the order given, and the playable one is left out.
  EXPECT_EQ(lines.mid(1), QStringList({folder + " is a folder", gone + " does not exist",
                                       text + " is not an MP3 file"}));
  // With only playable arguments the text is empty, so no message is due.
  EXPECT_TRUE(unplayableArgumentsText({good}).isEmpty());
}

// The whole path is compared without regard to letter case, not only the extension.
TEST_F(TrackListTest, AddIgnoresLetterCaseOfTheWholeText) {
  EXPECT_EQ(playback->add("/music/a.mp3"), 0);
  EXPECT_EQ(playback->add("/music/b.mp3"), 1);
  EXPECT_EQ(playback->add("/MUSIC/A.MP3"), 0);
  // An extra character after the extension makes a different path, which is appended at 2.
  EXPECT_EQ(playback->add("/music/a.mp3x"), 2);
  EXPECT_EQ(playback->add(QStringLiteral("/music/\u05e9\u05d9\u05e8.mp3")), 3);
  // The Hebrew name matches when only its ".mp3" changes case.
  EXPECT_EQ(playback->add(QStringLiteral("/music/\u05e9\u05d9\u05e8.MP3")), 3);
  // A letter outside ASCII that folds to one inside it (the Kelvin sign to k).
  EXPECT_EQ(playback->add(QStringLiteral("/music/\u212a.mp3")), 4);
  // This returns 4 because k and the Kelvin sign compare equal after case folding.
  EXPECT_EQ(playback->add("/music/k.mp3"), 4);
  // Each entry keeps the spelling with which it was first added.
  EXPECT_EQ(Entries(), QStringList({"/music/a.mp3", "/music/b.mp3", "/music/a.mp3x",
                                    QStringLiteral("/music/\u05e9\u05d9\u05e8.mp3"),
                                    QStringLiteral("/music/\u212a.mp3")}));
  // The drop-down shows the list; the edit text stays as it was, even when
  // the first entry arrives.
  EXPECT_EQ(window->trackListBox()->count(), 5);
  EXPECT_EQ(window->trackListBox()->itemText(1), "/music/b.mp3");
  // Five entries are listed, yet the edit text keeps the player's name.
  EXPECT_EQ(window->trackListBox()->currentText(), "VarloPlayer");
}

// One row of the load table: the file name, whether the file is created, whether the fake device
// can play it, what load() must return, and how many messages must appear.
struct LoadCase {
  const char* name;
  bool exists;
  bool plays;
  bool loaded;
  int messages;
};

TEST_F(TrackListTest, LoadAcceptsMp3InAnyCaseAndIgnoresTheRest) {
  // The cases run in order on one window, so playingBefore carries over: song.MP3 starts playback,
  // song.mp4 and gone.mp3 leave it playing, bad.mp3 stops it, "mp3" (no extension) leaves it
  // stopped, and x.Mp3 starts it again.
  const LoadCase cases[] = {
      {"song.MP3", true, true, true, 0},   {"song.mp4", true, true, false, 0},
      {"gone.mp3", false, true, false, 0}, {"bad.mp3", true, false, false, 1},
      {"mp3", true, true, false, 0},       {"x.Mp3", true, true, true, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages and device calls are reset so each case sees only its own.
    ClearMessages();
    device->ClearCalls();
    // A missing case gets only a path and no file; the one case that cannot play (bad.mp3) is
    // created with length -1 instead of 1000.
    const QString path = c.exists ? Track(c.name, c.plays ? 1000 : -1) : Missing(c.name);
    const QString captionBefore = window->windowTitle();
    const bool playingBefore = playback->state() == Playback::Playing;
    // Only existing names ending in .mp3, in any letter case, load; a wrong extension or a missing
    // file returns false without a message.
    EXPECT_EQ(playback->load(path), c.loaded);
    EXPECT_EQ(Messages().size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(Messages().front(), "Can not play file!\n" + path + " holds no MPEG audio");
    }
    // An ignored name leaves the previous track playing.
    EXPECT_EQ(playback->state() == Playback::Playing,
              c.loaded || (playingBefore && c.messages == 0));
    if (c.loaded) {
      EXPECT_EQ(Playing(), path);
      EXPECT_EQ(window->windowTitle(), "VarloPlayer - " + QString(c.name));
    } else {
      EXPECT_EQ(window->windowTitle(), captionBefore);
    }
    // A file that fails to play is still listed; a name that is ignored without a message is not.
    const bool listed = Entries().contains(path);
    EXPECT_EQ(listed, c.loaded || c.messages > 0);
    // Ignored names never reach the device.
    if (!c.loaded && c.messages == 0) {
      // An ignored name must not even stop the old track on the device.
      EXPECT_TRUE(device->Calls().empty());
    }
  }
}

// Volume and speed are set before loading, to show that both are applied to the new track.
TEST_F(TrackListTest, WhatTheWindowShowsOfALoadedTrack) {
  window->volumeBar()->setPosition(300);
  window->speedBar()->setPosition(40);
  const QString a = Track("a.mp3", 180000);
  playback->load(a);
  EXPECT_EQ(device->Volume(), 300);
  // Speed 40 gives a 120 ms tick, in line with the speed table in the transport tests (200 − 2 ×
  // speed).
  EXPECT_EQ(window->tickTimer()->interval(), 120);
  EXPECT_TRUE(window->tickTimer()->enabled());
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  // The bar's range is the track length in ms, 180000 here, and it starts at 0.
  EXPECT_EQ(window->positionBar()->max(), 180000);
  EXPECT_EQ(window->positionBar()->position(), 0);
  // Loading a path that is not yet listed lists it at 0 and shows it in the edit field.
  EXPECT_EQ(window->trackListBox()->currentText(), a);
  EXPECT_EQ(window->trackListBox()->currentIndex(), 0);
  // The default catalogue scrolls: the text starts just above the transport.
  ASSERT_TRUE(window->isScroll());
  // The expected top is the frame's height less the position bar and the transport row.
  const int top = window->frameGeometry().height() - window->positionBar()->height() -
                  window->transportButtons()->height();
  EXPECT_EQ(window->credits()->top(), top);
  EXPECT_EQ(window->slideshowCredits()->top(), top);
}

TEST_F(TrackListTest, FailedOpenKeepsTheCaptionAndClosesTheOldTrack) {
  const QString good = Track("good.mp3");
  const QString bad = Track("bad.mp3", -1);
  // good plays first, so that there is a loaded track to close when bad fails.
  playback->load(good);
  playback->load(bad);
  EXPECT_EQ(Messages(), QStringList({"Can not play file!\n" + bad + " holds no MPEG audio"}));
  // The caption still names the last track that played.
  EXPECT_EQ(window->windowTitle(), "VarloPlayer - good.mp3");
  // The old track is stopped and the device is closed, not left playing.
  EXPECT_EQ(playback->state(), Playback::Stopped);
  EXPECT_FALSE(device->IsOpen());
  EXPECT_FALSE(window->tickTimer()->enabled());
  // The failing path stays selected and is listed after good.
  EXPECT_EQ(window->trackListBox()->currentText(), bad);
  EXPECT_EQ(Entries(), QStringList({good, bad}));
}

TEST_F(TrackListTest, ChoiceFromTheDropDownPlaysAndNextGoesOnFromWhereItStood) {
  // Six entries are added; adding alone leaves fileIndex at the first.
  for (int i = 0; i < 6; ++i) playback->add(Track("t" + std::to_string(i) + ".mp3"));
  ASSERT_EQ(playback->fileIndex(), 0);
  // The popup must be open for the click on its viewport to reach row 5.
  window->trackListBox()->showPopup();
  QAbstractItemView* list = window->trackListBox()->view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(5, 0)).center());
  EXPECT_EQ(Playing(), Entries()[5]);
  EXPECT_EQ(playback->current(), 5);
  // Choosing from the list plays row 5 but leaves fileIndex at 0.
  EXPECT_EQ(playback->fileIndex(), 0);
  // The test expects this advance to end the track, after which entry 1 plays: one after fileIndex
  // 0, not the entry after 5.
  Advance(180000);
  EXPECT_EQ(Playing(), Entries()[1]);
}

TEST_F(TrackListTest, TypedPathLoadsOnlyThroughTheOpenButton) {
  const QString a = Track("typed.mp3");
  window->trackListBox()->setEditText(a);
  // Return in the edit field alone must not load the typed path.
  QTest::keyClick(window->trackListBox()->lineEdit(), Qt::Key_Return);
  // Leaving the field must not load it either.
  window->trackListBox()->clearFocus();
  EXPECT_TRUE(device->Calls().empty());
  // Only the open button takes the typed text and plays it, with no message.
  QTest::mouseClick(window->openButton(), Qt::LeftButton);
  EXPECT_EQ(Playing(), a);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TrackListTest, TypingAListedPathAndLeavingTheFieldLoadsNothing) {
  const QString a = Track("a.mp3"), b = Track("b.mp3");
  playback->load(a);
  playback->add(b);
  device->ClearCalls();
  // The field is focused so that Return and the loss of focus come as they would from a user
  // typing.
  window->trackListBox()->lineEdit()->setFocus();
  window->trackListBox()->setEditText(b);
  QTest::keyClick(window->trackListBox()->lineEdit(), Qt::Key_Return);
  window->trackListBox()->clearFocus();
  // Typing the listed path b loads nothing, and a keeps playing.
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_EQ(Playing(), a);
}

TEST_F(TrackListTest, TheFieldCompletesATypedPathFromTheListAfterNext) {
  const QString alpha = Track("alpha.mp3"), beta = Track("beta.mp3");
  playback->add(alpha);
  playback->add(beta);
  // next moves the selection to beta, whose path fills the field.
  playback->next();
  ASSERT_EQ(window->trackListBox()->currentIndex(), 1);
  QLineEdit* edit = window->trackListBox()->lineEdit();
  EXPECT_EQ(edit->text(), beta);
  edit->setFocus();
  edit->clear();
  // The last seven characters, "pha.mp3", are dropped; only alpha begins with the typed text, so
  // the field completes it.
  QTest::keyClicks(edit, alpha.left(alpha.size() - 7));  // up to "ha.mp3"
  EXPECT_EQ(edit->text(), alpha);
}

TEST_F(TrackListTest, OpenButtonOnAMissingFileSaysSo) {
  window->trackListBox()->setEditText(Missing("nothing.mp3"));
  // onOpenClicked is called directly, with a path that was never created.
  window->onOpenClicked();
  // A missing file gets its own short message, unlike the "Can not play file!" failures.
  EXPECT_EQ(Messages(), QStringList({"File does not exist!"}));
  EXPECT_TRUE(device->Calls().empty());
  // Nothing is listed for a missing file.
  EXPECT_EQ(playback->tracks()->count(), 0);
}

// Nothing is opened, so a FIFO cannot block the window; both ends are held
// open all the same, so that a regression fails here rather than hanging.
TEST_F(TrackListTest, FoldersAndFifosNamedLikeTracksAreRefusedWithAMessage) {
  // The folder and the FIFO both end in .mp3, so only their file type can refuse them.
  const std::string folder = dir.File("album.mp3");
  const std::string fifo = dir.File("pipe.mp3");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // O_RDWR takes both ends in one descriptor, which stays open until after the loop.
  const int ends = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  const struct {
    std::string path;
    QString reason;
  } cases[] = {{folder, "Is a directory"}, {fifo, "Not a regular file"}};
  for (const auto& c : cases) {
    const QString path = QString::fromStdString(c.path);
    // Each case is tried through load() and through the open button, and both must give the same
    // message.
    for (bool openButton : {false, true}) {
      ClearMessages();
      if (openButton) {
        window->trackListBox()->setEditText(path);
        window->onOpenClicked();
      } else {
        playback->load(path);
      }
      EXPECT_EQ(Messages(), QStringList({"Can not play file!\n" + path + ": " + c.reason}));
    }
  }
  close(ends);
  // Neither route reaches the device.
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(TrackListTest, DropAppendsMp3FilesAndPlaysTheFirst) {
  playback->add(Track("one.mp3"));
  playback->add(Track("two.mp3"));
  const QString b = Track("b.mp3"), c = Track("c.MP3");
  // a.txt is skipped; b and the upper-case .MP3 file c are appended after the two existing
  // entries.
  window->onFilesDropped({Track("a.txt"), b, c});
  EXPECT_EQ(Entries().mid(2), QStringList({b, c}));
  // fileIndex moves to the first dropped MP3, at index 2, and that track plays.
  EXPECT_EQ(playback->fileIndex(), 2);
  EXPECT_EQ(Playing(), b);
}

TEST_F(TrackListTest, DroppingAListedFilePlaysItAndNextContinuesAfterIt) {
  QStringList names;
  for (int i = 0; i < 5; ++i) names << Track("e" + std::to_string(i) + ".mp3");
  for (const QString& n : names) playback->add(n);
  // Entry 4 plays first, so the drop has to move playback back to entry 0.
  playback->playEntry(4);
  ASSERT_EQ(Playing(), names[4]);
  // The list's own spelling of the entry plays.
  window->onFilesDropped({names[0].toUpper()});
  EXPECT_EQ(playback->fileIndex(), 0);
  EXPECT_EQ(Playing(), names[0]);
  // next goes on from the dropped entry, from 0 to 1.
  playback->next();
  EXPECT_EQ(Playing(), names[1]);
}

TEST_F(TrackListTest, DropWithoutMp3PlaysTheFirstEntryOrStops) {
  // With an empty list and no MP3 in the drop, nothing plays and the device is untouched.
  window->onFilesDropped({Track("x.txt")});
  EXPECT_FALSE(window->tickTimer()->enabled());
  EXPECT_TRUE(device->Calls().empty());

  const QString first = Track("first.mp3");
  playback->add(first);
  playback->add(Track("second.mp3"));
  // With entries listed, a drop without MP3 files plays entry 0 and sets fileIndex there.
  window->onFilesDropped({Track("y.wav")});
  EXPECT_EQ(playback->fileIndex(), 0);
  EXPECT_EQ(Playing(), first);
}

TEST_F(TrackListTest, DroppedLongNamesArriveWhole) {
  // A folder named with 200 'd' characters holds a file named with 120 'n' characters plus ".mp3",
  // so the full path is longer than 254 characters.
  const std::string folder = dir.File(std::string(200, 'd'));
  std::filesystem::create_directory(folder);
  const std::string name = std::string(200, 'd') + "/" + std::string(120, 'n') + ".mp3";
  const QString path = Track(name);
  ASSERT_GT(path.size(), 254);
  window->onFilesDropped({path});
  // The dropped path is listed and played without being shortened.
  EXPECT_EQ(Entries(), QStringList({path}));
  EXPECT_EQ(Playing(), path);
}

// An ID3v2.3 tag with a title and one attached picture (or, in its place,
// padding: nothing to strip), before some audio.
varlo::test::Bytes TaggedWithPicture(bool picture = true) {
  // Builds one frame in the ID3v2.3 layout: a four-character ID, the body size as four big-endian
  // bytes, two zero flag bytes, then the body.
  auto frame = [](const std::string& id, const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string f = id;
    for (int shift : {24, 16, 8, 0}) f += static_cast<char>((n >> shift) & 0xFF);
    return f + std::string(2, '\0') + body;
  };
  // The picture frame's body is 14 + 3 + 200 = 217 bytes.
  const std::string apic = frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) +
                                             "\xff\xd8\xff" + std::string(200, 'j'));
  // Without a picture, zero bytes of the same length take its place, so the tag size stays the
  // same.
  const std::string frames = frame("TIT2", std::string("\0Title", 6)) +
                             (picture ? apic : std::string(apic.size(), '\0'));
  // The header is "ID3", a version byte and two zero bytes, followed by the size of the frames.
  std::string tag = "ID3\x03";
  tag += std::string(2, '\0');
  const auto n = static_cast<std::uint32_t>(frames.size());
  // The size is written as four 7-bit groups, as ID3v2 requires, so no size byte has its high bit
  // set.
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((n >> shift) & 0x7F);
  // Plain bytes after the tag stand as the audio.
  return varlo::test::BytesOf(tag + frames + "audio after the tag");
}

TEST_F(TrackListTest, FileThatCannotBeStrippedIsReportedOnceLeftAsItWasAndPlays) {
  StrippingAnsweredBefore();
  // The picture-deleting option row is made present and ticked, so a load tries to strip.
  window->catalogue().EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  ASSERT_TRUE(window->catalogue().IsPropertyChecked(kDeleteImagesFrames));
  // A read-only folder, which another user's files or a disc give too.
  const std::string folder = dir.File("read-only");
  std::filesystem::create_directory(folder);
  // The file sits in a folder that will be made read-only, so nothing in it can be rewritten or
  // added.
  const std::string path = folder + "/pictured.mp3";
  const auto before = TaggedWithPicture();
  varlo::test::WriteFileBytes(path, before);
  const QString q = QString::fromStdString(path);
  // The fake device is given the encoded path with a 60000 ms length, so the track can play after
  // the strip fails.
  device->AddTrack(QFile::encodeName(q).toStdString(), 60000);
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(folder.c_str(), 0555);
  // Root writes anywhere; the load runs as another user then.
  const bool asRoot = ::geteuid() == 0;
  // Root ignores file modes, so for root each load runs under another effective user id and
  // switches back afterwards; an ASSERT failure here returns only from the lambda.
  auto load = [&] {
    if (asRoot) {
      ASSERT_EQ(::seteuid(65534), 0);
    }
    playback->load(q);
    if (asRoot) {
      ASSERT_EQ(::seteuid(0), 0);
    }
  };
  // Two loads must still give only one message.
  load();
  QApplication::processEvents();
  load();
  QApplication::processEvents();
  ::chmod(folder.c_str(), 0755);

  // The folder was made writable again before these asserts, so an early return does not leave it
  // read-only.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("pictured.mp3")) << Messages()[0];
  // The bytes are unchanged and the folder holds only the original file, so nothing partial is
  // left behind.
  EXPECT_EQ(varlo::test::ReadFileBytes(path), before);
  EXPECT_EQ(varlo::test::FolderEntries(folder), std::set<std::string>({"pictured.mp3"}));
  // The failed strip neither stops playback nor changes the caption.
  EXPECT_EQ(Playing(), q);
  EXPECT_EQ(playback->state(), Playback::Playing);
  EXPECT_EQ(window->windowTitle(), "VarloPlayer - pictured.mp3");
}

// Returns the first button of box whose text matches exactly, or nullptr when none does.
QAbstractButton* ButtonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return b;
  return nullptr;
}

TEST_F(TrackListTest, FirstStripWaitsForOneAnswerWhichTicksTheCatalogueAsTheGridDoes) {
  window->catalogue().EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  const std::string path = dir.File("pictured.mp3");
  const auto before = TaggedWithPicture();
  varlo::test::WriteFileBytes(path, before);
  const QString q = QString::fromStdString(path);
  device->AddTrack(QFile::encodeName(q).toStdString(), 60000);
  // Two loads while the question is unanswered give only one question.
  playback->load(q);
  playback->load(q);
  QApplication::processEvents();
  EXPECT_EQ(StripQuestions(), 1);
  QMessageBox* question = window->stripQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->text().contains("pictures")) << question->text();
  // Until it is answered, the file stays as it was and the track already plays.
  EXPECT_EQ(varlo::test::ReadFileBytes(path), before);
  EXPECT_EQ(Playing(), q);
  EXPECT_EQ(playback->state(), Playback::Playing);
  // It stands over its window, which it does not hold: the window takes input.
  EXPECT_EQ(question->parentWidget(), window.get());
  EXPECT_EQ(question->windowModality(), Qt::NonModal);
  // Its centre lies within 4 pixels (Manhattan distance) of the window's centre.
  EXPECT_LE((question->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(),
            4);

  // Declining closes the question and unticks the option.
  QTest::mouseClick(ButtonOf(question, "Leave my files alone"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(window->stripQuestion(), nullptr);
  EXPECT_FALSE(window->catalogue().IsPropertyChecked(kDeleteImagesFrames));
  const int row = window->catalogue().Table().FindByName(kDeleteImagesFrames);
  // The model's check state for that row turns Unchecked as well, as the grid would show it.
  EXPECT_EQ(window->catalogueModel()->index(row, ccChecked).data(Qt::CheckStateRole), Qt::Unchecked);
  // With the option off, loading leaves the file unchanged.
  playback->load(q);
  EXPECT_EQ(varlo::test::ReadFileBytes(path), before);

  // Ticked again by the user, it strips without asking, in this start and the next.
  window->catalogueModel()->setData(window->catalogueModel()->index(row, ccChecked), Qt::Checked,
                                    Qt::CheckStateRole);
  // After the option is ticked through the model, a load strips at once, with no question.
  playback->load(q);
  EXPECT_NE(varlo::test::ReadFileBytes(path), before);
  // A new window on the same folder still finds the option ticked.
  window.reset();
  window = std::make_unique<PlayerWindow>(playback.get(), QString::fromStdString(dir.Path()));
  window->firstRun();
  // The original bytes are written back so that the next load has pictures to strip again.
  varlo::test::WriteFileBytes(path, before);
  playback->load(q);
  QApplication::processEvents();
  // The count stays at 1: the new start asks no question.
  EXPECT_EQ(StripQuestions(), 1);
  EXPECT_NE(varlo::test::ReadFileBytes(path), before);
}

TEST_F(TrackListTest, NothingToStripAsksNothing) {
  window->catalogue().EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  const std::string bare = dir.File("bare.mp3");
  // The padding variant has no picture frame.
  const auto before = TaggedWithPicture(false);
  varlo::test::WriteFileBytes(bare, before);
  const QString q = QString::fromStdString(bare);
  device->AddTrack(QFile::encodeName(q).toStdString(), 60000);
  playback->load(q);
  QApplication::processEvents();
  // When there is nothing to strip, no question is asked and the file stays as written.
  EXPECT_EQ(StripQuestions(), 0);
  EXPECT_EQ(window->stripQuestion(), nullptr);
  EXPECT_EQ(varlo::test::ReadFileBytes(bare), before);
  EXPECT_EQ(Playing(), q);
}

TEST_F(TrackListTest, ClosingTheWindowWhileAskedLeavesTheFilesAloneAndAsksAgainNextStart) {
  window->catalogue().EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  const std::string path = dir.File("pictured.mp3");
  const auto before = TaggedWithPicture();
  varlo::test::WriteFileBytes(path, before);
  const QString q = QString::fromStdString(path);
  device->AddTrack(QFile::encodeName(q).toStdString(), 60000);
  playback->load(q);
  QApplication::processEvents();
  // The question must be open before the window is closed.
  ASSERT_NE(window->stripQuestion(), nullptr);
  // As the desktop asks: a close request to the window itself.
  QCloseEvent close;
  // sendEvent delivers the close event synchronously.
  QApplication::sendEvent(window.get(), &close);
  // The close is accepted even while the question is open.
  EXPECT_TRUE(close.isAccepted());
  window->hide();
  QApplication::processEvents();
  // Closing also takes the question away, and no top-level widget is left visible.
  EXPECT_EQ(window->stripQuestion(), nullptr);
  const QWidgetList shown = QApplication::topLevelWidgets();
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](QWidget* w) { return w->isVisible(); }));
  // Closing counts as no answer: the file is unchanged and the option stays ticked.
  EXPECT_EQ(varlo::test::ReadFileBytes(path), before);
  EXPECT_TRUE(window->catalogue().IsPropertyChecked(kDeleteImagesFrames));

  // A new window still finds the option ticked and asks again, which brings the count to 2.
  window.reset();
  window = std::make_unique<PlayerWindow>(playback.get(), QString::fromStdString(dir.Path()));
  window->firstRun();
  window->show();
  playback->load(q);
  // Events are processed between checks, because the question appears after load returns.
  EXPECT_TRUE(varlo::test::WaitUntil([&] { return StripQuestions() == 2; }, 30000,
                                     [] { QApplication::processEvents(); }));
  EXPECT_NE(window->stripQuestion(), nullptr);
  EXPECT_EQ(varlo::test::ReadFileBytes(path), before);
}

}  // namespace
}  // namespace varlo::player::ui::test
