// The track details on the window: the details panel, the scroll text and
// the reading direction, from the texts the track details compose.
#include <QComboBox>
#include <QSignalBlocker>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

QString qText(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// Nothing happens when ReadTrack fails, so the previous track's display stays. Lyrics are found
// before composeDetails, which reads details_.Lyrics(). lyricsChanged is emitted last, after the
// credits are laid out.
void PlayerWindow::refreshTrackDetails(bool resetPosition) {
  if (!details_.ReadTrack(*id3v2_, shownFile_.toStdU16String())) return;
  findTrackLyrics();
  composeDetails();
  onLetterSizeChanged();
  onTextColourChosen();
  // Without a loaded track (the last open failed) the bar keeps its range.
  if (playback_->isOpen()) {
    // The blocker keeps the bar's signals from reaching their handlers while its maximum changes.
    // The length is clamped into int, and a negative length gives 0.
    const QSignalBlocker block(positionBar_);
    positionBar_->setMax(static_cast<int>(
        std::clamp<std::int64_t>(playback_->length(), 0, std::numeric_limits<int>::max())));
  }
  // With resetPosition false, the position already shown stays.
  if (resetPosition) showPosition(0);
  onTextColourChosen();
  onResize();
  slideshow_->setVisible(true);
  credits_->setVisible(true);
  followLyrics();
  emit lyricsChanged(shownFile_, shownLyricsText());
}

// catalogueGrid_ may be null here, so both of its uses are guarded.
void PlayerWindow::composeDetails() {
  if (catalogueGrid_) catalogueGrid_->setUpdatesEnabled(false);
  TCatalogueTable& table = catalogue().Table();
  // Looked up without making the option row current.
  const int staticRow = table.FindByName(kStaticProperties);
  // Static properties apply only when the option row exists and is ticked. A missing row, index
  // -1, means off.
  const bool staticProperties = staticRow >= 0 && table.Row(staticRow).IsChecked();
  const TComposedDetails texts = details_.ComposeDetails(table, *id3v2_, staticProperties);

  // Both labels are cleared and given the window's height first, so with static properties off
  // they stay empty.
  placeLabel(detailsNames_, QString(), 0, 5, detailsNames_->width(), height());
  placeLabel(detailsValues_, QString(), 0, 5, detailsValues_->width(), height());
  if (staticProperties) {
    detailsNameLines_.setLines(qText(texts.Names));
    placeLabel(detailsNames_, qText(texts.Names), 0, 5, detailsNames_->width(),
               detailsNames_->height());
    placeLabel(detailsValues_, qText(texts.Values), 0, 90, detailsValues_->width(),
               detailsValues_->height());
  }

  const QString scroll = timedScrollText(qText(texts.Scroll), qText(details_.Lyrics()));
  creditsLines_.setLines(scroll);
  // The roll's height is (text height of "Tg" + 1) × lines, computed in 64 bits and then clamped:
  // a 20 px text height over 100 lines gives 21 × 100 = 2100.
  const std::int64_t lineHeight =
      static_cast<std::int64_t>(slideshowCredits_->textHeight(QStringLiteral("Tg")) + 1) *
      creditsLines_.lineCount();
  const int h = static_cast<int>(std::clamp<std::int64_t>(lineHeight, 0, QWIDGETSIZE_MAX));
  slideshowCredits_->setCaption(scroll);
  slideshowCredits_->resize(slideshowCredits_->width(), h);
  slideshowCredits_->setRightToLeftReading(texts.ScrollRightToLeft);
  slideshowCredits_->updateOverParent();
  credits_->setCaption(scroll);
  // credits_ takes the slideshow text's height, so both rolls have the same size.
  credits_->resize(credits_->width(), slideshowCredits_->height());
  credits_->setRightToLeftReading(texts.ScrollRightToLeft);

  if (catalogueGrid_) catalogueGrid_->setUpdatesEnabled(true);
  onLetterSizeChanged();
  onResize();
}

void PlayerWindow::sizeDetailsPanel() {
  const int size = detailsNames_->fontSize();
  detailsNames_->setFontSize(size);
  detailsValues_->setFontSize(size);
  // The panel height is the text height of "gT" × (name lines + 1), at least 70. A 16 px height
  // over 5 lines gives 96; with no lines it gives 16, which is raised to 70.
  const std::int64_t h =
      static_cast<std::int64_t>(detailsNames_->textHeight(QStringLiteral("gT"))) *
      (detailsNameLines_.lineCount() + 1);
  const int panelHeight = static_cast<int>(std::clamp<std::int64_t>(h, 70, QWIDGETSIZE_MAX));
  detailsPanel_->setFixedHeight(panelHeight);
  // The slideshow is square.
  slideshow_->setFixedWidth(panelHeight);
}

void PlayerWindow::placeLabel(ScrollLabel* label, const QString& text, int top, int left, int width,
                              int height) {
  label->setGeometry(left, top, width, height);
  label->setCaption(text);
}

}  // namespace varlo::player::ui
