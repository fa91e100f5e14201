#include "player/ui/scroller_surface.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <qpa/qplatformnativeinterface.h>

#include "platform/wayland_surface_pixels.h"
#include "platform/x11_visibility.h"
#include "platform/x11_window_pixels.h"

namespace varlo::player::ui {

namespace {

// Rows drawn into the picture beyond what shows: above for a drag, below for
// the roll, which shows the label's later rows as it goes.
constexpr int kPictureAbove = 32;
constexpr int kPictureBelow = 512;

}  // namespace

ScrollerSurface::ScrollerSurface(QWidget* window, QWidget* cover) : QWidget(window), cover_(cover) {
  setAutoFillBackground(true);
  // Only windows of the X platform are X windows; others may still hold a
  // connection to an X server.
  auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  if (x11 && x11->connection()) {
    connection_ = x11->connection();
    // The controls beside the surface never lie over it, so they need no
    // windows of their own to stay above it.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // A window of its own, drawn by the surface alone.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The X server tells of other windows over the surface among the
    // toolkit's events.
    QCoreApplication::instance()->installNativeEventFilter(this);
  } else if (qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    wayland_ = true;
  }
  // The copies go out with whatever else the step sent, in one write before
  // the program waits, so the display server wakes once for them.
  if (connection_ || wayland_)
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (pixels_) pixels_->Flush();
      });
  // The window's mouse handlers serve the whole scroller surface, in the
  // window's own coordinates.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  window->installEventFilter(this);
  if (cover_) cover_->installEventFilter(this);
  lower();
  follow();
}

ScrollerSurface::~ScrollerSurface() {
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void ScrollerSurface::setSide(QWidget* side) {
  if (side_) side_->removeEventFilter(this);
  side_ = side;
  if (side_) side_->installEventFilter(this);
  follow();
}

void ScrollerSurface::setFloor(QWidget* floor) {
  if (floor_) floor_->removeEventFilter(this);
  floor_ = floor;
  if (floor_) floor_->installEventFilter(this);
  follow();
}

void ScrollerSurface::addOverlay(QWidget* overlay) {
  if (!overlay) return;
  overlays_.emplace_back(overlay);
  overlay->installEventFilter(this);
}

bool ScrollerSurface::overlayShown() const {
  for (const QPointer<QWidget>& overlay : overlays_)
    if (overlay && overlay->isVisible()) return true;
  return false;
}

void ScrollerSurface::draw(ScrollLabel* label) {
  if (!label) return;
  // The holder lies beside the surface, not in it: what a window of its
  // own holds must have windows of its own too, and each step would move one.
  auto* holder = new QWidget(parentWidget());
  // No pixel of the label can show through a holder of no size; the pointer's
  // events reach it as before.
  holder->setGeometry(0, 0, 0, 0);
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  const bool shown = !label->isHidden();
  label->setParent(holder);
  if (shown) label->show();
  // Nor need the toolkit work out, at every step of the roll, what a move
  // of the label uncovers: the label stays shown, only off the screen.
  label->setAttribute(Qt::WA_DontShowOnScreen);
  label_ = label;
  label->setDrawnBy(this);
}

QPaintEngine* ScrollerSurface::paintEngine() const {
  return connection_ ? nullptr : QWidget::paintEngine();
}

bool ScrollerSurface::ensurePixels() {
  if (wayland_) return openOwnSurface();
  if (pixels_) return true;
  if (!connection_) return false;
  pixels_ = platform::X11WindowPixels::Open(connection_, static_cast<std::uint32_t>(winId()));
  if (!pixels_) {
    leaveToToolkit();
    return false;
  }
  return true;
}

bool ScrollerSurface::openOwnSurface() {
  // The window's surface goes only when the window hides, and so does ours.
  if (pixels_ && !overlayShown()) return true;
  QWindow* handle = window()->windowHandle();
  auto* native = QGuiApplication::platformNativeInterface();
  // The window's surface exists while it is shown.
  wl_surface* windowSurface =
      handle && handle->handle() && native
          ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle))
          : nullptr;
  dropOwnSurface();
  if (!windowSurface || !isVisible() || overlayShown()) return false;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto pixels = platform::WaylandSurfacePixels::Open(display, windowSurface);
  if (!pixels) {
    leaveToToolkit();
    return false;
  }
  ownSurface_ = pixels.get();
  pixels_ = std::move(pixels);
  pictureDrawn_ = false;
  return placeOwnSurface();
}

