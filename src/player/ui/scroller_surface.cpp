#include "player/ui/scroller_surface.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace varlo::player::ui {

ScrollerSurface::ScrollerSurface(QWidget* window, QWidget* cover) : QWidget(window), cover_(cover) {
  setAutoFillBackground(true);
  // The window's mouse handlers serve the whole scroller surface, in the
  // window's own coordinates.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  window->installEventFilter(this);
  if (cover_) cover_->installEventFilter(this);
  lower();
  follow();
}

void ScrollerSurface::SetSide(QWidget* side) {
  if (side_) side_->removeEventFilter(this);
  side_ = side;
  if (side_) side_->installEventFilter(this);
  follow();
}

void ScrollerSurface::SetFloor(QWidget* floor) {
  if (floor_) floor_->removeEventFilter(this);
  floor_ = floor;
  if (floor_) floor_->installEventFilter(this);
  follow();
}

void ScrollerSurface::Draw(ScrollLabel* label) {
  if (!label) return;
  auto* holder = new QWidget(this);
  // No pixel of the label can show through a holder of no size, so moving
  // it costs the toolkit nothing; the pointer's events reach it as before.
  holder->setGeometry(0, 0, 0, 0);
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  const bool shown = !label->isHidden();
  label->setParent(holder);
  if (shown) label->show();
  label_ = label;
  label->SetDrawnBy(this);
}

void ScrollerSurface::paintEvent(QPaintEvent* event) {
  if (!label_) return;
  QPainter p(this);
  label_->PaintInto(p, event->rect());
}

void ScrollerSurface::follow() {
  QWidget* window = parentWidget();
  if (!window) return;
  int top = 0;
  // The cover's own visibility flag, which holds while the window is hidden.
  if (cover_ && !cover_->isHidden() && cover_->parentWidget() == window)
    top = cover_->geometry().bottom() + 1;
  int width = window->width();
  // Text under the grid could not be read, so the surface stops at its left.
  if (side_ && !side_->isHidden() && side_->parentWidget() == window)
    width = std::clamp(side_->geometry().left(), 0, width);
  int bottom = window->height();
  if (floor_ && !floor_->isHidden() && floor_->parentWidget() == window)
    bottom = std::min(bottom, floor_->geometry().top());
  const QRect place(0, top, width, std::max(0, bottom - top));
  if (place == geometry()) return;
  setGeometry(place);
  emit Placed();
}

bool ScrollerSurface::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      if (watched == cover_ || watched == side_ || watched == floor_ || watched == parentWidget())
        follow();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace varlo::player::ui
