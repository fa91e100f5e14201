// The window's pictures, drawn by the program itself.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace varlo::player::ui {

QPixmap programPicture(int size);      // a note on a disc: window icon and aboutButton
QPixmap openPicture(int size);         // openButton: open the named file
QPixmap smallLetterPicture(int size);  // smallLettersIcon, beside the letter-size bar
QPixmap largeLetterPicture(int size);  // largeLettersIcon
QPixmap toolsPicture(int size);        // toolsButton: show or hide the tools
QPixmap speakerPicture(int size);      // volumeIcon, beside the volume bar
QIcon autoContinuePicture(bool on);    // autoContinueButton's two images
QIcon repeatPicture(bool one);         // repeatButton: the list, or one track ("1")
QIcon shufflePicture();                // shuffleButton: crossed arrows

}  // namespace varlo::player::ui
