// demo-picture: paints the pictures that lie beside the demo track.
//   demo-picture dusk|night OUT.png
// Paper lanterns drifting on a river, at dusk or at night; shapes only, so no
// font is needed at build time.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

// The picture is kSize pixels square; kHorizon is the row where the sky ends and the water begins.
constexpr int kSize = 512;
constexpr double kHorizon = 300;

// With stars set, the sky gets a star field and a crescent moon high on the right; without it, a
// sun sits low in the middle.
struct Palette {
  QColor skyTop, skyLow, glow, disc, hills, waterTop, waterLow, lantern;
  bool stars;
};

const Palette kDusk = {QColor(0x2b, 0x2d, 0x6e), QColor(0xf6, 0x9a, 0x7a), QColor(0xff, 0xc8, 0x7a),
                       QColor(0xff, 0xb3, 0x47), QColor(0x4a, 0x3a, 0x6b), QColor(0x5b, 0x4f, 0x8c),
                       QColor(0x1d, 0x23, 0x4f), QColor(0xff, 0x8a, 0x3d), false};
const Palette kNight = {
    QColor(0x07, 0x0b, 0x24), QColor(0x23, 0x3a, 0x73), QColor(0x9f, 0xb8, 0xff),
    QColor(0xf4, 0xf1, 0xd8), QColor(0x10, 0x17, 0x38), QColor(0x1a, 0x2c, 0x5a),
    QColor(0x04, 0x07, 0x18), QColor(0xff, 0xb0, 0x40), true};

void paintSky(QPainter& p, const Palette& c) {
  QLinearGradient sky(0, 0, 0, kHorizon);
  sky.setColorAt(0, c.skyTop);
  sky.setColorAt(1, c.skyLow);
  p.fillRect(QRectF(0, 0, kSize, kHorizon), sky);
  if (c.stars) {
    // A fixed seed keeps the picture the same from build to build.
    QRandomGenerator rng(7);
    for (int i = 0; i < 90; ++i) {
      // Stars stay at least 40 pixels above the horizon; alpha ranges from 120 to 249, so their
      // brightness varies.
      const double x = rng.bounded(kSize), y = rng.bounded(kHorizon - 40);
      const double r = 0.6 + rng.bounded(1.4);
      p.setBrush(QColor(255, 255, 240, 120 + rng.bounded(130)));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(x, y), r, r);
    }
  }
  // At night the halo centres on the moon at (380, 90) with radius 90; at dusk it centres on the
  // sun just above the horizon with the wider radius 190.
  const QPointF centre = c.stars ? QPointF(380, 90) : QPointF(256, kHorizon - 10);
  QRadialGradient halo(centre, c.stars ? 90 : 190);
  QColor glow = c.glow;
  // The halo fades from alpha 150 at its centre to fully transparent at its radius; the copy keeps
  // the palette colour itself unchanged.
  glow.setAlpha(150);
  halo.setColorAt(0, glow);
  glow.setAlpha(0);
  halo.setColorAt(1, glow);
  p.setBrush(halo);
  p.setPen(Qt::NoPen);
  // The halo brush covers the whole sky, but outside its radius the gradient is transparent, so
  // only the disc around the centre shows.
  p.drawRect(QRectF(0, 0, kSize, kHorizon));
  p.setBrush(c.disc);
  if (c.stars) {
    // A crescent: the disc less a disc shifted towards the upper right.
    QPainterPath moon, bite;
    moon.addEllipse(centre, 34, 34);
    bite.addEllipse(centre + QPointF(14, -10), 30, 30);
    p.drawPath(moon.subtracted(bite));
  } else {
    // The sun reaches 52 pixels below the horizon; paintWater runs after this and covers that
    // part, so the call order in main matters.
    p.drawEllipse(centre, 62, 62);
  }
}

void paintHills(QPainter& p, const Palette& c) {
  QPainterPath hills(QPointF(0, kHorizon));
  for (int x = 0; x <= kSize; x += 8) {
    // Two sine waves make the ridge; for example, at x = 0, y = 300 - 28 - 0 - 12·sin(1.3) ≈
    // 260.4. The ridge can dip up to 6 pixels below the horizon, and the water hides that part.
    const double y = kHorizon - 28 - 22 * std::sin(x / 70.0) - 12 * std::sin(x / 23.0 + 1.3);
    hills.lineTo(x, y);
  }
  // The path returns along the horizon, so the fill is the band between the horizon and the ridge.
  hills.lineTo(kSize, kHorizon);
  hills.closeSubpath();
  p.setBrush(c.hills);
  p.setPen(Qt::NoPen);
  p.drawPath(hills);
}

