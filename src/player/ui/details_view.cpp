// The track details on the window: the details panel, the scroll text and
// the reading direction, from the texts the track details compose.
#include <QComboBox>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

QString qText(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

void TfrmMP3Player::RefreshTrackDetails(bool resetPosition) {
  if (!details_.ReadTrack(*id3v2_, Edit1->currentText().toStdU16String())) return;
  ComposeDetails();
  TrackBar3Change();
  ColorBox1Click();
  // Without an open device (the last open failed) the bar keeps its range.
  if (MediaPlayer1->IsOpen()) {
    TrackBar2->SetMax(static_cast<int>(
        std::clamp<std::int64_t>(MediaPlayer1->Length(), 0, std::numeric_limits<int>::max())));
  }
  if (resetPosition) TrackBar2->SetPosition(0);
  IsFileLoaded = true;
  ColorBox1Click();
  FormResize();
  AdvSmoothSlideShow1->setVisible(true);
  Label1->setVisible(true);
}

void TfrmMP3Player::ComposeDetails() {
  if (cxGrid1) cxGrid1->setUpdatesEnabled(false);
  TCatalogueTable& table = Catalogue().Table();
  // Looked up without making the option row current.
  const int staticRow = table.FindByName(kStaticProperties);
  const bool staticProperties = staticRow >= 0 && table.Row(staticRow).IsChecked();
  const TComposedDetails texts = details_.ComposeDetails(table, *id3v2_, staticProperties);

  PlaceLabel(LabelPropertiesForm, QString(), 0, 5, LabelPropertiesForm->width(), height());
  PlaceLabel(LabelPropertiesFormValues, QString(), 0, 5, LabelPropertiesFormValues->width(),
             height());
  if (staticProperties) {
    Memo2->SetLines(qText(texts.Names));
    PlaceLabel(LabelPropertiesForm, qText(texts.Names), 0, 5, LabelPropertiesForm->width(),
               LabelPropertiesForm->height());
    PlaceLabel(LabelPropertiesFormValues, qText(texts.Values), 0, 90,
               LabelPropertiesFormValues->width(), LabelPropertiesFormValues->height());
  }

  const QString scroll = qText(texts.Scroll);
  Memo1->SetLines(scroll);
  const std::int64_t lineHeight =
      static_cast<std::int64_t>(Label2->TextHeight(QStringLiteral("Tg")) + 1) * Memo1->LineCount();
  const int h = static_cast<int>(std::clamp<std::int64_t>(lineHeight, 0, QWIDGETSIZE_MAX));
  Label2->SetCaption(scroll);
  Label2->resize(Label2->width(), h);
  Label2->SetRightToLeftReading(texts.ScrollRightToLeft);
  Label2->UpdateOverParent();
  Label1->SetCaption(scroll);
  Label1->resize(Label1->width(), Label2->height());
  Label1->SetRightToLeftReading(texts.ScrollRightToLeft);

  if (cxGrid1) cxGrid1->setUpdatesEnabled(true);
  TrackBar3Change();
  FormResize();
}

void TfrmMP3Player::SizeDetailsPanel() {
  const int size = LabelPropertiesForm->FontSize();
  LabelPropertiesForm->SetFontSize(size);
  LabelPropertiesFormValues->SetFontSize(size);
  const std::int64_t h =
      static_cast<std::int64_t>(LabelPropertiesForm->TextHeight(QStringLiteral("gT"))) *
      (Memo2->LineCount() + 1);
  const int panelHeight = static_cast<int>(std::clamp<std::int64_t>(h, 70, QWIDGETSIZE_MAX));
  pnlDetails->setFixedHeight(panelHeight);
  // The slideshow is square.
  AdvSmoothSlideShow1->setFixedWidth(panelHeight);
}

void TfrmMP3Player::PlaceLabel(TLabel* label, const QString& text, int top, int left, int width,
                               int height) {
  label->setGeometry(left, top, width, height);
  label->SetCaption(text);
}

}  // namespace varlo::player::ui
