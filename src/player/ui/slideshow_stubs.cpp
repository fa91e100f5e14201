// Stand-ins until the slideshow arrives; that work replaces this file.
#include "player/ui/player_window.h"

namespace varlo::player::ui {

// SLIDESHOW: add the pictures to AdvSmoothSlideShow1 within one update, in order.
void TfrmMP3Player::AddSlideshowPictures(const QStringList& /*paths*/) {}

// SLIDESHOW: stop AdvSmoothSlideShow1's automatic rotation.
void TfrmMP3Player::StopSlideshowRotation() {}

}  // namespace varlo::player::ui