bool ScrollerSurface::placeOwnSurface() {
  if (!ownSurface_) return false;
  // The window's surface holds its frame too when the window draws one.
  const QWindow* handle = window()->windowHandle();
  const QMargins frame = handle ? handle->frameMargins() : QMargins();
  const QPoint at = mapTo(window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
  const bool newSize = ownSurface_->Width() != width() || ownSurface_->Height() != height();
  if (!ownSurface_->Place(at.x(), at.y(), width(), height())) {
    // No size to show: nothing of ours may lie over the window.
    dropOwnSurface();
    return false;
  }
  if (newSize) showWhole_ = true;
  return true;
}

void ScrollerSurface::dropOwnSurface() {
  if (!ownSurface_) return;
  ownSurface_ = nullptr;
  pixels_.reset();
  pictureDrawn_ = false;
}

void ScrollerSurface::leaveToToolkit() {
  dropOwnSurface();
  wayland_ = false;
  connection_ = nullptr;
  pixels_.reset();
  setAttribute(Qt::WA_PaintOnScreen, false);
  setAttribute(Qt::WA_NoSystemBackground, false);
  setAutoFillBackground(true);
  update();
}

bool ScrollerSurface::event(QEvent* event) {
  // A new window: asked before it shows, the X server tells when it first
  // lies wholly in view.
  if (event->type() == QEvent::WinIdChange && connection_ && internalWinId()) {
    wholeInView_ = false;
    platform::WatchX11Visibility(connection_, static_cast<std::uint32_t>(internalWinId()));
  }
  return QWidget::event(event);
}

bool ScrollerSurface::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  bool whole = false;
  if (!connection_ || eventType != QByteArrayLiteral("xcb_generic_event_t") ||
      !platform::ReadX11Visibility(message, static_cast<std::uint32_t>(internalWinId()), whole))
    return false;
  wholeInView_ = whole;
  // Copies made within the window while it was being covered left parts
  // unchanged; what was under a window that went is drawn whole before
  // anything is copied from it.
  if (copiedInWindow_) update();
  drawWholeNext_ = true;
  return false;
}

void ScrollerSurface::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // What the window shows need not be where the label now is.
  drawWholeNext_ = true;
  if (ownSurface_ && placeOwnSurface()) redraw(rect());
}

void ScrollerSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  drawWholeNext_ = true;
  if (ownSurface_ && placeOwnSurface()) redraw(rect());
}

void ScrollerSurface::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Shown again, the X server tells afresh.
  wholeInView_ = false;
  // Hidden, nothing of it may show; the window's own surface goes too when
  // the window hides.
  dropOwnSurface();
}

void ScrollerSurface::shift(int dx, int dy, const QRect& area) {
  if (pixels_)
    redraw(area);
  else
    scroll(dx, dy, area);
}

void ScrollerSurface::redraw(const QRegion& region) {
  if (!drawNow(region)) update(region);
}

void ScrollerSurface::redrawLabelPart(const QRegion& region) {
  if (pixels_ && pictureDrawn_ && label_) {
    const QPoint at = label_->drawnAt();
    // A picture that no longer matches is drawn again whole by the copy below.
    if (pixels_->PictureWidth() == width() && at.x() == pictureLeft_ &&
        label_->revision() == pictureRevision_ &&
        palette().color(backgroundRole()).rgb() == pictureBackground_) {
      const QRect held(0, at.y() + pictureTop_, width(), pixels_->PictureHeight());
      for (const QRect& r : region& held) drawIntoPicture(r, at);
    }
  }
  redraw(region & rect());
}

