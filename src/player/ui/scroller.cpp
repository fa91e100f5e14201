// The scrolling text: speed, letter size, colour, the mouse on the scroller
// surface, and the one-pixel step of the tick.
#include <QLayout>
#include <QTableView>
#include <algorithm>
#include <cstdint>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// Height of a scroller label holding lineCount lines in the label's font.
int scrollerHeight(const TLabel& label, int lineCount) {
  const std::int64_t h =
      static_cast<std::int64_t>(label.TextHeight(QStringLiteral("Tg")) + 1) * lineCount;
  return static_cast<int>(std::clamp<std::int64_t>(h, 0, QWIDGETSIZE_MAX));
}

void stepUp(TLabel& label, int windowHeight) {
  label.SetTop(label.Top() - 1);
  if (label.Top() + label.height() < 0) label.SetTop(windowHeight);
}

}  // namespace

void TfrmMP3Player::ScrollStep() {
  const int windowHeight = frameGeometry().height();
  stepUp(*Label1, windowHeight);
  stepUp(*Label2, windowHeight);
}

void TfrmMP3Player::TrackBar1Change() {
  if (!IsFileExists) return;
  Timer1->SetEnabled(false);
  // At speed 100 the interval is 0, which TTimer treats as not firing.
  Timer1->SetInterval(std::max(0, 200 - 2 * TrackBar1->Position()));
  Timer1->SetEnabled(true);
}

void TfrmMP3Player::TrackBar3Change() {
  const int size = TrackBar3->Position();
  Label1->SetFontSize(size);
  Label2->SetFontSize(size);
  Label1->resize(Label1->width(), scrollerHeight(*Label2, Memo1->LineCount()));
  Label2->resize(Label2->width(), scrollerHeight(*Label2, Memo1->LineCount()));
  Label2->UpdateOverParent();
}

void TfrmMP3Player::ColorBox1Click() {
  const QColor colour = ColorBox1->Selected();
  Label1->SetFontColor(colour);
  Label1->SetColor(WindowColor());
  SetLabelColor(Label2, colour);
  SetLabelColor(LabelPropertiesForm, colour);
  SetLabelColor(LabelPropertiesFormValues, colour);
}

void TfrmMP3Player::SetLabelColor(TLabel* label, const QColor& colour) {
  // The label draws with its own font colour, so one setting serves both.
  label->SetFontColor(colour);
}

void TfrmMP3Player::FormMouseDown(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers,
                                  const QPoint& windowPos) {
  IsDown = true;
  Timer1->SetEnabled(false);
  SaveY = windowPos.y();
  SaveTop = Label1->Top();
  SaveSpeed = TrackBar1->Position();
}

void TfrmMP3Player::FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                  const QPoint& windowPos) {
  UpdatePanelsVisibility();
  if (!IsDown) return;
  const Qt::KeyboardModifiers keys =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (buttons == Qt::RightButton && keys == Qt::NoModifier) {
    TrackBar1->SetPosition(SaveSpeed + SaveY - windowPos.y());
    return;
  }
  // Window coordinates do not move with the labels, so the text follows the pointer.
  const int top = SaveTop + windowPos.y() - SaveY;
  Label1->SetTop(top);
  Label2->SetTop(top);
}

void TfrmMP3Player::FormMouseUp() { ResumeScroll(); }

void TfrmMP3Player::FormMouseLeave() {
  ResumeScroll();
  if (IsChanged || Catalogue().IsChanged()) {
    IsChanged = false;
    Catalogue().SetIsChanged(false);
    RefreshTrackDetails(false);
    UpdatePanelsVisibility();
  }
}

void TfrmMP3Player::FormDblClick() {
  Label1->SetTop(0);
  Label2->SetTop(0);
}

void TfrmMP3Player::FormMouseWheel(int delta, const QPoint& globalPos) {
  if (cxGrid1->isHidden()) return;
  const int step = delta > 0 ? 1 : -1;
  if (pnlDetails->rect().contains(pnlDetails->mapFromGlobal(globalPos))) {
    // A font needs at least one point.
    LabelPropertiesForm->SetFontSize(std::max(1, LabelPropertiesForm->FontSize() + step));
    SizeDetailsPanel();
  } else {
    TrackBar3->SetPosition(TrackBar3->Position() + step);
  }
}

void TfrmMP3Player::FormResize() {
  const int width = frameGeometry().width();
  Label1->resize(width, Label1->height());
  Label2->resize(width, Label2->height());
  // The text over the slideshow continues the text on the window.
  Label2->SetLeft(Label1->Left());
  Label2->UpdateOverParent();
  const int rest =
      (width - Image4->width() - Image3->width() - Image2->width() - ColorBox1->width()) / 2;
  TrackBar1->resize(std::max(0, rest), TrackBar1->height());
  // The row's layout has the last word: the bar fills what its neighbours leave.
  Panel1->layout()->invalidate();
  Panel1->layout()->activate();
  SizeDetailsPanel();
}

void TfrmMP3Player::ResumeScroll() {
  IsDown = false;
  Timer1->SetEnabled(true);
}

}  // namespace varlo::player::ui
