// The window's keys, the Open dialog's hand-over and the context menu.
#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Each test starts with the window activated. Key sends a click to whichever widget has focus, as
// a keyboard would.
class WindowKeys : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Events are processed so the activation has taken effect before the first key is sent.
    window->activateWindow();
    QApplication::processEvents();
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A focused child, such as the track list's line edit, gets the key first; with no focus
    // widget, the window itself does.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
  }
};

TEST_F(WindowKeys, KeysDriveTheTransportVolumeTracksAndTools) {
  const QString a = Track("a.mp3", 60000), b = Track("b.mp3", 60000), c = Track("c.mp3", 60000);
  window->onFilesDropped({a, b, c});
  ASSERT_EQ(Playing(), a);

  // Space toggles pause, and the tick timer stops and starts with the device.
  Key(Qt::Key_Space);
  EXPECT_EQ(device->Mode(), platform::mpPaused);
  EXPECT_FALSE(window->tickTimer()->enabled());
  Key(Qt::Key_Space);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  EXPECT_TRUE(window->tickTimer()->enabled());

  // From 20000 ms, Right steps 5000 ms forward to 25000, and two Lefts step back to 15000; the
  // position bar follows the device.
  device->Advance(20000);
  Key(Qt::Key_Right);
  EXPECT_EQ(device->Position(), 25000);
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  EXPECT_EQ(device->Position(), 15000);
  EXPECT_EQ(window->positionBar()->position(), 15000);

  // The volume keys move by 50: 500 goes up to 550, then down twice to 450.
  window->volumeBar()->setPosition(500);
  Key(Qt::Key_Up);
  EXPECT_EQ(device->Volume(), 550);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(device->Volume(), 450);

  // N and P walk the dropped list a, b, c; after N, N, P the playback stands at index 1, on b.
  Key(Qt::Key_N);
  EXPECT_EQ(Playing(), b);
  Key(Qt::Key_N);
  EXPECT_EQ(Playing(), c);
  Key(Qt::Key_P);
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(playback->fileIndex(), 1);
  // Three seconds into a track, P goes back to its start.
  device->Advance(4000);
  // Here the device is 4000 ms into b, so P seeks b back to 0 instead of moving to a.
  Key(Qt::Key_P);
  EXPECT_EQ(Playing(), b);
  EXPECT_EQ(device->Position(), 0);

  ASSERT_TRUE(window->catalogueGrid()->isHidden());
  // F11 shows the catalogue grid and Escape hides it. A second Escape, with the grid already
  // hidden, leaves it hidden and opens no message.
  Key(Qt::Key_F11);
  EXPECT_FALSE(window->catalogueGrid()->isHidden());
  Key(Qt::Key_Escape);
  EXPECT_TRUE(window->catalogueGrid()->isHidden());
  Key(Qt::Key_Escape);
  EXPECT_TRUE(window->catalogueGrid()->isHidden());
  EXPECT_TRUE(Messages().isEmpty());
}

// With nothing loaded, the transport keys must neither throw nor reach the device, whose call log
// stays empty.
TEST_F(WindowKeys, KeysWithoutATrackRaiseNothing) {
  for (int key : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_N, Qt::Key_P})
    EXPECT_NO_THROW(Key(key));
  EXPECT_TRUE(device->Calls().empty());
  EXPECT_TRUE(Messages().isEmpty());
}

// Letters and spaces typed into the track list's editable line stay text; no transport call
// reaches the device.
TEST_F(WindowKeys, TypingInTheTrackListKeepsItsKeys) {
  window->trackListBox()->lineEdit()->setFocus();
  window->trackListBox()->setEditText(QString());
  QTest::keyClicks(window->trackListBox()->lineEdit(), "n p");
  EXPECT_EQ(window->trackListBox()->currentText(), "n p");
  EXPECT_TRUE(device->Calls().empty());
}

// Files chosen in the Open dialog are appended after the two already listed, and the first of them
// plays, as with a drop: index 2, b.
TEST_F(WindowKeys, OpenDialogFilesGoThroughTheDropPath) {
  playback->add(Track("one.mp3"));
  playback->add(Track("two.mp3"));
  const QString b = Track("b.mp3"), c = Track("c.mp3");
  int asked = 0;
  OnFileDialog([&](QFileDialog* dialog) {
    ++asked;
    // As a user picks two files in the dialog.
    ChooseInFileDialog(dialog, QString::fromStdString(dir.Path()), "\"b.mp3\" \"c.mp3\"");
  });
  // The open button offers the dialog while no file is named.
  ASSERT_EQ(window->trackListBox()->currentText(), "VarloPlayer");
  // The click runs the modal dialog, and OnFileDialog's timer answers from inside its loop, so
  // asked is already 1 when the click returns.
  QTest::mouseClick(window->openButton(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Entries().mid(2), QStringList({b, c}));
  EXPECT_EQ(playback->fileIndex(), 2);
  EXPECT_EQ(Playing(), b);

  // Ctrl+O, and a dialog given up, which changes nothing.
  OnFileDialog([&](QFileDialog* dialog) {
    ++asked;
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
  });
  // The dialog gone, the window is the active one again.
  window->activateWindow();
  QApplication::processEvents();
  // Ctrl+O opens the dialog again; rejected, it leaves b playing and shows no message.
  QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Playing(), b);
  EXPECT_TRUE(Messages().isEmpty());
}

// Each control's tool tip names its key, and the Open action uses the platform's standard Open
// sequence.
TEST_F(WindowKeys, HintsNameTheKeys) {
  EXPECT_TRUE(window->positionBar()->toolTip().startsWith("Current track playing position"));
  EXPECT_TRUE(window->positionBar()->toolTip().contains("Left"));
  EXPECT_TRUE(window->volumeBar()->toolTip().startsWith("Change Music Volume"));
  EXPECT_TRUE(window->transportButtons()->button(btPlay)->toolTip().contains("Space"));
  EXPECT_TRUE(window->toolsButton()->toolTip().contains("F11"));
  EXPECT_TRUE(window->openButton()->toolTip().contains("Ctrl+O"));
  EXPECT_EQ(window->openAction()->shortcut(), QKeySequence(QKeySequence::Open));
}

}  // namespace
}  // namespace varlo::player::ui::test
