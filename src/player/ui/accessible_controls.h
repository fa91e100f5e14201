// What assistive tools (a screen reader, through AT-SPI) are told of the
// window's own controls: the bars are sliders whose value reads as text ("1:23
// of 3:45" for the position bar), the pictures that act on a click are buttons
// that can be pressed, and the credits are a text whose caret stands on the
// line being sung.
#pragma once

namespace varlo::player::ui {

// Makes the toolkit ask this module for the accessible side of the window's
// own control classes; calling it again does nothing more.
void installAccessibleControls();

}  // namespace varlo::player::ui
