// The window's pictures, drawn by the program itself.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace varlo::player::ui {

QPixmap ProgramPicture(int size);      // a note on a disc: window icon and aboutButton
QPixmap OpenPicture(int size);         // openButton: open the named file
QPixmap SmallLetterPicture(int size);  // smallLettersIcon, beside the letter-size bar
QPixmap LargeLetterPicture(int size);  // largeLettersIcon
QPixmap ToolsPicture(int size);        // toolsButton: show or hide the tools
QPixmap SpeakerPicture(int size);      // volumeIcon, beside the volume bar
QIcon AutoContinuePicture(bool on);    // autoContinueButton's two images
QIcon RepeatPicture(bool one);         // repeatButton: the list, or one track ("1")
QIcon ShufflePicture();                // shuffleButton: crossed arrows

}  // namespace varlo::player::ui
