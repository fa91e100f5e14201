/*
 * Draws every picture the window shows with QPainter, on transparent square pixmaps, rather than
 * loading image files. Coordinates are fractions of the requested size, so each picture scales to
 * any size. The QPixmap functions paint once at the size given. repeatPicture and shufflePicture
 * go through iconAtSizes, which paints the same drawing at five sizes into one QIcon so each stays
 * sharp. autoContinuePicture paints a single 30-pixel image for its on or off state. arrowHead is
 * shared by the two icon drawings.
 */
#include "design_assets.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace varlo::player::ui {

namespace {

// The fill comes first because a new QPixmap's content is undefined, and every picture paints only
// part of the square.
QPixmap canvas(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  return p;
}

// Shared by the pictures: kInk for outlines and glyphs, kAccent for fills.
const QColor kInk(0x1F, 0x3A, 0x5F);
const QColor kAccent(0x33, 0x99, 0xFF);

}  // namespace

// At size 32 the disc is inset by about 1.3 px on each side, which keeps its antialiased edge
// inside the pixmap.
QPixmap programPicture(int size) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setBrush(kAccent);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s));
  p.setBrush(Qt::white);
  // A quaver: head, stem and flag.
  p.drawEllipse(QRectF(0.28 * s, 0.58 * s, 0.24 * s, 0.18 * s));
  // The stem spans 0.47 to 0.53 and the head ends at 0.52, so the two overlap and join without a
  // gap.
  p.drawRect(QRectF(0.47 * s, 0.22 * s, 0.06 * s, 0.46 * s));
  // The flag starts at the stem's top, curves out to the right and down, then returns to the stem
  // at 0.34.
  QPainterPath flag;
  flag.moveTo(0.53 * s, 0.22 * s);
  flag.cubicTo(0.70 * s, 0.28 * s, 0.74 * s, 0.40 * s, 0.66 * s, 0.50 * s);
  flag.lineTo(0.53 * s, 0.34 * s);
  p.drawPath(flag);
  return pm;
}

QPixmap openPicture(int size) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // A pen of s / 15 gives about 2 px at size 32.
  p.setPen(QPen(kInk, s / 15));
  p.setBrush(QColor(0xF2, 0xC1, 0x4E));
  QPainterPath folder;
  // The outline steps up into a slanted tab between 0.4 and 0.48 across before running along the
  // top of the folder.
  folder.moveTo(0.1 * s, 0.3 * s);
  folder.lineTo(0.4 * s, 0.3 * s);
  folder.lineTo(0.48 * s, 0.38 * s);
  folder.lineTo(0.9 * s, 0.38 * s);
  folder.lineTo(0.9 * s, 0.82 * s);
  folder.lineTo(0.1 * s, 0.82 * s);
  folder.closeSubpath();
  p.drawPath(folder);
  // A play triangle: open and play.
  p.setBrush(kInk);
  p.setPen(Qt::NoPen);
  // The triangle points right, and its tip sits at 0.61, midway between 0.48 and 0.74.
  QPolygonF tri(
      {QPointF(0.42 * s, 0.48 * s), QPointF(0.42 * s, 0.74 * s), QPointF(0.64 * s, 0.61 * s)});
  p.drawPolygon(tri);
  return pm;
}

// The pixel size truncates size × fraction, so at 32 the small letter is 14 px and the large one
// 27 px; both are centred in the square.
static QPixmap letter(int size, qreal fraction) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setPixelSize(static_cast<int>(size * fraction));
  f.setBold(true);
  p.setFont(f);
  p.setPen(kInk);
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("A"));
  return pm;
}

QPixmap smallLetterPicture(int size) { return letter(size, 0.45); }
QPixmap largeLetterPicture(int size) { return letter(size, 0.85); }

QPixmap toolsPicture(int size) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(QPen(kInk, s / 10, Qt::SolidLine, Qt::RoundCap));
  // There are three slider lines at 0.28, 0.50 and 0.72 of the height, with their knobs at 0.3,
  // 0.5 and 0.7 across, so the knobs stand on a diagonal.
  for (int i = 0; i < 3; ++i) {
    const qreal y = (0.28 + 0.22 * i) * s;
    p.drawLine(QPointF(0.15 * s, y), QPointF(0.85 * s, y));
    p.setBrush(kAccent);
    p.drawEllipse(QPointF((0.3 + 0.2 * i) * s, y), 0.08 * s, 0.08 * s);
  }
  return pm;
}

QPixmap speakerPicture(int size) {
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  QPolygonF body({QPointF(0.12 * s, 0.38 * s), QPointF(0.3 * s, 0.38 * s),
                  QPointF(0.52 * s, 0.18 * s), QPointF(0.52 * s, 0.82 * s),
                  QPointF(0.3 * s, 0.62 * s), QPointF(0.12 * s, 0.62 * s)});
  p.drawPolygon(body);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, s / 16, Qt::SolidLine, Qt::RoundCap));
  // drawArc takes sixteenths of a degree, so both arcs run from -60° to +60°, facing right; the
  // second arc is wider and taller than the first.
  p.drawArc(QRectF(0.45 * s, 0.3 * s, 0.25 * s, 0.4 * s), -60 * 16, 120 * 16);
  p.drawArc(QRectF(0.45 * s, 0.18 * s, 0.4 * s, 0.64 * s), -60 * 16, 120 * 16);
  return pm;
}

