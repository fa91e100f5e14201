// The free part of the window that the credits scroll over: everything below
// the control that covers the window's top (the details panel) and left of the
// control at its side (the catalogue grid) while that is shown. It draws the
// scroller label itself, so no control lies over the moving text and each
// step draws again only the rows' ink that moved.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/window_pixels.h"
#include "player/ui/scroll_label.h"

struct xcb_connection_t;

namespace varlo::platform {
class WaylandSurfacePixels;
}

namespace varlo::player::ui {

class ScrollerSurface : public QWidget, private QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  // Covers window below cover, following both as they move, resize, show or hide.
  ScrollerSurface(QWidget* window, QWidget* cover);
  ~ScrollerSurface() override;
  // The control the surface ends at, on its right, while it is shown.
  void setSide(QWidget* side);
  // Ends the surface above floor while floor shows. Text under an opaque bar
  // cannot be seen, and a bar lying over the moving text would make each step
  // paint everything under the bar again instead of moving the pixels drawn.
  void setFloor(QWidget* floor);
  // A control that shows over the surface now and then. On Wayland, while
  // it shows, the toolkit draws the surface, since the surface's own would
  // lie over it; on X it must be a window of its own.
  void addOverlay(QWidget* overlay);
  // Takes label into a holder of no size beside the surface and draws it in
  // the surface's own paint; label must not be made inside the surface. A
  // shown label that moves has the toolkit copy its whole area, on the way to
  // the screen and again onto it, at every step; drawn here, a step sends
  // only the rows' ink where it was and where it is.
  void draw(ScrollLabel* label);
  // Moves the pixels inside area by dx, dy and draws what the move uncovers,
  // as QWidget::scroll does; on X, where the surface copies each part it
  // draws from its picture, it only draws area again.
  void shift(int dx, int dy, const QRect& area);
  // Draws region again: on X at once, from the picture, else in the next paint.
  void redraw(const QRegion& region);
  // The same for parts, rectangles inside the surface that may overlap:
  // what a roll's step changes, with no region made of them while the
  // surface draws from its picture. The label moved by shift since it was
  // last drawn, and nothing else of it changed: on X, while the surface lies
  // wholly in view, each part comes from where it was on the window.
  void redrawParts(const std::vector<QRect>& parts, const QPoint& shift);
  // Whether each part drawn again is copied from the picture, so that a
  // shift costs no more than drawing its area again: on X, and on Wayland
  // where the surface lies under a surface of its own.
  bool drawsFromPicture() const { return pixels_ != nullptr; }
  // What the label shows changed in region (the surface's coordinates, rows
  // beyond its edges included) and nowhere else: on X only that part of the
  // picture is drawn again, not the whole of it; then region is drawn again.
  void redrawLabelPart(const QRegion& region);

 signals:
  // The surface moved or changed its size.
  void placed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  QPaintEngine* paintEngine() const override;

 private:
  void follow();
  // Opens the window's pixels once the window exists; false until then, and
  // for good once the drawing is left to the toolkit.
  bool ensurePixels();
  // On Wayland: opens the surface of the surface's own over the window's.
  bool openOwnSurface();
  // Puts the own surface where the surface lies; false leaves the drawing to
  // the toolkit.
  bool placeOwnSurface();
  void dropOwnSurface();
  void leaveToToolkit();
  // Whether the picture holds what the rows of area show, the label's top
  // left at at; draws it into the picture when not.
  bool pictureHolds(const QRect& area, const QPoint& at);
  // Copies region from the picture onto the window, outside a paint; false
  // when it must wait for one.
  bool drawNow(const QRegion& region);
  // Whether the surface can copy from its picture now; on Wayland, opens
  // its own surface and shows it whole when new (shownWhole then says so).
  bool readyToCopy(bool& shownWhole);
  // Copies region from the picture onto the window; false when the picture
  // cannot hold what it shows.
  bool copyFromPicture(const QRegion& region);
  void drawPicture(const QPoint& at);
  // Draws a rectangle of the surface's coordinates into the picture again.
  void drawIntoPicture(const QRect& area, const QPoint& at);

  // The X connection while the surface draws on its window itself.
  xcb_connection_t* connection_ = nullptr;
  // Under a Wayland compositor, until the drawing is left to the toolkit:
  // the surface shows through a surface of its own, over the window's.
  bool wayland_ = false;
  std::unique_ptr<platform::WindowPixels> pixels_;
  // pixels_ on Wayland, and whether what it shows must be drawn whole (it
  // is new or has a new size).
  platform::WaylandSurfacePixels* ownSurface_ = nullptr;
  bool showWhole_ = false;
  // What the picture holds: the surface's columns, and its rows for the
  // label's rows from pictureTop_ on, the label's left edge at pictureLeft_.
  // The text moves up and down, so a step needs no new drawing.
  bool pictureDrawn_ = false;
  int pictureTop_ = 0;
  int pictureLeft_ = 0;
  quint64 pictureRevision_ = 0;
  QRgb pictureBackground_ = 0;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  // Copies parts moved by shift from the window itself where it can, the
  // rest from the picture; false when the window's pixels cannot be copied.
  bool shiftFromWindow(const std::vector<QRect>& parts, const QPoint& shift, int pictureY);

  // On X: whether the surface's window lies wholly in view, as the X server
  // last told; and whether its parts were copied within it since it was last
  // drawn whole, so that what an exposure or a covering window left is to be
  // drawn whole again.
  bool wholeInView_ = false;
  bool copiedInWindow_ = false;
  bool drawWholeNext_ = false;
  // A step's parts, kept for the next step.
  std::vector<platform::PixelRect> windowParts_;
  std::vector<platform::PixelRect> pictureParts_;

  bool overlayShown() const;
  std::vector<QPointer<QWidget>> overlays_;
  QPointer<QWidget> cover_;
  QPointer<QWidget> side_;
  QPointer<QWidget> floor_;
  QPointer<ScrollLabel> label_;
};

}  // namespace varlo::player::ui
