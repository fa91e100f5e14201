#include "player/ui/line_images.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace varlo::player::ui {

namespace {

// Lines far from the view give their images back beyond this, so a very long
// text in a large size does not hold all of itself drawn.
constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

// The lines around the one being sung: still readable, plainly not current.
constexpr qreal kDimmedOpacity = 0.4;

QTextOption lineOption(const LineStyle& style, const QString& line) {
  QTextOption option;
  option.setAlignment((style.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
  option.setTextDirection(style.PerLine ? FirstStrongDirection(line, style.Direction)
                                        : style.Direction);
  option.setWrapMode(QTextOption::NoWrap);
  return option;
}

// The part of an image that holds ink, in its pixels; empty for a blank one.
QRect inkBounds(const QImage& image) {
  int top = -1, bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

Qt::LayoutDirection FirstStrongDirection(QStringView line, Qt::LayoutDirection fallback) {
  int isolates = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    char32_t c = line[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(line[i], line[i + 1]);
      ++i;
    }
    switch (QChar::direction(c)) {
      case QChar::DirLRI:
      case QChar::DirRLI:
      case QChar::DirFSI:
        ++isolates;
        break;
      case QChar::DirPDI:
        if (isolates > 0) --isolates;
        break;
      case QChar::DirL:
        if (isolates == 0) return Qt::LeftToRight;
        break;
      case QChar::DirR:
      case QChar::DirAL:
        if (isolates == 0) return Qt::RightToLeft;
        break;
      default:
        break;
    }
  }
  return fallback;
}

QStringList SplitLines(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t.split(QLatin1Char('\n'));
}

void LineImages::SetText(const QString& text) {
  lines_ = SplitLines(text);
  dropAll();
}

void LineImages::SetStyle(const LineStyle& style) {
  if (style == style_ && !images_.empty()) return;
  style_ = style;
  dropAll();
}

void LineImages::dropAll() {
  images_.assign(static_cast<std::size_t>(lines_.size()), LineImage{});
  rendered_ = 0;
  bytes_ = 0;
  kept_ = {0, -1};
  metrics();
}

void LineImages::metrics() {
  const QFontMetricsF fm(style_.Font);
  leading_ = fm.leading();
  lineHeight_ = fm.height();
  margin_ = static_cast<int>(std::ceil(lineHeight_ / 2));
}

qreal LineImages::BlockHeight() const { return lines_.size() * (leading_ + lineHeight_); }

void LineImages::render(int index) {
  LineImage& entry = images_[static_cast<std::size_t>(index)];
  entry.Drawn = true;
  const QString& line = Line(index);
  if (line.isEmpty() || style_.Width <= 0) return;
  const QTextOption option = lineOption(style_, line);
  // Where the line's glyphs fall across the label, from its layout.
  QTextLayout layout(line, style_.Font);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine textLine = layout.createLine();
  textLine.setLineWidth(style_.Width);
  layout.endLayout();
  const QRectF natural = textLine.naturalTextRect();
  const int shownRight =
      style_.ShownRight < 0 ? style_.Width : std::min(style_.Width, style_.ShownRight);
  const int left =
      std::max({0, style_.ShownLeft, static_cast<int>(std::floor(natural.left())) - margin_});
  const int right = std::min(shownRight, static_cast<int>(std::ceil(natural.right())) + margin_);
  if (right <= left) return;
  const int height = static_cast<int>(std::ceil(lineHeight_)) + 2 * margin_;
  const qreal ratio = style_.PixelRatio > 0 ? style_.PixelRatio : 1.0;
  QImage image(static_cast<int>(std::ceil((right - left) * ratio)),
               static_cast<int>(std::ceil(height * ratio)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setFont(style_.Font);
    const QRectF box(-left, margin_, style_.Width, lineHeight_);
    if (style_.Halo.isValid()) {
      p.setPen(style_.Halo);
      for (const QPointF d : {QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0),
                              QPointF(1, 0), QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1)})
        p.drawText(box.translated(d), line, option);
    }
    p.setPen(style_.Colour);
    p.drawText(box, line, option);
  }
  entry.X = left;
  entry.Y = -margin_;
  keepInk(entry, image, ratio);
  if (image.isNull()) return;
  bytes_ += static_cast<std::size_t>(image.sizeInBytes());
  entry.Image = std::move(image);
  ++rendered_;
}

void LineImages::keepInk(LineImage& entry, QImage& image, qreal ratio) {
  // The room left for glyphs that reach beyond the line's box is mostly
  // blank; only the ink is kept. Cut at whole pixels of the label.
  const int step = static_cast<int>(std::lround(ratio));
  if (step < 1 || std::abs(ratio - step) > 1e-6) return;
  const QRect ink = inkBounds(image);
  if (ink.isEmpty()) {
    image = QImage();
    return;
  }
  const QRect cut(
      QPoint(ink.left() / step * step, ink.top() / step * step),
      QPoint((ink.right() / step + 1) * step - 1, (ink.bottom() / step + 1) * step - 1));
  if (cut == image.rect()) return;
  QImage inked = image.copy(cut);
  inked.setDevicePixelRatio(ratio);
  image = std::move(inked);
  entry.X += cut.left() / step;
  entry.Y += cut.top() / step;
}

template <typename Visit>
void LineImages::forLinesMeeting(const QRect& area, qreal blockTop, Visit visit) {
  if (lines_.isEmpty() || area.isEmpty()) return;
  const qreal pitch = std::max<qreal>(1, leading_ + lineHeight_);
  const qreal firstTop = blockTop + leading_;
  // Only the lines whose images can meet the area are looked at.
  const auto [first, last] = linesMeetingRows(area.top(), area.bottom(), blockTop);
  for (int i = first; i <= last; ++i) {
    const int top = static_cast<int>(std::lround(firstTop + i * pitch));
    LineImage& entry = images_[static_cast<std::size_t>(i)];
    if (!entry.Drawn) render(i);
    if (entry.Image.isNull()) continue;
    const QPoint at(entry.X, top + entry.Y);
    if (!area.intersects(QRect(at, entry.Image.deviceIndependentSize().toSize()))) continue;
    if (!visit(entry.Image, at, i)) break;
  }
  dropUnseen(first, last);
}

std::pair<int, int> LineImages::linesMeetingRows(int top, int bottom, qreal blockTop) const {
  const qreal pitch = std::max<qreal>(1, leading_ + lineHeight_);
  const qreal firstTop = blockTop + leading_;
  const int count = LineCount();
  const int first = std::clamp(
      static_cast<int>(std::floor((top - margin_ - lineHeight_ - firstTop) / pitch)), 0, count);
  const int last = std::clamp(
      static_cast<int>(std::ceil((bottom + margin_ + 1 - firstTop) / pitch)), 0, count - 1);
  return {first, last};
}

void LineImages::KeepNear(const QRect& view, qreal blockTop, int reach) {
  if (lines_.isEmpty() || rendered_ == 0) return;
  const auto near = view.isEmpty()
                        ? std::pair<int, int>{0, -1}
                        : linesMeetingRows(view.top() - reach, view.bottom() + reach, blockTop);
  // The lines near the view change once a line's height.
  if (near == kept_) return;
  kept_ = near;
  dropOutside(near.first, near.second);
}

void LineImages::Paint(QPainter& painter, const QRect& area, qreal blockTop) {
  const qreal opacity = painter.opacity();
  forLinesMeeting(area, blockTop, [&](const QImage& image, const QPoint& at, int index) {
    const bool dim = highlight_ >= 0 && index != highlight_;
    painter.setOpacity(dim ? opacity * kDimmedOpacity : opacity);
    painter.drawImage(at, image);
    return true;
  });
  painter.setOpacity(opacity);
}

bool LineImages::Meets(const QRect& area, qreal blockTop) {
  bool meets = false;
  forLinesMeeting(area, blockTop, [&meets](const QImage&, const QPoint&, int) {
    meets = true;
    return false;
  });
  return meets;
}

void LineImages::dropUnseen(int first, int last) {
  if (bytes_ <= kMaxBytes) return;
  dropOutside(first, last);
}

void LineImages::dropOutside(int first, int last) {
  for (int i = 0; i < LineCount(); ++i) {
    if (i >= first && i <= last) continue;
    LineImage& entry = images_[static_cast<std::size_t>(i)];
    if (entry.Image.isNull()) continue;
    bytes_ -= static_cast<std::size_t>(entry.Image.sizeInBytes());
    entry = LineImage{};
    --rendered_;
  }
}

}  // namespace varlo::player::ui
