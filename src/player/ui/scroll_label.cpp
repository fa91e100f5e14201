#include "scroll_label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "player/ui/scroller_surface.h"

namespace varlo::player::ui {

namespace {

// The rectangles of region, neighbours joined while their union adds less
// blank than half of what they cover: each shift costs the toolkit and the X
// server a request, each blank pixel in it only a copy. Joined rectangles
// that would overlap leave the region's own, which never do.
std::vector<QRect> joinedRects(const QRegion& region) {
  std::vector<QRect> joined;
  qint64 covered = 0;
  for (const QRect& r : region) {
    const qint64 area = qint64{r.width()} * r.height();
    if (!joined.empty()) {
      const QRect both = joined.back() | r;
      if (qint64{both.width()} * both.height() * 2 <= (covered + area) * 3) {
        joined.back() = both;
        covered += area;
        continue;
      }
    }
    joined.push_back(r);
    covered = area;
  }
  for (std::size_t i = 0; i < joined.size(); ++i)
    for (std::size_t k = i + 1; k < joined.size(); ++k)
      if (joined[i].intersects(joined[k])) return {region.begin(), region.end()};
  return joined;
}

QColor haloFor(const QColor& text) {
  QColor halo = qGray(text.rgb()) > 128 ? QColor(Qt::black) : QColor(Qt::white);
  halo.setAlpha(110);
  return halo;
}

}  // namespace

ScrollLabel::ScrollLabel(QWidget* parent) : QWidget(parent) { updateOpaque(); }

void ScrollLabel::setCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  lines_.setText(caption_);
  updateGeometry();
  refresh();
}

void ScrollLabel::setAlignment(Qt::Alignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  refresh();
}

void ScrollLabel::setRightToLeftReading(bool on) {
  if (on == rightToLeft_) return;
  rightToLeft_ = on;
  refresh();
}

void ScrollLabel::setDirectionPerLine(bool on) {
  if (on == directionPerLine_) return;
  directionPerLine_ = on;
  refresh();
}

// The tick asks for the colours again and again; only a change repaints.
void ScrollLabel::setFontColor(const QColor& colour) {
  if (colour == fontColor_) return;
  fontColor_ = colour;
  refresh();
}

void ScrollLabel::setColor(const QColor& colour) {
  if (colour == color_) return;
  color_ = colour;
  updateOpaque();
  refresh();
}

void ScrollLabel::setTransparent(bool on) {
  if (on == transparent_) return;
  transparent_ = on;
  updateOpaque();
  refresh();
}

void ScrollLabel::setHalo(bool on) {
  if (on == halo_) return;
  halo_ = on;
  refresh();
}

void ScrollLabel::updateOpaque() {
  // An opaque label lets the toolkit skip what lies under it.
  setAttribute(Qt::WA_OpaquePaintEvent, !transparent_ && color_.isValid() && color_.alpha() == 255);
}

int ScrollLabel::fontSize() const { return font().pointSize(); }

void ScrollLabel::setFontSize(int points) {
  QFont f = font();
  f.setPointSize(points > 0 ? points : 1);
  if (f == font()) return;
  setFont(f);
  refresh();
}

int ScrollLabel::textHeight(const QString& sample) const {
  return QFontMetrics(font()).boundingRect(sample).height();
}

QSize ScrollLabel::sizeHint() const {
  QString text = caption_;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return QFontMetrics(font()).size(0, text) + QSize(2, 0);
}

void ScrollLabel::setPositionReference(QWidget* reference) {
  for (QWidget* w = parentWidget(); w && w != reference_; w = w->parentWidget())
    w->removeEventFilter(this);
  reference_ = reference && reference->isAncestorOf(this) ? reference : nullptr;
  if (!reference_) return;
  position_ = pos() + referenceOffset();
  // The controls in between may move with the layout; the label stays put.
  for (QWidget* w = parentWidget(); w && w != reference_; w = w->parentWidget())
    w->installEventFilter(this);
}

QPoint ScrollLabel::referenceOffset() const {
  if (!reference_ || !parentWidget()) return {};
  return parentWidget()->mapTo(reference_, QPoint(0, 0));
}

void ScrollLabel::applyPosition() {
  const QRect before = geometry();
  move(position_ - referenceOffset());
  followDrawer(before);
}

int ScrollLabel::top() const { return reference_ ? position_.y() : y(); }

void ScrollLabel::setTop(int top) {
  if (!reference_) {
    const QRect before = geometry();
    move(x(), top);
    followDrawer(before);
    return;
  }
  position_.setY(top);
  applyPosition();
}

