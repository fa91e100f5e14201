// The track list, loading a track, the drop-down, the open button and drops.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

using TrackList = WindowTest;

TEST_F(TrackList, AddToListIgnoresLetterCaseOfTheWholeText) {
  EXPECT_EQ(window->AddToList("/music/a.mp3"), 0);
  EXPECT_EQ(window->AddToList("/music/b.mp3"), 1);
  EXPECT_EQ(window->AddToList("/MUSIC/A.MP3"), 0);
  EXPECT_EQ(window->AddToList("/music/a.mp3x"), 2);
  EXPECT_EQ(window->AddToList(QStringLiteral("/music/\u05e9\u05d9\u05e8.mp3")), 3);
  EXPECT_EQ(window->AddToList(QStringLiteral("/music/\u05e9\u05d9\u05e8.MP3")), 3);
  EXPECT_EQ(Entries(), QStringList({"/music/a.mp3", "/music/b.mp3", "/music/a.mp3x",
                                    QStringLiteral("/music/\u05e9\u05d9\u05e8.mp3")}));
  // The edit text stays as it was, even when the first entry arrives.
  EXPECT_EQ(window->Edit1->currentText(), "VarloPlayer");
}

struct LoadCase {
  const char* name;
  bool exists;
  bool plays;
  bool loaded;
  int messages;
};

TEST_F(TrackList, LoadFileAcceptsMp3InAnyCaseAndIgnoresTheRest) {
  const LoadCase cases[] = {
      {"song.MP3", true, true, true, 0},   {"song.mp4", true, true, false, 0},
      {"gone.mp3", false, true, false, 0}, {"bad.mp3", true, false, false, 1},
      {"mp3", true, true, false, 0},       {"x.Mp3", true, true, true, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    device->ClearCalls();
    const QString path = c.exists ? Track(c.name, c.plays ? 1000 : -1) : Missing(c.name);
    const QString captionBefore = window->windowTitle();
    const bool playingBefore = window->IsPlaying;
    window->LoadFile(path);
    EXPECT_EQ(messages.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(messages.front(), "Can not play file!\n" + path + " holds no MPEG audio");
    }
    // An ignored name leaves the previous track playing.
    EXPECT_EQ(window->IsPlaying, c.loaded || (playingBefore && c.messages == 0));
    if (c.loaded) {
      EXPECT_EQ(Playing(), path);
      EXPECT_EQ(window->windowTitle(), "VarloPlayer - " + QString(c.name));
    } else {
      EXPECT_EQ(window->windowTitle(), captionBefore);
    }
    const bool listed = Entries().contains(path);
    EXPECT_EQ(listed, c.loaded || c.messages > 0);
    // Ignored names never reach the device.
    if (!c.loaded && c.messages == 0) {
      EXPECT_TRUE(device->Calls().empty());
    }
  }
}

TEST_F(TrackList, LoadFileStepsAfterAnOpen) {
  window->TrackBar4->SetPosition(300);
  window->TrackBar1->SetPosition(40);
  const QString a = Track("a.mp3", 180000);
  window->LoadFile(a);
  EXPECT_TRUE(window->IsFileExists);
  EXPECT_TRUE(window->IsFileLoaded);
  EXPECT_EQ(device->Volume(), 300);
  EXPECT_EQ(window->Timer1->Interval(), 120);
  EXPECT_TRUE(window->Timer1->Enabled());
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_EQ(window->TrackBar2->Max(), 180000);
  EXPECT_EQ(window->TrackBar2->Position(), 0);
  EXPECT_EQ(window->Edit1->currentText(), a);
  // The default catalogue scrolls: the text starts just above the transport.
  ASSERT_TRUE(window->IsScroll);
  const int top = window->frameGeometry().height() - window->TrackBar2->height() -
                  window->MediaPlayer1->height();
  EXPECT_EQ(window->Label1->Top(), top);
  EXPECT_EQ(window->Label2->Top(), top);
}

TEST_F(TrackList, FailedOpenKeepsTheCaptionAndClosesTheOldTrack) {
  const QString good = Track("good.mp3");
  const QString bad = Track("bad.mp3", -1);
  window->LoadFile(good);
  window->LoadFile(bad);
  EXPECT_EQ(messages, QStringList({"Can not play file!\n" + bad + " holds no MPEG audio"}));
  EXPECT_EQ(window->windowTitle(), "VarloPlayer - good.mp3");
  EXPECT_FALSE(window->IsPlaying);
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(window->Edit1->currentText(), bad);
  EXPECT_EQ(Entries(), QStringList({good, bad}));
}

TEST_F(TrackList, ChoiceFromTheDropDownDoesNotMoveFileIndex) {
  for (int i = 0; i < 6; ++i) window->AddToList(Track("t" + std::to_string(i) + ".mp3"));
  window->FileIndex = 0;
  window->Edit1->showPopup();
  QAbstractItemView* list = window->Edit1->view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(5, 0)).center());
  EXPECT_EQ(Playing(), Entries()[5]);
  EXPECT_EQ(window->FileIndex, 0);
  device->Advance(180000);
  window->Time1Timer();
  EXPECT_EQ(Playing(), Entries()[1]);
}

