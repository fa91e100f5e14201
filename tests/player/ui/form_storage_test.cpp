// The settings file: saved when the window closes, restored at its first showing.
#include <sys/stat.h>

#include <QFile>
#include <QScreen>

#include "player/settings_ini_file.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// The window's settings file is VarloPlayer.ini in the fixture folder; these tests write it by
// hand, or let a close write it, and read it back through TSettingsIniFile.
class FormStorage : public WindowTest {
 protected:
  void SetUp() override {
    // Set before the fixture builds the window, so closing the only window, as the saving tests
    // do, does not end the application's event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    WindowTest::SetUp();
  }

  std::string IniPath() const { return dir.File("VarloPlayer.ini"); }

  // Closes the window (which saves) and opens a new one on the same folder.
  void Reopen() {
    // The close comes first so the file is saved before the new window reads it at its first
    // showing.
    window->close();
    WindowTest::Reopen();
  }

  // Opens a new window on the settings file text given.
  void ReopenWith(const std::string& ini, bool readOnly = false) {
    // The old window goes before the file is written, so the text given is what the next window
    // restores from.
    window.reset();
    varlo::test::WriteFileBytes(IniPath(), varlo::test::BytesOf(ini));
    if (readOnly) ::chmod(IniPath().c_str(), 0444);
    Open();
  }

  // Unlike Reopen there is no close here, so nothing is saved over the file just written.
  void Open() { WindowTest::Reopen(); }

  // Parses the bytes now on disk, so it shows the latest save and nothing held in memory.
  TSettingsIniFile Ini() {
    TSettingsIniFile ini;
    const auto bytes = varlo::test::ReadFileBytes(IniPath());
    ini.LoadFromBytes(bytes.data(), bytes.size());
    return ini;
  }
};

// A fresh window is closed once, and the test checks what that save wrote.
TEST_F(FormStorage, SaveWritesTheKeysInOrderUnderTheWindowsSection) {
  window->close();
  const TSettingsIniFile ini = Ini();
  const std::vector<std::u16string> keys = {u"FormVersion",
                                            u"ShowCmd",
                                            u"Flags",
                                            u"PixelsPerInch",
                                            u"MinMaxPos",
                                            u"NormPos",
                                            u"ColorBox1_Selected",
                                            u"btnAutoContinue_ImageIndex",
                                            u"Panel1_Visible",
                                            u"Panel2_Visible",
                                            u"cxGrid1_Visible",
                                            u"TrackBar1_Position",
                                            u"TrackBar2_Position",
                                            u"TrackBar3_Position",
                                            u"TrackBar4_Position",
                                            u"ColorBox1_Visible",
                                            u"Image2_Visible",
                                            u"Image4_Visible",
                                            u"TrackBar3_Visible"};
  // The keys are compared as an ordered list, so a key written out of place fails as surely as a
  // missing one.
  EXPECT_TRUE(ini.Keys(u"frmMP3Player") == keys);
  const std::vector<std::u16string> fontKeys = {u"Charset",     u"Color", u"Height", u"Name",
                                                u"Orientation", u"Pitch", u"Size",   u"Quality"};
  EXPECT_TRUE(ini.Keys(u"frmMP3Player\\LabelPropertiesForm_Font") == fontKeys);
  EXPECT_TRUE(ini.SectionExists(u"frmMP3Player\\LabelPropertiesFormValues_Font\\Style"));
  EXPECT_TRUE(*ini.Find(u"frmMP3Player", u"FormVersion") == u"0");
  EXPECT_TRUE(*ini.Find(u"frmMP3Player", u"cxGrid1_Visible") == u"FALSE");
  const QRect g = window->geometry();
  // NormPos is left,top,right,bottom with right = left + width, not QRect::right(), which is one
  // less; a geometry of (120, 90, 600, 400) gives "120,90,720,490".
  const std::u16string norm = QString("%1,%2,%3,%4")
                                  .arg(g.left())
                                  .arg(g.top())
                                  .arg(g.left() + g.width())
                                  .arg(g.top() + g.height())
                                  .toStdU16String();
  EXPECT_TRUE(*ini.Find(u"frmMP3Player", u"NormPos") == norm);
}