void ScrollerSurface::drawIntoPicture(const QRect& area, const QPoint& at) {
  QImage image(area.size(), QImage::Format_RGB32);
  if (image.isNull()) return;
  {
    QPainter p(&image);
    p.translate(-area.topLeft());
    p.fillRect(area, QColor(pictureBackground_));
    label_->paintInto(p, area);
  }
  pixels_->PutPicture({area.x(), area.y() - at.y() - pictureTop_, area.width(), area.height()},
                      reinterpret_cast<const std::uint32_t*>(image.constBits()),
                      static_cast<int>(image.bytesPerLine()));
}

// A step of the roll then sends its copies with no paint: no second pass of
// the event loop, and no round through the toolkit's painting, per step.
bool ScrollerSurface::drawNow(const QRegion& region) {
  bool shownWhole = false;
  return readyToCopy(shownWhole) && (shownWhole || copyFromPicture(region & rect()));
}

bool ScrollerSurface::readyToCopy(bool& shownWhole) {
  shownWhole = false;
  if (!isVisible()) return false;
  if (wayland_) {
    // Pixels of another size than the toolkit's (the window moved to a
    // screen scaled otherwise) are left to it.
    if (devicePixelRatioF() != 1.0) {
      leaveToToolkit();
      return false;
    }
    if (!openOwnSurface()) return false;
    if (ownSurface_->TakeLost()) showWhole_ = true;
    if (showWhole_) {
      if (!copyFromPicture(rect())) return false;
      showWhole_ = false;
      shownWhole = true;
    }
  }
  return pixels_ && devicePixelRatioF() == 1.0;
}

void ScrollerSurface::redrawParts(const std::vector<QRect>& parts, const QPoint& shift) {
  if (parts.empty()) return;
  bool shownWhole = false;
  if (readyToCopy(shownWhole)) {
    if (shownWhole) return;
    if (drawWholeNext_) {
      drawWholeNext_ = false;
      if (copyFromPicture(rect())) {
        copiedInWindow_ = false;
        return;
      }
    }
    const QPoint at = label_ ? label_->drawnAt() : QPoint();
    QRect bounds;
    for (const QRect& r : parts) bounds |= r;
    if (pictureHolds(bounds, at)) {
      const int pictureY = -at.y() - pictureTop_;
      if (wholeInView_ && !shift.isNull() && shiftFromWindow(parts, shift, pictureY)) return;
      std::vector<platform::PixelRect> to;
      to.reserve(parts.size());
      for (const QRect& r : parts) to.push_back({r.x(), r.y(), r.width(), r.height()});
      pixels_->ShowPictureParts(to, 0, pictureY);
      return;
    }
  }
  QRegion region;
  for (const QRect& r : parts) region += r;
  redraw(region);
}

bool ScrollerSurface::shiftFromWindow(const std::vector<QRect>& parts, const QPoint& shift,
                                      int pictureY) {
  // A part's pixels were shift away, inside the surface or beyond its edge.
  const QRect inside = rect().translated(shift);
  windowParts_.clear();
  pictureParts_.clear();
  for (const QRect& r : parts) {
    const QRect inner = r & inside;
    if (!inner.isEmpty())
      windowParts_.push_back({inner.x(), inner.y(), inner.width(), inner.height()});
    if (inner == r) continue;
    for (const QRect& rest : QRegion(r).subtracted(inner))
      pictureParts_.push_back({rest.x(), rest.y(), rest.width(), rest.height()});
  }
  if (!windowParts_.empty() && !pixels_->ShowWindowParts(windowParts_, -shift.x(), -shift.y()))
    return false;
  if (!pictureParts_.empty()) pixels_->ShowPictureParts(pictureParts_, 0, pictureY);
  copiedInWindow_ = copiedInWindow_ || !windowParts_.empty();
  return true;
}

bool ScrollerSurface::copyFromPicture(const QRegion& region) {
  const QPoint at = label_ ? label_->drawnAt() : QPoint();
  for (const QRect& r : region) {
    if (!pictureHolds(r, at)) return false;
    pixels_->ShowPicture({r.x(), r.y() - at.y() - pictureTop_, r.width(), r.height()}, r.x(),
                         r.y());
  }
  return true;
}

