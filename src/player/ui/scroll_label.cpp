#include "scroll_label.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace varlo::player::ui {

TLabel::TLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void TLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  updateGeometry();
  update();
}

void TLabel::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TLabel::SetRightToLeftReading(bool on) {
  rightToLeft_ = on;
  update();
}

void TLabel::SetFontColor(const QColor& colour) {
  fontColor_ = colour;
  update();
}

void TLabel::SetColor(const QColor& colour) {
  color_ = colour;
  update();
}

void TLabel::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

int TLabel::FontSize() const { return font().pointSize(); }

void TLabel::SetFontSize(int points) {
  QFont f = font();
  f.setPointSize(points > 0 ? points : 1);
  setFont(f);
  update();
}

int TLabel::TextHeight(const QString& sample) const {
  return QFontMetrics(font()).boundingRect(sample).height();
}

QSize TLabel::sizeHint() const {
  QString text = caption_;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return QFontMetrics(font()).size(0, text) + QSize(2, 0);
}

void TLabel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (!transparent_ && color_.isValid()) p.fillRect(rect(), color_);
  if (caption_.isEmpty()) return;
  p.setPen(fontColor_);
  p.setFont(font());
  // Lines are drawn one under the other; each is laid out in the reading
  // direction asked for, so Hebrew reads right to left within its line.
  QTextOption option;
  // The alignment stays as set whatever the reading direction.
  option.setAlignment((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
  option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
  option.setWrapMode(QTextOption::NoWrap);
  QString text = caption_;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // One paragraph per line, as the platform's text drawing has it: drawn as
  // one block, a neutral at a line's end (the colon after a Hebrew name)
  // would take its direction from the next line.
  const QStringList lines = text.split(QLatin1Char('\n'));
  const QFontMetricsF fm(font());
  const qreal lineHeight = fm.height();
  const qreal blockHeight = lines.size() * (fm.leading() + lineHeight);
  qreal y = 0;
  if (alignment_ & Qt::AlignBottom)
    y = height() - blockHeight;
  else if (alignment_ & Qt::AlignVCenter)
    y = (height() - blockHeight) / 2;
  const QRectF dirty(event->rect());
  for (const QString& line : lines) {
    y += fm.leading();
    const QRectF box(0, y, width(), lineHeight);
    if (!line.isEmpty() && box.intersects(dirty)) p.drawText(box, line, option);
    y += lineHeight;
  }
}

}  // namespace varlo::player::ui
