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

int PlayerWindow::SmallestLetterSize() {
  const QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  // A font given in pixels says its size in points only once resolved.
  const qreal points = small.pointSizeF() > 0 ? small.pointSizeF() : QFontInfo(small).pointSizeF();
  return std::clamp(static_cast<int>(points + 0.5), 1, 200);
}

void PlayerWindow::FitCreditsWidth() {
  const int width = scrollArea_->width();
  const bool changed = credits_->width() != width || slideshowCredits_->width() != width;
  credits_->SetLeft(scrollArea_->x());
  credits_->resize(width, credits_->height());
  slideshowCredits_->resize(width, slideshowCredits_->height());
  // The text over the slideshow continues the text on the window.
  slideshowCredits_->SetLeft(credits_->Left());
  slideshowCredits_->UpdateOverParent();
  // Another width wraps the lines into other rows.
  if (changed) FitCreditsHeight();
  SettleCredits();
}

void PlayerWindow::FitCreditsHeight() {
  const int rows = creditsLines_.LineCount() + credits_->AddedRows();
  const std::int64_t h =
      static_cast<std::int64_t>(slideshowCredits_->TextHeight(QStringLiteral("Tg")) + 1) * rows;
  const int height = static_cast<int>(std::clamp<std::int64_t>(h, 0, QWIDGETSIZE_MAX));
  credits_->resize(credits_->width(), height);
  slideshowCredits_->resize(slideshowCredits_->width(), height);
  slideshowCredits_->UpdateOverParent();
}

bool PlayerWindow::CreditsAtRest() const {
  if (isDown_ || playback_->state() != Playback::Paused) return false;
  // Timed lyrics stand still with the song; untimed ones once the tick stops.
  return IsLyricsTimed() ? !timed_->Roll.Dragging() : !tickTimer_->Enabled();
}

int PlayerWindow::WholeRowsTopOfCredits(int top) {
  return WholeRowsTop(top, credits_->LineTop(0), credits_->LinePitch(), credits_->RowCount(),
                      scrollArea_->y());
}

void PlayerWindow::SettleCredits() {
  if (IsLyricsTimed()) {
    // The roll puts the text where the song has it, settled when at rest.
    FollowLyrics();
    return;
  }
  if (!CreditsAtRest()) return;
  const int shift = WholeRowsTopOfCredits(credits_->Top()) - credits_->Top();
  if (shift == 0) return;
  credits_->SetTop(credits_->Top() + shift);
  slideshowCredits_->SetTop(slideshowCredits_->Top() + shift);
}

}  // namespace varlo::player::ui