TEST_F(FormStorage, CloseAndReopenRestoresTheControls) {
  struct Case {
    QColor colour;
    const char* stored;  // what the file holds for it
  } cases[] = {{QColor(0x00, 0x66, 0xCC), "clHotLight"}, {QColor(0x12, 0x34, 0x56), "5649426"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The tools button toggles, so the loop's end clicks it again, and auto-continue too, to give
    // the next case the same start.
    window->onToolsClicked();  // the tool set, grid included, shown
    window->speedBar()->setPosition(37);
    window->letterSizeBar()->setPosition(23);
    window->volumeBar()->setPosition(640);
    window->textColourBox()->setSelected(c.colour);
    window->onAutoContinueClicked();
    QFont f = window->detailsNames()->font();
    f.setPointSize(14);
    f.setBold(true);
    window->detailsNames()->setFont(f);
    window->setGeometry(QRect(120, 90, 600, 400));
    // Reopen closes, which saves, and the new window restores every setting below at its first
    // showing.
    Reopen();
    EXPECT_TRUE(*Ini().Find(u"frmMP3Player", u"ColorBox1_Selected") ==
                QString(c.stored).toStdU16String());
    EXPECT_FALSE(window->catalogueGrid()->isHidden());
    EXPECT_FALSE(window->letterSizeBar()->isHidden());
    EXPECT_EQ(window->speedBar()->position(), 37);
    EXPECT_EQ(window->letterSizeBar()->position(), 23);
    // The credits' font size follows the letter-size bar only because restoring the bar's position
    // runs its change handler.
    EXPECT_EQ(window->credits()->fontSize(), 23);  // the change handler ran
    EXPECT_EQ(window->volumeBar()->position(), 640);
    EXPECT_EQ(window->textColourBox()->selected(), c.colour);
    EXPECT_EQ(window->slideshowCredits()->fontColor(), c.colour);
    EXPECT_EQ(window->autoContinueIndex(), 0);
    EXPECT_EQ(window->detailsNames()->fontSize(), 14);
    EXPECT_TRUE(window->detailsNames()->font().bold());
    EXPECT_EQ(window->geometry(), QRect(120, 90, 600, 400));
    // Back to the start for the next case.
    window->onAutoContinueClicked();
    window->onToolsClicked();
  }
}

TEST_F(FormStorage, ClosingWithTheGridHiddenStartsWithItHidden) {
  // Two clicks show and then hide the tool set, so the grid is hidden when the window closes.
  window->onToolsClicked();
  window->onToolsClicked();
  Reopen();
  EXPECT_TRUE(*Ini().Find(u"frmMP3Player", u"cxGrid1_Visible") == u"FALSE");
  EXPECT_TRUE(window->catalogueGrid()->isHidden());
}

TEST_F(FormStorage, AnotherDpiRestoresTheControlsButNotThePlacement) {
  const int dpi = window->logicalDpiY();
  const QRect before = window->geometry();
  // PixelsPerInch is 24 off the screen's, so NormPos is ignored while TrackBar1_Position is still
  // applied.
  ReopenWith("[frmMP3Player]\nFormVersion=0\nShowCmd=1\nPixelsPerInch=" + std::to_string(dpi + 24) +
             "\nNormPos=10,20,410,320\nTrackBar1_Position=55\n");
  EXPECT_EQ(window->speedBar()->position(), 55);
  EXPECT_EQ(window->geometry(), before);
}

TEST_F(FormStorage, PlacementOffEveryScreenOrInsideOutIsNotApplied) {
  const int dpi = window->logicalDpiY();
  const QRect before = window->geometry();
  // One placement lies far off every screen, one has right and bottom below left and top, and one
  // has top equal to bottom, so no height.
  for (const char* norm : {"-5000,-5000,-4000,-4000", "300,300,100,100", "10,300,400,300"}) {
    SCOPED_TRACE(norm);
    // PixelsPerInch matches the screen here, so only the placement checks can reject NormPos.
    ReopenWith("[frmMP3Player]\nPixelsPerInch=" + std::to_string(dpi) + "\nNormPos=" + norm + "\n");
    EXPECT_EQ(window->geometry(), before);
  }
}

// Yes, Y and 2 read as true, and 0 and no as false; maybe cannot be read, so Panel1 keeps its
// design state and TrackBar1 after it is never reached.
TEST_F(FormStorage, HandEditedValuesAreReadAndGarbageStopsTheRest) {
  struct Case {
    const char* panel1;
    bool shown;
    bool restOfTheListRead;
  } cases[] = {
      {"yes", true, true}, {"Y", true, true},   {"2", true, true},
      {"0", false, true},  {"no", false, true}, {"maybe", true, false},
  };
  // The design value, taken from the fixture's window before any file is written.
  const int designSpeed = window->speedBar()->position();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel1);
    ReopenWith(std::string("[frmMP3Player]\nColorBox1_Selected=clRed\nPanel1_Visible=") + c.panel1 +
               "\nTrackBar1_Position=61\n");
    // ColorBox1_Selected comes before Panel1_Visible in the file, so even the unreadable case
    // keeps it.
    EXPECT_EQ(window->textColourBox()->selectedName(), "clRed");  // before the bad value: kept
    // With the pointer away, the hover rule hides both bars only where it
    // finds the top one shown.
    EXPECT_EQ(window->bottomBar()->isHidden(), c.shown);
    EXPECT_EQ(window->speedBar()->position(), c.restOfTheListRead ? 61 : designSpeed);
    EXPECT_TRUE(Messages().isEmpty());
  }
}