void paintWater(QPainter& p, const Palette& c) {
  QLinearGradient water(0, kHorizon, 0, kSize);
  water.setColorAt(0, c.waterTop);
  water.setColorAt(1, c.waterLow);
  p.fillRect(QRectF(0, kHorizon, kSize, kSize - kHorizon), water);
  // Ripples: short light strokes that thin out with distance.
  QRandomGenerator rng(11);
  for (int i = 0; i < 70; ++i) {
    // Ripples start 6 pixels below the horizon and reach down to the bottom edge.
    const double y = kHorizon + 6 + rng.bounded(kSize - kHorizon - 6);
    // Depth goes from 0 at the horizon to 1 at the bottom; at y = 406, depth is 0.5, which gives a
    // stroke 42 wide, alpha 70 and pen width 2.
    const double depth = (y - kHorizon) / (kSize - kHorizon);
    const double x = rng.bounded(kSize), w = 12 + 60 * depth;
    QColor light = c.glow;
    light.setAlpha(static_cast<int>(40 + 60 * (1 - depth)));
    p.setPen(QPen(light, 1 + 2 * depth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, y), QPointF(x + w, y));
  }
}

void paintLantern(QPainter& p, const Palette& c, QPointF base, double scale) {
  // base is the bottom centre of the lantern body; the body rises h above it, and the reflection
  // falls below it.
  const double w = 34 * scale, h = 42 * scale;
  // The glow centres on the middle of the body and is drawn first, so the body covers its
  // brightest part.
  QRadialGradient glow(base - QPointF(0, h / 2), 70 * scale);
  QColor warm = c.lantern;
  warm.setAlpha(140);
  glow.setColorAt(0, warm);
  warm.setAlpha(0);
  glow.setColorAt(1, warm);
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(base - QPointF(0, h / 2), 70 * scale, 70 * scale);

  // Its reflection: a few wavering bars under the lantern.
  QColor shine = c.lantern;
  for (int i = 0; i < 5; ++i) {
    // Five reflection bars fade in alpha from 110 down to 30, narrow by 12% each, and shift
    // 3·scale left and right in turn.
    shine.setAlpha(110 - i * 20);
    p.setBrush(shine);
    const double y = base.y() + 6 * scale + i * 9 * scale;
    const double half = (w / 2) * (1 - i * 0.12);
    p.drawRoundedRect(QRectF(base.x() - half + (i % 2 ? 3 : -3) * scale, y, 2 * half, 4 * scale), 2,
                      2);
  }

  // The horizontal gradient is dark at both edges and light in the middle, which rounds the body.
  QLinearGradient body(base.x() - w / 2, 0, base.x() + w / 2, 0);
  body.setColorAt(0, c.lantern.darker(130));
  body.setColorAt(0.5, c.lantern.lighter(135));
  body.setColorAt(1, c.lantern.darker(130));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(base.x() - w / 2, base.y() - h, w, h), 10 * scale, 10 * scale);
  // Two dark caps cover the top and bottom edges of the body.
  p.setBrush(QColor(0x3a, 0x24, 0x18));
  p.drawRect(
      QRectF(base.x() - w / 2 - 2 * scale, base.y() - h - 4 * scale, w + 4 * scale, 5 * scale));
  p.drawRect(QRectF(base.x() - w / 2 - 2 * scale, base.y() - 2 * scale, w + 4 * scale, 5 * scale));
  // The pen was NoPen until here, so only the rib lines, at quarter heights, are outlined.
  p.setPen(QPen(QColor(0x3a, 0x24, 0x18, 110), 1.2 * scale));
  for (int i = 1; i < 4; ++i) {
    const double y = base.y() - h + i * h / 4;
    p.drawLine(QPointF(base.x() - w / 2 + 2, y), QPointF(base.x() + w / 2 - 2, y));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "dusk") != 0 && std::strcmp(argv[1], "night") != 0)) {
    std::cerr << "usage: demo-picture dusk|night OUT.png\n";
    return 2;
  }
  const Palette& c = std::strcmp(argv[1], "dusk") == 0 ? kDusk : kNight;
  // RGB32 has no alpha, and the image starts unfilled; the sky and water fills together cover
  // every row from 0 to kSize.
  QImage image(kSize, kSize, QImage::Format_RGB32);
  {
    // The painter lives in its own block so that it finishes before the image is saved.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, c);
    paintHills(p, c);
    paintWater(p, c);
    // Lanterns are drawn in this order, so each later glow lies over the earlier lanterns.
    paintLantern(p, c, QPointF(150, 392), 1.25);
    paintLantern(p, c, QPointF(330, 352), 0.85);
    paintLantern(p, c, QPointF(430, 450), 1.5);
    paintLantern(p, c, QPointF(60, 330), 0.55);
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::cerr << "demo-picture: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