int ScrollLabel::left() const { return reference_ ? position_.x() : x(); }

void ScrollLabel::setLeft(int left) {
  if (!reference_) {
    const QRect before = geometry();
    move(left, y());
    followDrawer(before);
    return;
  }
  position_.setX(left);
  applyPosition();
}

bool ScrollLabel::eventFilter(QObject* watched, QEvent* event) {
  if (reference_ && event->type() == QEvent::Move && watched != this) applyPosition();
  return QWidget::eventFilter(watched, event);
}

void ScrollLabel::refresh() {
  ++revision_;
  if (drawer_)
    followDrawer(QRect());
  else
    update();
}

void ScrollLabel::updateOverParent() {
  ++revision_;
  followDrawer(QRect());
}

QPoint ScrollLabel::drawerOffset() const {
  QWidget* parent = parentWidget();
  if (!drawer_ || !parent || drawer_ == parent) return {};
  // The drawer need not hold the label: both are counted from their window.
  QWidget* top = window();
  return parent->mapTo(top, QPoint(0, 0)) - drawer_->mapTo(top, QPoint(0, 0));
}

QPoint ScrollLabel::drawnAt() const { return pos() + drawerOffset(); }

QRegion ScrollLabel::inkOver(const QPoint& at, const QRect& area) {
  const QRect over = area.translated(-at) & rect();
  if (caption_.isEmpty() || over.isEmpty()) return {};
  return lines_.ink(over, blockTop()).translated(at) & area;
}

QRegion ScrollLabel::wasInk(const QPoint& was, const QPoint& now, const QRegion& nowInk,
                            const QRect& area) {
  // A small move: the rows that showed are mostly those that show, already
  // found; only the strip the move uncovered in the label is looked at.
  const QRect seen = area.translated(-was) & rect();
  const QRect seenNow = area.translated(-now) & rect();
  if (seen.isEmpty()) return {};
  if (!seen.intersects(seenNow)) return inkOver(was, area);
  QRegion ink = nowInk.translated(was - now) & area;
  for (const QRect& part : QRegion(seen).subtracted(seenNow))
    ink += lines_.ink(part, blockTop()).translated(was) & area;
  return ink;
}

void ScrollLabel::followDrawer(const QRect& before) {
  if (!drawer_ || !parentWidget()) return;
  const QPoint offset = drawerOffset();
  const QRect area = drawer_->rect();
  const QRect now = geometry().translated(offset);
  lines_.setStyle(lineStyle());
  auto* surface = qobject_cast<ScrollerSurface*>(drawer_.data());
  if (surface && surface->drawsFromPicture() && before.isValid() && before.size() == size() &&
      shiftParts(before.translated(offset), now, area)) {
    surface->redrawParts(parts_, now.topLeft() - before.translated(offset).topLeft());
    return;
  }
  const QRegion ink = inkOver(now.topLeft(), area);
  const bool wasBlank = inkBlank_;
  inkBlank_ = ink.isEmpty();
  const bool opaque = opaqueFill();
  if (!before.isValid() || before.size() != size()) {
    // Text that neither showed nor shows: nothing to draw again.
    if (inkBlank_ && wasBlank && !opaque) return;
    // Where the label was and is; all of the control when the earlier place
    // is not known.
    drawer_->update(before.isValid() ? (before.translated(offset) | now) & area : area);
    return;
  }
  // A move changes only the rows' ink where it was and where it is (the rest
  // is blank before and after), and an opaque label's edges.
  const QRect was = before.translated(offset);
  QRegion dirty = ink + wasInk(was.topLeft(), now.topLeft(), ink, area);
  if (opaque) dirty += QRegion(was).xored(QRegion(now)) & area;
  const QPoint shift = now.topLeft() - was.topLeft();
  // A surface that copies from its picture copies the rows' ink alone: the
  // blank that joining adds would be pixels the X server moves at every step.
  if (plainDrawer_ && !shift.isNull() && !(surface && surface->drawsFromPicture())) {
    // Under the label before and after, the pixels drawn only move: the
    // toolkit shifts them and draws what the shift uncovers, which costs the
    // X server a copy instead of the pixels sent again.
    for (const QRect& r : joinedRects(dirty & was & now)) {
      if (std::abs(shift.x()) >= r.width() || std::abs(shift.y()) >= r.height()) continue;
      if (surface)
        surface->shift(shift.x(), shift.y(), r);
      else
        drawer_->scroll(shift.x(), shift.y(), r);
      dirty -= r;
    }
  }
  if (dirty.isEmpty()) return;
  if (surface)
    surface->redraw(dirty);
  else
    drawer_->update(dirty);
}

