// What a screen reader calls each control of the window and what it says it
// does, all in one place; how the window's own controls reach assistive tools
// is accessible_controls.cpp's.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "player/time_readout.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// The description is set only when one is given, so a control named without one keeps any
// description it already had.
void name(QWidget* control, const QString& text, const QString& description = {}) {
  control->setAccessibleName(text);
  if (!description.isEmpty()) control->setAccessibleDescription(description);
}

// Gives track times as FormatTrackTime writes them, for the value texts below.
QString timeText(int ms) { return QString::fromStdU16String(FormatTrackTime(ms)); }

}  // namespace

void PlayerWindow::nameControls() {
  name(topBar_, tr("Track and tools"));
  // The combo box, its line edit and its popup list are each named, because a screen reader meets
  // each as its own object.
  name(trackListBox_, tr("Track list"),
       tr("The tracks to play: choose one to play it, or type the name of a file to open"));
  name(trackListBox_->lineEdit(), tr("File to play"));
  name(trackListBox_->view(), tr("Tracks"));
  name(openButton_, tr("Open"),
       tr("Plays the file named in the track list; with none named, chooses files"));
  name(speedBar_, tr("Scrolling speed"), tr("How fast the text rises"));
  name(smallLettersIcon_, tr("Small letters"));
  name(letterSizeBar_, tr("Letter size"), tr("The size of the rising text's letters"));
  // The maximum is ignored, so only the size is spoken, for example "12 points".
  letterSizeBar_->setValueText([](int size, int) { return tr("%1 points").arg(size); });
  name(largeLettersIcon_, tr("Large letters"));
  name(textColourBox_, tr("Text colour"), tr("The colour of the rising text"));
  name(textColourBox_->view(), tr("Colours"));
  name(toolsButton_, tr("Tools"),
       tr("Shows or hides the letter size, the text colour and the properties shown"));
  name(aboutButton_, tr("About VarloPlayer"));

  name(detailsPanel_, tr("Track details"));
  name(slideshow_, tr("Pictures"), tr("The track's pictures and the band's, one after another"));
  name(slideshowCredits_, tr("Text over the pictures"));
  name(detailsNames_, tr("Property names"));
  name(detailsValues_, tr("Property values"));
  name(scrollArea_, tr("Credits area"));
  // The credits' parent widget is named as well as the credits label itself.
  name(credits_->parentWidget(), tr("Credits"));
  name(credits_, tr("Details and lyrics"),
       tr("The track's details and lyrics, rising like film credits; with timed lyrics the "
          "caret stands on the line being sung"));
  name(catalogueGrid_, tr("Properties shown"),
       tr("The tag properties the details show: tick a row to show it, drag rows to order "
          "them"));

  name(bottomBar_, tr("Playback"));
  name(autoContinueButton_, tr("Continue to the next track"),
       tr("Plays the next track when this one ends"));
  name(positionBar_, tr("Position"), tr("Where the track plays; moving it plays from there"));
  // With a positive length the text reads "position of length", each part through timeText. A
  // length of 0 or less gives the position alone.
  positionBar_->setValueText([](int position, int length) {
    return length > 0 ? tr("%1 of %2").arg(timeText(position), timeText(length))
                      : timeText(position);
  });
  name(timeReadout_, tr("Time"), tr("Elapsed time and length; activate it for the time remaining"));
  name(volumeIcon_, tr("Speaker"));
  name(volumeBar_, tr("Volume"));
  // Volume is spoken as a whole percent of the maximum, truncated: 64 of 128 gives 50 %, and 1 of
  // 3 gives 33 %. A maximum of 0 gives 0 % rather than dividing by zero.
  volumeBar_->setValueText(
      [](int volume, int max) { return tr("%1 %").arg(max > 0 ? volume * 100 / max : 0); });
  name(transportButtons_, tr("Transport"));
  // Each transport button is reached through transportButtons_ by its id and gets its own name.
  name(transportButtons_->button(btPlay), tr("Play"));
  name(transportButtons_->button(btPause), tr("Pause"));
  name(transportButtons_->button(btStop), tr("Stop"));
  name(transportButtons_->button(btNext), tr("Next track"));
  name(transportButtons_->button(btPrev), tr("Previous track"),
       tr("After the first 3 seconds, back to the start of this track"));
  name(transportButtons_->button(btStep), tr("Step"), tr("5 seconds on"));
  name(transportButtons_->button(btBack), tr("Back"), tr("5 seconds back"));
  name(transportButtons_->button(btRecord), tr("Record"));
  name(transportButtons_->button(btEject), tr("Eject"), tr("Opens files"));
  name(repeatButton_, tr("Repeat"), tr("Off, all tracks or this one"));
  name(shuffleButton_, tr("Shuffle"), tr("Every track once, in a random order"));
  name(lyricsShiftNote(), tr("Lyrics timing"));
}

}  // namespace varlo::player::ui