TEST_F(TrackList, TypedPathLoadsOnlyThroughTheOpenButton) {
  const QString a = Track("typed.mp3");
  window->Edit1->setEditText(a);
  QTest::keyClick(window->Edit1->lineEdit(), Qt::Key_Return);
  window->Edit1->clearFocus();
  EXPECT_TRUE(device->Calls().empty());
  QTest::mouseClick(window->Image3, Qt::LeftButton);
  EXPECT_EQ(Playing(), a);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TrackList, TypingAListedPathAndLeavingTheFieldLoadsNothing) {
  const QString a = Track("a.mp3"), b = Track("b.mp3");
  window->LoadFile(a);
  window->AddToList(b);
  device->ClearCalls();
  window->Edit1->lineEdit()->setFocus();
  window->Edit1->setEditText(b);
  QTest::keyClick(window->Edit1->lineEdit(), Qt::Key_Return);
  window->Edit1->clearFocus();
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_EQ(Playing(), a);
}

TEST_F(TrackList, OpenButtonOnAMissingFileSaysSo) {
  window->Edit1->setEditText(Missing("nothing.mp3"));
  window->Image3Click();
  EXPECT_EQ(messages, QStringList({"File does not exist!"}));
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_EQ(window->Edit1->count(), 0);
}

TEST_F(TrackList, DropAppendsMp3FilesAndPlaysTheFirst) {
  window->AddToList(Track("one.mp3"));
  window->AddToList(Track("two.mp3"));
  const QString b = Track("b.mp3"), c = Track("c.MP3");
  window->WMDropFiles({Track("a.txt"), b, c});
  EXPECT_EQ(Entries().mid(2), QStringList({b, c}));
  EXPECT_EQ(window->FileIndex, 2);
  EXPECT_EQ(Playing(), b);
}

TEST_F(TrackList, DroppingAListedFilePlaysItAndNextContinuesAfterIt) {
  QStringList names;
  for (int i = 0; i < 5; ++i) names << Track("e" + std::to_string(i) + ".mp3");
  for (const QString& n : names) window->AddToList(n);
  window->FileIndex = 3;
  window->DoNext();
  ASSERT_EQ(Playing(), names[4]);
  // The list's own spelling of the entry plays.
  window->WMDropFiles({names[0].toUpper()});
  EXPECT_EQ(window->FileIndex, 0);
  EXPECT_EQ(Playing(), names[0]);
  window->DoNext();
  EXPECT_EQ(Playing(), names[1]);
}

TEST_F(TrackList, DropWithoutMp3PlaysTheFirstEntryOrStops) {
  window->WMDropFiles({Track("x.txt")});
  EXPECT_EQ(window->FileIndex, 0);
  EXPECT_FALSE(window->Timer1->Enabled());
  EXPECT_TRUE(device->Calls().empty());

  const QString first = Track("first.mp3");
  window->AddToList(first);
  window->AddToList(Track("second.mp3"));
  window->WMDropFiles({Track("y.wav")});
  EXPECT_EQ(window->FileIndex, 0);
  EXPECT_EQ(Playing(), first);
}

TEST_F(TrackList, DroppedLongNamesArriveWhole) {
  const std::string folder = dir.File(std::string(200, 'd'));
  std::filesystem::create_directory(folder);
  const std::string name = std::string(200, 'd') + "/" + std::string(120, 'n') + ".mp3";
  const QString path = Track(name);
  ASSERT_GT(path.size(), 254);
  window->WMDropFiles({path});
  EXPECT_EQ(Entries(), QStringList({path}));
  EXPECT_EQ(Playing(), path);
}

}  // namespace
}  // namespace varlo::player::ui::test
