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

void PlayerWindow::RefreshTrackDetails(bool resetPosition) {
  if (!details_.ReadTrack(*id3v2_, shownFile_.toStdU16String())) return;
  FindTrackLyrics();
  ComposeDetails();
  onLetterSizeChanged();
  onTextColourChosen();
  // Without a loaded track (the last open failed) the bar keeps its range.
  if (playback_->isOpen()) {
    const QSignalBlocker block(positionBar_);
    positionBar_->SetMax(static_cast<int>(
        std::clamp<std::int64_t>(playback_->length(), 0, std::numeric_limits<int>::max())));
  }
  if (resetPosition) showPosition(0);
  onTextColourChosen();
  onResize();
  slideshow_->setVisible(true);
  credits_->setVisible(true);
  FollowLyrics();
  emit lyricsChanged(shownFile_, ShownLyricsText());
}

void PlayerWindow::ComposeDetails() {
  if (catalogueGrid_) catalogueGrid_->setUpdatesEnabled(false);
  TCatalogueTable& table = Catalogue().Table();
  // Looked up without making the option row current.
  const int staticRow = table.FindByName(kStaticProperties);
  const bool staticProperties = staticRow >= 0 && table.Row(staticRow).IsChecked();
  const TComposedDetails texts = details_.ComposeDetails(table, *id3v2_, staticProperties);

  PlaceLabel(detailsNames_, QString(), 0, 5, detailsNames_->width(), height());
  PlaceLabel(detailsValues_, QString(), 0, 5, detailsValues_->width(), height());
  if (staticProperties) {
    detailsNameLines_.SetLines(qText(texts.Names));
    PlaceLabel(detailsNames_, qText(texts.Names), 0, 5, detailsNames_->width(),
               detailsNames_->height());
    PlaceLabel(detailsValues_, qText(texts.Values), 0, 90, detailsValues_->width(),
               detailsValues_->height());
  }

  const QString scroll = TimedScrollText(qText(texts.Scroll), qText(details_.Lyrics()));
  creditsLines_.SetLines(scroll);
  const std::int64_t lineHeight =
      static_cast<std::int64_t>(slideshowCredits_->TextHeight(QStringLiteral("Tg")) + 1) *
      creditsLines_.LineCount();
  const int h = static_cast<int>(std::clamp<std::int64_t>(lineHeight, 0, QWIDGETSIZE_MAX));
  slideshowCredits_->SetCaption(scroll);
  slideshowCredits_->resize(slideshowCredits_->width(), h);
  slideshowCredits_->SetRightToLeftReading(texts.ScrollRightToLeft);
  slideshowCredits_->UpdateOverParent();
  credits_->SetCaption(scroll);
  credits_->resize(credits_->width(), slideshowCredits_->height());
  credits_->SetRightToLeftReading(texts.ScrollRightToLeft);

  if (catalogueGrid_) catalogueGrid_->setUpdatesEnabled(true);
  onLetterSizeChanged();
  onResize();
}

void PlayerWindow::SizeDetailsPanel() {
  const int size = detailsNames_->FontSize();
  detailsNames_->SetFontSize(size);
  detailsValues_->SetFontSize(size);
  const std::int64_t h =
      static_cast<std::int64_t>(detailsNames_->TextHeight(QStringLiteral("gT"))) *
      (detailsNameLines_.LineCount() + 1);
  const int panelHeight = static_cast<int>(std::clamp<std::int64_t>(h, 70, QWIDGETSIZE_MAX));
  detailsPanel_->setFixedHeight(panelHeight);
  // The slideshow is square.
  slideshow_->setFixedWidth(panelHeight);
}

void PlayerWindow::PlaceLabel(ScrollLabel* label, const QString& text, int top, int left, int width,
                              int height) {
  label->setGeometry(left, top, width, height);
  label->SetCaption(text);
}

}  // namespace varlo::player::ui
