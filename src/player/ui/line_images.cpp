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
  const int left = std::max(0, static_cast<int>(std::floor(natural.left())) - margin_);
  const int right = std::min(style_.Width, static_cast<int>(std::ceil(natural.right())) + margin_);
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
  bytes_ += static_cast<std::size_t>(image.sizeInBytes());
  entry.Image = std::move(image);
  ++rendered_;
}

template <typename Visit>
void LineImages::forLinesMeeting(const QRect& area, qreal blockTop, Visit visit) {
  if (lines_.isEmpty() || area.isEmpty()) return;
  const qreal pitch = std::max<qreal>(1, leading_ + lineHeight_);
  const qreal firstTop = blockTop + leading_;
  const int count = LineCount();
  // Only the lines whose images can meet the area are looked at.
  const int first = std::clamp(
      static_cast<int>(std::floor((area.top() - margin_ - lineHeight_ - firstTop) / pitch)), 0,
      count);
  const int last = std::clamp(
      static_cast<int>(std::ceil((area.bottom() + margin_ + 1 - firstTop) / pitch)), 0, count - 1);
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
