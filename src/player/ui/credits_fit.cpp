// The credits fit the room they scroll in: lines wider than the scroll area
// wrap, the area ends at the catalogue grid while the tool set shows, the
// letters never get smaller than the desktop's small font, and a roll at
// rest shows whole rows at its top.
#include <QFontDatabase>
#include <QFontInfo>
#include <QLayout>
#include <algorithm>
#include <cstdint>

#include "player/credit_rows.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

int PlayerWindow::smallestLetterSize() {
  const QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  // A font given in pixels says its size in points only once resolved.
  const qreal points = small.pointSizeF() > 0 ? small.pointSizeF() : QFontInfo(small).pointSizeF();
  return std::clamp(static_cast<int>(points + 0.5), 1, 200);
}

void PlayerWindow::fitCreditsWidth() {
  const int width = scrollArea_->width();
  const bool changed = credits_->width() != width || slideshowCredits_->width() != width;
  credits_->setLeft(scrollArea_->x());
  credits_->resize(width, credits_->height());
  slideshowCredits_->resize(width, slideshowCredits_->height());
  // The text over the slideshow continues the text on the window.
  slideshowCredits_->setLeft(credits_->left());
  slideshowCredits_->updateOverParent();
  // Another width wraps the lines into other rows.
  if (changed) fitCreditsHeight();
  settleCredits();
}

void PlayerWindow::fitCreditsHeight() {
  const int rows = creditsLines_.lineCount() + credits_->addedRows();
  const std::int64_t h =
      static_cast<std::int64_t>(slideshowCredits_->textHeight(QStringLiteral("Tg")) + 1) * rows;
  const int height = static_cast<int>(std::clamp<std::int64_t>(h, 0, QWIDGETSIZE_MAX));
  credits_->resize(credits_->width(), height);
  slideshowCredits_->resize(slideshowCredits_->width(), height);
  slideshowCredits_->updateOverParent();
}

bool PlayerWindow::creditsAtRest() const {
  if (isDown_ || playback_->state() != Playback::Paused) return false;
  // Timed lyrics stand still with the song; untimed ones once the tick stops.
  return isLyricsTimed() ? !timed_->Roll.Dragging() : !tickTimer_->enabled();
}

int PlayerWindow::wholeRowsTopOfCredits(int top) {
  return WholeRowsTop(top, credits_->lineTop(0), credits_->linePitch(), credits_->rowCount(),
                      scrollArea_->y());
}

void PlayerWindow::settleCredits() {
  if (isLyricsTimed()) {
    // The roll puts the text where the song has it, settled when at rest.
    followLyrics();
    return;
  }
  if (!creditsAtRest()) return;
  const int shift = wholeRowsTopOfCredits(credits_->top()) - credits_->top();
  if (shift == 0) return;
  credits_->setTop(credits_->top() + shift);
  slideshowCredits_->setTop(slideshowCredits_->top() + shift);
}

}  // namespace varlo::player::ui