TEST_F(FormStorage, GarbageEverywhereNeverBreaksTheWindow) {
  // Bad numbers, a control byte, a short MinMaxPos, letters in NormPos, an unknown colour, the
  // largest int as a font size, an empty font name and a line of invalid UTF-8 without an equals
  // sign; the window must still show.
  ReopenWith(
      "[frmMP3Player]\nFormVersion=x\nShowCmd=99\nFlags=\x01\nPixelsPerInch=-3\nMinMaxPos=1,2\n"
      "NormPos=a,b,c,d\nColorBox1_Selected=clNotAColour\n[frmMP3Player\\LabelPropertiesForm_Font]\n"
      "Size=2147483647\nName=\n\x80\x81garbage\n");
  EXPECT_TRUE(window->isVisible());
  ReopenWith(
      "[frmMP3Player]\nbtnAutoContinue_ImageIndex=7\nTrackBar3_Position=-100000\n"
      "[frmMP3Player\\LabelPropertiesForm_Font]\nSize=2147483647\n");
  // Image index 7 is out of range and falls back to 0, and -100000 clamps to the bar's minimum.
  EXPECT_EQ(window->autoContinueIndex(), 0);
  EXPECT_EQ(window->letterSizeBar()->position(), window->letterSizeBar()->minimum());
  EXPECT_LE(window->detailsNames()->fontSize(), 400);
  // Painting the whole window runs the drawing code with the restored font size.
  window->grab();
}

TEST_F(FormStorage, AReadOnlySettingsFileIsLeftAsItWas) {
  ReopenWith("[frmMP3Player]\nTrackBar1_Position=12\n");
  // After the window has read the file, 0444 makes it read-only for everyone, so the save at close
  // must not change a byte, even with the speed moved from 12 to 80.
  ASSERT_EQ(::chmod(IniPath().c_str(), 0444), 0);
  ASSERT_EQ(window->speedBar()->position(), 12);
  window->speedBar()->setPosition(80);
  window->close();
  EXPECT_EQ(varlo::test::ReadFileBytes(IniPath()),
            varlo::test::BytesOf("[frmMP3Player]\nTrackBar1_Position=12\n"));
  // A settings file that cannot be written is passed over without a message.
  EXPECT_TRUE(Messages().isEmpty());
  ::chmod(IniPath().c_str(), 0644);
}

TEST_F(FormStorage, RestoreRunsOnceAtTheFirstShowing) {
  ReopenWith("[frmMP3Player]\nTrackBar1_Position=44\n");
  ASSERT_EQ(window->speedBar()->position(), 44);
  // After hide and show, the position is still 5, not the file's 44.
  window->speedBar()->setPosition(5);
  window->hide();
  window->show();
  EXPECT_EQ(window->speedBar()->position(), 5);
}

TEST_F(FormStorage, ColourNamesReadAsWordsStoredAsBeforeAndAMissingFontFallsBackSilently) {
  const QString desktopFamily = window->detailsNames()->font().family();
  // The file stores colours as cl names while the box shows them as spaced words, and a font
  // family that does not exist must fall back silently to the desktop's.
  ReopenWith("[frmMP3Player]\nColorBox1_Selected=clHighlight\n"
             "[frmMP3Player\\LabelPropertiesForm_Font]\nName=No Such Family Here 9\n");
  ColourBox* box = window->textColourBox();
  EXPECT_EQ(box->currentText(), "Highlight");
  EXPECT_EQ(box->selectedName(), "clHighlight");
  const struct {
    const char* stored;
    const char* shown;
  } names[] = {{"clNavy", "Navy"}, {"clBtnFace", "Button Face"}, {"clHotLight", "Hot Light"}};
  for (const auto& n : names) EXPECT_EQ(box->itemText(box->findStoredName(n.stored)), n.shown);
  EXPECT_EQ(window->detailsNames()->font().family(), desktopFamily);
  EXPECT_TRUE(Messages().isEmpty());
  box->setCurrentIndex(box->findStoredName("clNavy"));
  Reopen();
  EXPECT_TRUE(*Ini().Find(u"frmMP3Player", u"ColorBox1_Selected") == u"clNavy");
  EXPECT_EQ(window->textColourBox()->currentText(), "Navy");
}

// A settings file that is no settings file is set aside, not overwritten,
// and the window says so once.
TEST_F(FormStorage, ABinarySettingsFileIsSetAsideAndSaid) {
  // The split literal stops the hex escape from taking E as another digit, and the explicit length
  // keeps the zero byte from ending the string.
  const std::string binary("\x7f" "ELF\0\x01\x02 not settings", 21);
  ReopenWith(binary);
  ASSERT_EQ(Messages().size(), 1) << Messages().join(u'\n').toStdString();
  EXPECT_TRUE(Messages()[0].contains(".bad")) << Messages()[0].toStdString();
  // The set-aside copy holds exactly the bytes that were there.
  EXPECT_EQ(varlo::test::ReadFileBytes(IniPath() + ".bad"), varlo::test::BytesOf(binary));
  // The close writes a new settings file, so the next window finds nothing to set aside and the
  // count stays at one.
  Reopen();
  EXPECT_EQ(Messages().size(), 1);
}

}  // namespace
}  // namespace varlo::player::ui::test