bool ScrollLabel::shiftParts(const QRect& was, const QRect& now, const QRect& area) {
  // Beyond a few pixels the boxes' spans where they were and are join
  // over more blank than they cover.
  constexpr int kLargestShift = 4;
  const QPoint shift = now.topLeft() - was.topLeft();
  if (shift.manhattanLength() > kLargestShift) return false;
  parts_.clear();
  // The words that meet the area where the text is or was, in the label's
  // pixels; each changes only inside its box where it was and is.
  const QRect seen = (area.translated(-now.topLeft()) | area.translated(-was.topLeft())) & rect();
  if (!caption_.isEmpty() && !seen.isEmpty()) lines_.inkParts(seen, blockTop(), parts_);
  bool blank = true;
  std::size_t kept = 0;
  for (const QRect& word : parts_) {
    const QRect at = word.translated(now.topLeft());
    blank = blank && !at.intersects(area);
    const QRect changed = (at | at.translated(-shift)) & area;
    if (!changed.isEmpty()) parts_[kept++] = changed;
  }
  parts_.resize(kept);
  inkBlank_ = blank;
  // An opaque label's edges: the rows between its tops and between its
  // bottoms, for a move up or down.
  if (opaqueFill()) {
    if (shift.x() == 0) {
      const auto between = [&](int a, int b) {
        const QRect r = QRect(QPoint(now.left(), std::min(a, b)),
                              QPoint(now.right(), std::max(a, b) - 1)) &
                        area;
        if (!r.isEmpty()) parts_.push_back(r);
      };
      between(was.top(), now.top());
      between(was.bottom() + 1, now.bottom() + 1);
    } else {
      for (const QRect& r : QRegion(was).xored(QRegion(now)) & area) parts_.push_back(r);
    }
  }
  return true;
}

void ScrollLabel::setDrawnByParent(bool on) {
  if (on == drawnByParent()) return;
  setHidden(on);
  setDrawnBy(on ? parentWidget() : nullptr);
  // What the parent shows under the text (a picture) does not move with it.
  plainDrawer_ = false;
}

void ScrollLabel::setDrawnBy(QWidget* drawer) {
  if (drawer && (drawer == this || drawer->window() != window())) drawer = nullptr;
  if (drawer == drawer_) return;
  if (drawer_) drawer_->update();
  drawer_ = drawer;
  plainDrawer_ = drawer != nullptr;
  inkBlank_ = false;
  refresh();
}

void ScrollLabel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A label its parent draws stays hidden; one drawn farther up shows or not.
  if (drawer_ && !drawnByParent())
    updateOverParent();
  else
    ++revision_;
}

void ScrollLabel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ++revision_;
  if (drawer_ && !drawnByParent()) drawer_->update(geometry().translated(drawerOffset()));
}

void ScrollLabel::paintInto(QPainter& painter, const QRect& controlArea) {
  if (!drawer_ || (!drawnByParent() && !isVisibleTo(drawer_))) return;
  const QPoint at = pos() + drawerOffset();
  const QRect area = controlArea.translated(-at) & rect();
  if (area.isEmpty()) return;
  painter.save();
  painter.translate(at);
  if (opaqueFill()) painter.fillRect(area, color_);
  if (!caption_.isEmpty()) {
    lines_.setStyle(lineStyle());
    lines_.paint(painter, area, blockTop());
  }
  painter.restore();
  keepNearShown();
}

int ScrollLabel::lineOffset(int line) const {
  int at = 0;
  for (int i = 0; i < line && at < caption_.size(); ++i) {
    while (at < caption_.size() && caption_[at] != u'\r' && caption_[at] != u'\n') ++at;
    if (at < caption_.size() && caption_[at] == u'\r') ++at;
    if (at < caption_.size() && caption_[at] == u'\n') ++at;
  }
  return std::min(at, static_cast<int>(caption_.size()));
}

void ScrollLabel::setHighlightLine(int line, const std::vector<WordSpan>& words) {
  const int before = lines_.highlight();
  if (line == before && words == lines_.highlightWords()) return;
  // A tool reading the credits hears of a new line being sung (its caret
  // moves there), never of the words lit within it or of the scrolling.
  if (line != before && line >= 0 && !drawnByParent() && QAccessible::isActive()) {
    QAccessibleTextCursorEvent moved(this, lineOffset(line));
    QAccessible::updateAccessibility(&moved);
  }
  // With a highlight or without one every other line changes; from one line
  // to another only those two.
  if ((before < 0) != (line < 0)) {
    lines_.setHighlight(line);
    lines_.setHighlightWords(words);
    refresh();
    return;
  }
  lines_.setStyle(lineStyle());
  const qreal top = blockTop();
  QRegion changed = lines_.lineBand(before, top);
  lines_.setHighlight(line);
  lines_.setHighlightWords(words);
  changed += lines_.lineBand(line, top);
  refreshPart(changed);
}