// The size is fixed at 30 px. The arc starts at 40° and spans 280°, leaving an 80° gap at the
// upper right where the arrow head sits.
QIcon autoContinuePicture(bool on) {
  const int size = 30;
  QPixmap pm = canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = on ? QColor(0x2E, 0x9E, 0x4F) : QColor(0x9A, 0x9A, 0x9A);
  p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(5, 5, 20, 20), 40 * 16, 280 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF({QPointF(21, 3), QPointF(27, 10), QPointF(19, 11)}));
  // The off state adds a diagonal stroke across the whole arc in a third colour.
  if (!on) {
    p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 23), QPointF(23, 7));
  }
  return QIcon(pm);
}

namespace {

// An arrow head at tip, pointing along angle (degrees, counter-clockwise from
// the right, y downward as painted).
void arrowHead(QPainter& p, QPointF tip, qreal angle, qreal size) {
  // The head is built pointing right with its tip at the origin and its base size behind it, 1.4 ×
  // size tall. save and restore keep the translation and rotation from reaching later drawing.
  QPainterPath head;
  head.moveTo(0, 0);
  head.lineTo(-size, -size * 0.7);
  head.lineTo(-size, size * 0.7);
  head.closeSubpath();
  p.save();
  p.translate(tip);
  p.rotate(-angle);
  // It is filled with the pen's colour, so it matches the stroke without touching the brush.
  p.fillPath(head, p.pen().color());
  p.restore();
}

// Drawn at the sizes a tool button asks for, so the lines stay crisp.
template <typename Painter>
QIcon iconAtSizes(Painter draw) {
  QIcon icon;
  // Each size gets its own pixmap, and QIcon picks the closest one when a size is requested.
  for (int size : {16, 22, 24, 32, 48}) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, static_cast<qreal>(size));
    // The painter is ended before the pixmap goes into the icon, so the drawing is complete when
    // it is added.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace

// The transport buttons beside them are solid dark glyphs; these match them.
const QColor kGlyph(0x23, 0x23, 0x23);

QIcon repeatPicture(bool one) {
  return iconAtSizes([one](QPainter& p, qreal s) {
    // The pen is at least 2 px: s / 8 gives 2 at size 16 and 6 at size 48.
    const qreal pen = std::max<qreal>(2, s / 8);
    p.setPen(QPen(kGlyph, pen, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A loop open at two corners, an arrow at each opening.
    const qreal top = 0.22 * s, bottom = 0.78 * s;
    QPainterPath upper;
    upper.moveTo(0.14 * s, 0.62 * s);
    upper.lineTo(0.14 * s, top);
    upper.lineTo(0.7 * s, top);
    p.drawPath(upper);
    QPainterPath lower;
    lower.moveTo(0.86 * s, 0.38 * s);
    lower.lineTo(0.86 * s, bottom);
    lower.lineTo(0.3 * s, bottom);
    p.drawPath(lower);
    // Each line stops short of its head. The upper line ends at 0.7, and the head's base lies at
    // 0.94 - 0.26 = 0.68, so line and head overlap. The lower pair mirrors this.
    arrowHead(p, QPointF(0.94 * s, top), 0, 0.26 * s);
    arrowHead(p, QPointF(0.06 * s, bottom), 180, 0.26 * s);
    if (one) {
      // The one track, inside the loop.
      QFont f = p.font();
      // At size 16, 0.38 × 16 truncates to 6, which is raised to 7.
      f.setPixelSize(std::max(7, static_cast<int>(0.38 * s)));
      f.setBold(true);
      p.setFont(f);
      // The digit is centred in the band between the two horizontal lines, kept clear of each by
      // half a pen width.
      p.drawText(QRectF(0.25 * s, top + pen / 2, 0.5 * s, bottom - top - pen), Qt::AlignCenter,
                 QStringLiteral("1"));
    }
  });
}

QIcon shufflePicture() {
  return iconAtSizes([](QPainter& p, qreal s) {
    // The pen follows the same rule as in repeatPicture, at least 2 px or s / 8, with flat ends.
    p.setPen(QPen(kGlyph, std::max<qreal>(2, s / 8), Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Two paths that cross, each ending in an arrow at the right.
    QPainterPath down;
    down.moveTo(0.04 * s, 0.28 * s);
    down.lineTo(0.22 * s, 0.28 * s);
    // The two curves swap rows between 0.22 and 0.74, crossing midway. The heads' bases at 0.70
    // overlap the line ends at 0.74.
    down.cubicTo(0.48 * s, 0.28 * s, 0.46 * s, 0.72 * s, 0.74 * s, 0.72 * s);
    p.drawPath(down);
    QPainterPath up;
    up.moveTo(0.04 * s, 0.72 * s);
    up.lineTo(0.22 * s, 0.72 * s);
    up.cubicTo(0.48 * s, 0.72 * s, 0.46 * s, 0.28 * s, 0.74 * s, 0.28 * s);
    p.drawPath(up);
    arrowHead(p, QPointF(0.96 * s, 0.28 * s), 0, 0.26 * s);
    arrowHead(p, QPointF(0.96 * s, 0.72 * s), 0, 0.26 * s);
  });
}

}  // namespace varlo::player::ui
