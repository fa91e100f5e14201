// The free part of the window that the credits scroll over: everything below
// the control that covers the window's top (the details panel) and left of the
// control at its side (the catalogue grid) while that is shown. It draws the
// scroller label itself, so no control lies over the moving text and each
// step draws again only the rows' ink that moved.
#pragma once

#include <QPointer>
#include <QWidget>

#include "player/ui/scroll_label.h"

namespace varlo::player::ui {

class ScrollerSurface : public QWidget {
  Q_OBJECT
 public:
  // Covers window below cover, following both as they move, resize, show or hide.
  ScrollerSurface(QWidget* window, QWidget* cover);
  // The control the surface ends at, on its right, while it is shown.
  void SetSide(QWidget* side);
  // Ends the surface above floor while floor shows. Text under an opaque bar
  // cannot be seen, and a bar lying over the moving text would make each step
  // paint everything under the bar again instead of moving the pixels drawn.
  void SetFloor(QWidget* floor);
  // Takes label into a holder of no size and draws it in the surface's own
  // paint. A shown label that moves has the toolkit copy its whole area, on
  // the way to the screen and again onto it, at every step; drawn here, a
  // step sends only the rows' ink where it was and where it is.
  void Draw(ScrollLabel* label);

 signals:
  // The surface moved or changed its size.
  void Placed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  QPointer<QWidget> cover_;
  QPointer<QWidget> side_;
  QPointer<QWidget> floor_;
  QPointer<ScrollLabel> label_;
};

}  // namespace varlo::player::ui