void ScrollLabel::setSung(int word, qreal fraction) {
  lines_.setStyle(lineStyle());
  const qreal top = blockTop();
  const QRegion before = lines_.sungRegion(top);
  lines_.setSung(word, fraction);
  refreshPart(before.xored(lines_.sungRegion(top)));
}

QRegion ScrollLabel::sungPart() {
  lines_.setStyle(lineStyle());
  return lines_.sungRegion(blockTop());
}

void ScrollLabel::refreshPart(const QRegion& part) {
  if (part.isEmpty()) return;
  if (!drawer_) {
    update(part);
    return;
  }
  const QRegion onDrawer = part.translated(drawnAt());
  if (auto* surface = qobject_cast<ScrollerSurface*>(drawer_.data())) {
    surface->redrawLabelPart(onDrawer);
    return;
  }
  const QRegion shown = onDrawer & drawer_->rect();
  if (!shown.isEmpty()) drawer_->update(shown);
}

qreal ScrollLabel::lineTop(int index) {
  lines_.setStyle(lineStyle());
  return blockTop() + lines_.lineTop(index);
}

qreal ScrollLabel::linePitch() {
  lines_.setStyle(lineStyle());
  return lines_.linePitch();
}

void ScrollLabel::setWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  refresh();
}

int ScrollLabel::rowCount() {
  lines_.setStyle(lineStyle());
  return lines_.rowCount();
}

int ScrollLabel::addedRows() {
  lines_.setStyle(lineStyle());
  return lines_.rowCount() - lines_.lineCount();
}

int ScrollLabel::lineRows(int index) {
  lines_.setStyle(lineStyle());
  return lines_.lineRows(index);
}

QString ScrollLabel::rowText(int row) {
  lines_.setStyle(lineStyle());
  return row >= 0 && row < lines_.rowCount() ? lines_.rowText(row) : QString();
}

QRectF ScrollLabel::rowTextRect(int row) {
  lines_.setStyle(lineStyle());
  if (row < 0 || row >= lines_.rowCount()) return {};
  return lines_.rowTextRect(row).translated(
      0, blockTop() + lines_.lineTop(0) + row * lines_.linePitch());
}

void ScrollLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateOverParent();
}

LineStyle ScrollLabel::lineStyle() const {
  LineStyle style;
  style.Font = font();
  style.Colour = fontColor_;
  // The alignment stays as set whatever the reading direction.
  style.alignment = alignment_;
  style.Direction = rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight;
  style.PerLine = directionPerLine_;
  if (halo_) style.halo = haloFor(fontColor_);
  style.Width = width();
  style.PixelRatio = devicePixelRatioF();
  style.Wrap = wordWrap_;
  // Columns beyond the parent are never seen: their ink is not kept.
  const QRect shown = shownPart();
  if (!shown.isEmpty()) {
    style.ShownLeft = shown.left();
    style.ShownRight = shown.right() + 1;
  }
  return style;
}

QRect ScrollLabel::shownPart() const {
  QWidget* view = drawer_ ? drawer_.data() : parentWidget();
  if (!view) return rect();
  return rect() & view->rect().translated(-pos() - drawerOffset());
}

void ScrollLabel::keepNearShown() {
  // A line above and below what shows: the roll meets each line once, and a
  // line drawn again after a drag costs less than holding the whole text.
  lines_.keepNear(shownPart(), blockTop(), static_cast<int>(std::ceil(lines_.linePitch())));
}

qreal ScrollLabel::blockTop() const {
  if (alignment_ & Qt::AlignBottom) return height() - lines_.blockHeight();
  if (alignment_ & Qt::AlignVCenter) return (height() - lines_.blockHeight()) / 2;
  return 0;
}

void ScrollLabel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect area = event->rect();
  if (!transparent_ && color_.isValid()) p.fillRect(area, color_);
  if (caption_.isEmpty()) return;
  lines_.setStyle(lineStyle());
  // One paragraph per line, as the platform's text drawing has it: drawn as
  // one block, a neutral at a line's end (the colon after a Hebrew name)
  // would take its direction from the next line.
  lines_.paint(p, area, blockTop());
  keepNearShown();
}

}  // namespace varlo::player::ui