bool ScrollerSurface::pictureHolds(const QRect& area, const QPoint& at) {
  const QRgb background = palette().color(backgroundRole()).rgb();
  const quint64 revision = label_ ? label_->revision() : 0;
  if (!pictureDrawn_ || pixels_->PictureWidth() != width() || at.x() != pictureLeft_ ||
      revision != pictureRevision_ || background != pictureBackground_ ||
      area.top() - at.y() < pictureTop_ ||
      area.bottom() - at.y() >= pictureTop_ + pixels_->PictureHeight()) {
    drawPicture(at);
    if (!pictureDrawn_) return false;
  }
  return area.top() - at.y() >= pictureTop_ &&
         area.bottom() - at.y() < pictureTop_ + pixels_->PictureHeight();
}

void ScrollerSurface::drawPicture(const QPoint& at) {
  pictureDrawn_ = false;
  const int height = this->height() + kPictureAbove + kPictureBelow;
  if (!pixels_->SizePicture(width(), height)) return;
  QImage image(width(), height, QImage::Format_RGB32);
  if (image.isNull()) return;
  pictureTop_ = -at.y() - kPictureAbove;
  pictureLeft_ = at.x();
  pictureRevision_ = label_ ? label_->revision() : 0;
  pictureBackground_ = palette().color(backgroundRole()).rgb();
  // The surface's rows from the label's row pictureTop_ on.
  const QRect area(0, at.y() + pictureTop_, width(), height);
  {
    QPainter p(&image);
    p.translate(0, -area.top());
    p.fillRect(area, QColor(pictureBackground_));
    if (label_) label_->paintInto(p, area);
  }
  pixels_->PutPicture({0, 0, image.width(), image.height()},
                      reinterpret_cast<const std::uint32_t*>(image.constBits()),
                      static_cast<int>(image.bytesPerLine()));
  pictureDrawn_ = true;
}

void ScrollerSurface::paintEvent(QPaintEvent* event) {
  if (!connection_) {
    // Under a surface of our own the toolkit's drawing lies hidden, but
    // shows until that surface opens.
    if (wayland_) drawNow(event->region());
    if (!label_) return;
    QPainter p(this);
    label_->paintInto(p, event->rect());
    return;
  }
  // Pixels of another size than the toolkit's (the window moved to a
  // screen scaled otherwise) are left to it.
  if (!ensurePixels() || devicePixelRatioF() != 1.0) {
    if (connection_) leaveToToolkit();
    return;
  }
  // After copies within the window, an exposure may have spread to what
  // was copied from it since.
  const bool whole = copiedInWindow_;
  // No room in the X server for the picture: the toolkit draws.
  if (!copyFromPicture(whole ? QRegion(rect()) : event->region()))
    leaveToToolkit();
  else if (whole)
    copiedInWindow_ = false;
}

void ScrollerSurface::follow() {
  QWidget* window = parentWidget();
  if (!window) return;
  int top = 0;
  // The cover's own visibility flag, which holds while the window is hidden.
  if (cover_ && !cover_->isHidden() && cover_->parentWidget() == window)
    top = cover_->geometry().bottom() + 1;
  int left = 0;
  int right = window->width();
  // Text under the grid could not be read, so the surface stops at its edge:
  // its left, or its right where a right-to-left window has it at the left.
  if (side_ && !side_->isHidden() && side_->parentWidget() == window) {
    const QRect side = side_->geometry();
    if (side.center().x() < window->width() / 2)
      left = std::clamp(side.right() + 1, 0, right);
    else
      right = std::clamp(side.left(), 0, right);
  }
  int bottom = window->height();
  if (floor_ && !floor_->isHidden() && floor_->parentWidget() == window)
    bottom = std::min(bottom, floor_->geometry().top());
  const QRect place(left, top, right - left, std::max(0, bottom - top));
  if (place == geometry()) return;
  setGeometry(place);
  emit placed();
}

bool ScrollerSurface::eventFilter(QObject* watched, QEvent* event) {
  const bool overlay = std::any_of(overlays_.begin(), overlays_.end(),
                                   [watched](const QPointer<QWidget>& o) { return o == watched; });
  if (overlay && wayland_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // Shown, the toolkit draws the surface under it; hidden, the surface's
    // own comes back whole at the next drawing.
    dropOwnSurface();
    update();
  }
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
