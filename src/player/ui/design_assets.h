// The window's pictures, drawn by the program itself.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace varlo::player::ui {

QPixmap ProgramPicture(int size);       // a note on a disc: window icon and Image5
QPixmap OpenPicture(int size);          // Image3: open the named file
QPixmap SmallLetterPicture(int size);   // Image4, beside the letter-size bar
QPixmap LargeLetterPicture(int size);   // Image2
QPixmap ToolsPicture(int size);         // Image6: show or hide the tools
QPixmap SpeakerPicture(int size);       // Image1, beside the volume bar
QIcon AutoContinuePicture(bool on);     // btnAutoContinue's two images

}  // namespace varlo::player::ui
