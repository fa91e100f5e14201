/*
 * Draws each row of a text once into its own transparent image and afterwards paints by copying
 * those images, so a move or a partial repaint costs only what shows. setText and setStyle split
 * the text into lines, break each line into rows with a QTextLayout and size one empty image slot
 * per row. forLinesMeeting draws missing rows on demand through render, keepInk trims each image
 * to its ink, and keepNear or the byte cap free images far from the view. A highlighted line can
 * be lit word by word: placeWords maps word spans to x ranges per row, findSung turns the sung
 * progress into pixel columns, and paintSung draws those columns at full strength and the rest
 * dimmed. The cached layout, word placement, sung columns and kept range are marked stale by the
 * setters and rebuilt lazily on next use.
 */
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

// AlignAbsolute makes left and right mean the label's sides even in right-to-left text. With
// PerLine set, each line takes the direction of its own first strong character.
QTextOption lineOption(const LineStyle& style, const QString& line) {
  QTextOption option;
  option.setAlignment((style.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
  option.setTextDirection(style.PerLine ? firstStrongDirection(line, style.Direction)
                                        : style.Direction);
  // A word wider than the whole row is broken inside rather than cut off.
  option.setWrapMode(style.Wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  return option;
}

// The part of an image that holds ink, in its pixels; empty for a blank one.
QRect inkBounds(const QImage& image) {
  // Starts with an empty box: left at the width so any inked column lowers it, and -1 for top,
  // bottom and right meaning no ink found yet.
  int top = -1, bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
      // Any nonzero alpha counts as ink, so even a faint halo edge widens the box.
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
  // The two-point QRect is inclusive, so a single inked pixel at (3, 4) gives a 1x1 rectangle.
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

Qt::LayoutDirection firstStrongDirection(QStringView line, Qt::LayoutDirection fallback) {
  // Depth of open isolates; strong characters inside any isolate are skipped.
  int isolates = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    char32_t c = line[i].unicode();
    // Joins a surrogate pair so that a character outside the BMP is classed by its real code
    // point.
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
        // An unmatched PDI is ignored rather than driving the depth below zero.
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

// CR LF is replaced first, so "a\r\nb" gives two lines rather than three. A trailing break gives a
// final empty line, and empty text gives one empty line.
QStringList splitLines(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t.split(QLatin1Char('\n'));
}

void LineImages::setText(const QString& text) {
  // The highlighted line index is kept as it is; only rows, images and word placement are rebuilt.
  lines_ = splitLines(text);
  dropAll();
}

void LineImages::setStyle(const LineStyle& style) {
  // An equal style returns early only once images_ has been sized; before the first build the rows
  // must still be made.
  if (style == style_ && !images_.empty()) return;
  // A new colour draws the rows again but keeps where the lines break.
  const bool sameRows = !rows_.empty() && style.Font == style_.Font &&
                        style.Width == style_.Width && style.Wrap == style_.Wrap &&
                        style.alignment == style_.alignment &&
                        style.Direction == style_.Direction && style.PerLine == style_.PerLine;
  style_ = style;
  // Colour, halo, pixel ratio and shown columns need only new images, since the row breaks do not
  // depend on them.
  if (sameRows)
    dropImages();
  else
    dropAll();
}

// Order matters: wrapPadding, used while breaking lines, needs lineHeight_ from metrics, and
// dropImages sizes images_ from the rows breakLines has just made.
void LineImages::dropAll() {
  metrics();
  breakLines();
  dropImages();
  wordsPlaced_ = false;
  sungFound_ = false;
}

void LineImages::dropImages() {
  rendered_ = 0;
  bytes_ = 0;
  // Resetting the kept range makes the next keepNear act even if the view has not moved.
  kept_ = {0, -1};
  images_.assign(rows_.size(), LineImage{});
}

void LineImages::metrics() {
  const QFontMetricsF fm(style_.Font);
  leading_ = fm.leading();
  lineHeight_ = fm.height();
  // The margin is half a line, rounded up: a line height of 19.5 gives a margin of 10.
  margin_ = static_cast<int>(std::ceil(lineHeight_ / 2));
}

// For example, a line height of 20 gives ceil(2.5) + 1 = 4 pixels at each side, so rows wrap at
// Width - 8.
int LineImages::wrapPadding() const {
  // Room at each side for glyphs that reach past their advance (italics, the
  // halo), so that a full row is not clipped at the label's edges either.
  return style_.Wrap ? static_cast<int>(std::ceil(lineHeight_ / 8)) + 1 : 0;
}

const QTextLayout& LineImages::layoutOf(int index) {
  // Only the last line laid out is kept; the returned reference lasts until another line is asked
  // for or the rows are broken again.
  if (layout_ && laidOutLine_ == index) return *layout_;
  const QString& text = line(index);
  layout_ = std::make_unique<QTextLayout>(text, style_.Font);
  layout_->setTextOption(lineOption(style_, text));
  laidOutLine_ = index;
  const int padding = wrapPadding();
  // At least 1, so a label narrower than twice the padding still lays out.
  const qreal width = std::max(1, style_.Width - 2 * padding);
  layout_->beginLayout();
  for (QTextLine row = layout_->createLine(); row.isValid(); row = layout_->createLine()) {
    row.setLineWidth(width);
    // Every row is placed at y 0, so all rows share one vertical origin; their place in the label
    // comes from rowTop.
    row.setPosition(QPointF(padding, 0));
  }
  layout_->endLayout();
  return *layout_;
}

void LineImages::breakLines() {
  rows_.clear();
  firstRows_.clear();
  layout_.reset();
  laidOutLine_ = -1;
  rows_.reserve(static_cast<std::size_t>(lines_.size()));
  firstRows_.reserve(static_cast<std::size_t>(lines_.size()));
  for (int i = 0; i < lineCount(); ++i) {
    // Recorded before the line's rows are added, so it is the index of the line's first row in
    // rows_.
    firstRows_.push_back(static_cast<int>(rows_.size()));
    const QString& text = line(i);
    // Rows come from the text's own layout, which knows the scripts, the
    // reading direction and where words may break.
    if (style_.Wrap && style_.Width > 0 && !text.isEmpty()) {
      const QTextLayout& layout = layoutOf(i);
      for (int k = 0; k < layout.lineCount(); ++k) {
        const QTextLine row = layout.lineAt(k);
        rows_.push_back({i, row.textStart(), row.textLength()});
      }
      // A layout that gives no rows falls through, so every line owns at least one row.
      if (layout.lineCount() > 0) continue;
    }
    // Empty lines, or any line when not wrapping or at zero width, get one row covering the whole
    // line; an empty line keeps its height but draws nothing.
    rows_.push_back({i, 0, static_cast<int>(text.size())});
  }
}

int LineImages::lineRows(int index) const {
  if (index < 0 || index >= lineCount()) return 0;
  const std::size_t i = static_cast<std::size_t>(index);
  const int next = i + 1 < firstRows_.size() ? firstRows_[i + 1] : rowCount();
  return next - firstRows_[i];
}

qreal LineImages::lineTop(int index) const {
  // Past the last line the rows go on at the same pitch.
  const int row = index < 0             ? index
                  : index < lineCount() ? firstRows_[static_cast<std::size_t>(index)]
                                        : rowCount() + index - lineCount();
  return leading_ + row * (leading_ + lineHeight_);
}

QString LineImages::rowText(int row) const {
  // The row must lie in 0..rowCount()-1; it is not checked.
  const Row& r = rows_[static_cast<std::size_t>(row)];
  return line(r.Line).mid(r.Start, r.Length);
}

QRectF LineImages::rowTextRect(int row) {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (r.Length == 0 || style_.Width <= 0) return {};
  const QTextLayout& layout = layoutOf(r.Line);
  // The row's position within its line selects the matching QTextLine of that line's layout.
  const QTextLine textLine = layout.lineAt(row - firstRows_[static_cast<std::size_t>(r.Line)]);
  return textLine.isValid() ? textLine.naturalTextRect() : QRectF();
}

// Changing the line clears words and progress, since word spans refer to the old line's text.
void LineImages::setHighlight(int line) {
  if (line == highlight_) return;
  highlight_ = line;
  words_.clear();
  sungWord_ = -1;
  sungFraction_ = 0;
  wordsPlaced_ = false;
  sungFound_ = false;
}

void LineImages::setHighlightWords(std::vector<WordSpan> words) {
  if (words == words_) return;
  words_ = std::move(words);
  wordsPlaced_ = false;
  sungFound_ = false;
}

void LineImages::setSung(int word, qreal fraction) {
  // Only the sung columns go stale here; the word placement is kept.
  if (word == sungWord_ && fraction == sungFraction_) return;
  sungWord_ = word;
  sungFraction_ = fraction;
  sungFound_ = false;
}

void LineImages::placeWords() {
  // Marked placed before the early return, so a line without rows still leaves one empty piece
  // list per word.
  wordsPlaced_ = true;
  wordPieces_.assign(words_.size(), {});
  if (highlight_ < 0 || highlight_ >= lineCount() || style_.Width <= 0) return;
  const QString& text = line(highlight_);
  const int size = static_cast<int>(text.size());
  const int firstRow = firstRows_[static_cast<std::size_t>(highlight_)];
  const int rows = lineRows(highlight_);
  const QTextLayout& layout = layoutOf(highlight_);
  for (std::size_t k = 0; k < words_.size(); ++k) {
    // Spans are clamped into the text, so a word out of range gives no pieces, and its end never
    // falls before its start.
    const int start = std::clamp(words_[k].Start, 0, size);
    const int end = std::clamp(words_[k].Start + words_[k].Length, start, size);
    for (int r = 0; r < std::min(rows, layout.lineCount()); ++r) {
      const QTextLine row = layout.lineAt(r);
      const int a = std::max(start, row.textStart());
      const int b = std::min(end, row.textStart() + row.textLength());
      // The word has no characters on this row.
      if (b <= a) continue;
      int last = b - 1;
      // If the last unit is the low half of a surrogate pair, it steps back to the pair's start. A
      // one-emoji word at 4 of length 2 gives last 4, not 5.
      if (last > a && text[last].isLowSurrogate()) --last;
      // From the leading edge of the first letter to the trailing edge of
      // the last: in a right-to-left word that runs leftwards.
      wordPieces_[k].push_back({firstRow + r, row.cursorToX(a, QTextLine::Leading),
                                row.cursorToX(last, QTextLine::Trailing)});
    }
  }
}

void LineImages::findSung() {
  sungFound_ = true;
  sung_.clear();
  if (words_.empty() || sungWord_ < 0) return;
  if (!wordsPlaced_) placeWords();
  const auto add = [this](int row, qreal a, qreal b) {
    // Both ends are rounded to whole pixels, and a piece that rounds to no width is dropped.
    const int first = static_cast<int>(std::lround(std::min(a, b)));
    const int last = static_cast<int>(std::lround(std::max(a, b)));
    if (last <= first) return;
    // sung_ holds at most the highlighted line's rows, each found by a linear search.
    auto at =
        std::find_if(sung_.begin(), sung_.end(), [row](const auto& r) { return r.first == row; });
    if (at == sung_.end()) {
      sung_.push_back({row, {}});
      at = sung_.end() - 1;
    }
    at->second.emplace_back(first, last);
  };
  // Counts the words up to the current one; a sungWord_ past the end lights every word in full.
  const int count = std::min(sungWord_ + 1, static_cast<int>(words_.size()));
  for (int k = 0; k < count; ++k) {
    const auto& pieces = wordPieces_[static_cast<std::size_t>(k)];
    qreal total = 0;
    for (const WordPiece& p : pieces) total += std::abs(p.To - p.From);
    const qreal fraction = k < sungWord_ ? 1.0 : std::clamp<qreal>(sungFraction_, 0, 1);
    // The lit width runs through a word's pieces in reading order. With pieces of 30 and 50 pixels
    // and fraction 0.5, lit is 40: all 30 of the first row and 10 of the next.
    qreal lit = fraction * total;
    for (const WordPiece& p : pieces) {
      const qreal take = std::min(std::abs(p.To - p.From), lit);
      if (take <= 0) break;
      // In a right-to-left piece (To < From), the lit part grows leftwards from From.
      add(p.Row, p.From, p.To >= p.From ? p.From + take : p.From - take);
      lit -= take;
    }
  }
  // Each row's columns in order, those that touch joined.
  for (auto& [row, spans] : sung_) {
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& s : spans) {
      // Spans touch when one starts at or before the previous end: [10, 20) and [20, 30) become
      // [10, 30).
      if (!joined.empty() && s.first <= joined.back().second)
        joined.back().second = std::max(joined.back().second, s.second);
      else
        joined.push_back(s);
    }
    spans = std::move(joined);
  }
}

int LineImages::rowTop(int row, qreal blockTop) const {
  // Pitch at least 1 keeps rowsMeeting's division finite. Example: blockTop 100.4, leading 2,
  // pitch 20, row 3 gives lround(162.4) = 162.
  const qreal pitch = std::max<qreal>(1, leading_ + lineHeight_);
  return static_cast<int>(std::lround(blockTop + leading_ + row * pitch));
}

QRegion LineImages::sungRegion(qreal blockTop) {
  if (!sungFound_) findSung();
  QRegion region;
  // Each span covers the row image's full height, the margin above and below included.
  const int height = static_cast<int>(std::ceil(lineHeight_)) + 2 * margin_;
  for (const auto& [row, spans] : sung_)
    for (const auto& [first, last] : spans)
      region += QRect(first, rowTop(row, blockTop) - margin_, last - first, height);
  return region;
}

QRegion LineImages::lineBand(int line, qreal blockTop) const {
  if (line < 0 || line >= lineCount() || style_.Width <= 0) return {};
  const int first = firstRows_[static_cast<std::size_t>(line)];
  // A line with no rows is taken as one row; the band spans the label's whole width from the first
  // row's top margin to the last row's bottom margin.
  const int last = first + std::max(1, lineRows(line)) - 1;
  const int top = rowTop(first, blockTop) - margin_;
  const int bottom = rowTop(last, blockTop) + static_cast<int>(std::ceil(lineHeight_)) + margin_;
  return QRect(0, top, style_.Width, bottom - top);
}

// Equals rowCount() pitches; lineTop also puts leading_ above row 0.
qreal LineImages::blockHeight() const { return rowCount() * (leading_ + lineHeight_); }

void LineImages::render(int row) {
  LineImage& entry = images_[static_cast<std::size_t>(row)];
  // Set first, so a row that gives no image is not drawn again on every paint.
  entry.Drawn = true;
  entry.Words.clear();
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (r.Length == 0 || style_.Width <= 0) return;
  const QTextLayout& layout = layoutOf(r.Line);
  const QTextLine textLine = layout.lineAt(row - firstRows_[static_cast<std::size_t>(r.Line)]);
  if (!textLine.isValid()) return;
  // Where the row's glyphs fall across the label, from its layout.
  const QRectF natural = textLine.naturalTextRect();
  // The image spans the glyph box widened by margin_, clipped to the shown columns and the label.
  // With a box of 10.3..90.7, margin 10 and Width 200, that is 0..101.
  const int shownRight =
      style_.ShownRight < 0 ? style_.Width : std::min(style_.Width, style_.ShownRight);
  const int left =
      std::max({0, style_.ShownLeft, static_cast<int>(std::floor(natural.left())) - margin_});
  const int right = std::min(shownRight, static_cast<int>(std::ceil(natural.right())) + margin_);
  if (right <= left) return;
  const int height = static_cast<int>(std::ceil(lineHeight_)) + 2 * margin_;
  const qreal ratio = style_.PixelRatio > 0 ? style_.PixelRatio : 1.0;
  // Sized in device pixels: 101 label pixels at ratio 2 give 202.
  QImage image(static_cast<int>(std::ceil((right - left) * ratio)),
               static_cast<int>(std::ceil(height * ratio)), QImage::Format_ARGB32_Premultiplied);
  // A null image, for example when allocation fails, leaves the row drawn but empty.
  if (image.isNull()) return;
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // The row's own place in its line's layout (its baseline below its top),
    // drawn with the pen, so that one layout serves every row and both passes.
    const QPointF at(-left, margin_ - textLine.y());
    // The halo goes down first at eight one-pixel offsets, so the text colour lands on top of it.
    if (style_.halo.isValid()) {
      p.setPen(style_.halo);
      for (const QPointF d : {QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0),
                              QPointF(1, 0), QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1)})
        textLine.draw(&p, at + d);
    }
    p.setPen(style_.Colour);
    textLine.draw(&p, at);
  }
  entry.X = left;
  // The image starts margin_ above the row's top.
  entry.Y = -margin_;
  keepInk(entry, image, ratio);
  if (image.isNull()) return;
  // Counted after keepInk, which may shrink the image or null it.
  bytes_ += static_cast<std::size_t>(image.sizeInBytes());
  entry.Image = std::move(image);
  ++rendered_;
}

void LineImages::keepInk(LineImage& entry, QImage& image, qreal ratio) {
  // The room left for glyphs that reach beyond the row's box is mostly
  // blank; only the ink is kept. Cut at whole pixels of the label.
  const int step = static_cast<int>(std::lround(ratio));
  // Trims only at whole-number ratios, keeping the cut on label pixels; at 1.5 the image stays
  // whole with no word boxes.
  if (step < 1 || std::abs(ratio - step) > 1e-6) return;
  const QRect ink = inkBounds(image);
  if (ink.isEmpty()) {
    image = QImage();
    return;
  }
  // Widens the ink box to multiples of step. At ratio 2, ink columns 5..12 become 4..13, and X
  // grows by 2.
  const QRect cut(
      QPoint(ink.left() / step * step, ink.top() / step * step),
      QPoint((ink.right() / step + 1) * step - 1, (ink.bottom() / step + 1) * step - 1));
  if (cut != image.rect()) {
    QImage inked = image.copy(cut);
    inked.setDevicePixelRatio(ratio);
    image = std::move(inked);
    entry.X += cut.left() / step;
    entry.Y += cut.top() / step;
  }
  // Computed on the cut image, so the boxes are relative to its new top left.
  entry.Words = wordBoxes(image, step);
}

std::vector<QRect> LineImages::wordBoxes(const QImage& image, int step) {
  // Columns this far apart in the label's pixels split a row: about a space
  // at the smallest letters, so a row splits at its words.
  constexpr int kGap = 6;
  const int width = image.width(), height = image.height();
  // Top and bottom inked pixel rows per column, -1 for a blank column.
  std::vector<int> top(static_cast<std::size_t>(width), -1), bottom(top);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (qAlpha(row[x]) == 0) continue;
      if (top[static_cast<std::size_t>(x)] < 0) top[static_cast<std::size_t>(x)] = y;
      bottom[static_cast<std::size_t>(x)] = y;
    }
  }
  std::vector<QRect> words;
  int x = 0;
  while (x < width) {
    while (x < width && top[static_cast<std::size_t>(x)] < 0) ++x;
    if (x == width) break;
    const int left = x;
    int right = x, wordTop = height, wordBottom = -1, blank = 0;
    // A word ends after kGap * step blank device columns in a row, 12 at ratio 2; blank columns at
    // its end are not included, since right stays on the last inked column.
    for (; x < width && blank < kGap * step; ++x) {
      const std::size_t i = static_cast<std::size_t>(x);
      if (top[i] < 0) {
        ++blank;
        continue;
      }
      blank = 0;
      right = x;
      wordTop = std::min(wordTop, top[i]);
      wordBottom = std::max(wordBottom, bottom[i]);
    }
    // In whole pixels of the label.
    words.emplace_back(QPoint(left / step, wordTop / step), QPoint(right / step, wordBottom / step));
  }
  return words;
}

template <typename Visit>
void LineImages::forLinesMeeting(const QRect& area, qreal blockTop, Visit visit) {
  if (rows_.empty() || area.isEmpty()) return;
  // Only the rows whose images can meet the area are looked at.
  const auto [first, last] = rowsMeeting(area.top(), area.bottom(), blockTop);
  for (int i = first; i <= last; ++i) {
    const int top = rowTop(i, blockTop);
    LineImage& entry = images_[static_cast<std::size_t>(i)];
    if (!entry.Drawn) render(i);
    if (entry.Image.isNull()) continue;
    const QPoint at(entry.X, top + entry.Y);
    // An exact test against the image's box after the coarse row range.
    if (!area.intersects(QRect(at, entry.Image.deviceIndependentSize().toSize()))) continue;
    // The visitor returns false to stop early.
    if (!visit(entry.Image, at, i)) break;
  }
  // Runs after the walk, including an early stop, and only frees images while the byte total is
  // over the cap.
  dropUnseen(first, last);
}

std::pair<int, int> LineImages::rowsMeeting(int top, int bottom, qreal blockTop) const {
  const qreal pitch = std::max<qreal>(1, leading_ + lineHeight_);
  const qreal firstTop = blockTop + leading_;
  const int count = rowCount();
  // Widened because an image reaches margin_ above its row top and down to lineHeight_ + margin_.
  // With first top 2, pitch 20, margin 10, height 18 and top 100, floor(3.5) gives row 3.
  const int first = std::clamp(
      static_cast<int>(std::floor((top - margin_ - lineHeight_ - firstTop) / pitch)), 0, count);
  // first is clamped to count and last to count - 1, so an area below the block gives an empty
  // range.
  const int last = std::clamp(
      static_cast<int>(std::ceil((bottom + margin_ + 1 - firstTop) / pitch)), 0, count - 1);
  return {first, last};
}

void LineImages::keepNear(const QRect& view, qreal blockTop, int reach) {
  // Nothing is drawn, so there is nothing to free; kept_ stays as it was.
  if (rows_.empty() || rendered_ == 0) return;
  // An empty view gives the empty range {0, -1}, which frees every image.
  const auto near = view.isEmpty()
                        ? std::pair<int, int>{0, -1}
                        : rowsMeeting(view.top() - reach, view.bottom() + reach, blockTop);
  // The rows near the view change once a row's height.
  if (near == kept_) return;
  kept_ = near;
  dropOutside(near.first, near.second);
}

void LineImages::paint(QPainter& painter, const QRect& area, qreal blockTop) {
  // Dimming multiplies the painter's own opacity, which is restored at the end.
  const qreal opacity = painter.opacity();
  forLinesMeeting(area, blockTop, [&](const QImage& image, const QPoint& at, int row) {
    const int index = rows_[static_cast<std::size_t>(row)].Line;
    if (index == highlight_ && !words_.empty()) {
      paintSung(painter, image, at, row, opacity);
      return true;
    }
    // With no highlight (-1), every row is drawn at the painter's opacity.
    const bool dim = highlight_ >= 0 && index != highlight_;
    painter.setOpacity(dim ? opacity * kDimmedOpacity : opacity);
    painter.drawImage(at, image);
    return true;
  });
  painter.setOpacity(opacity);
}

void LineImages::paintSung(QPainter& painter, const QImage& image, const QPoint& at, int row,
                           qreal opacity) {
  if (!sungFound_) findSung();
  // Source rectangles are in device pixels, so label x offsets are scaled by the ratio.
  const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  const QSizeF size = image.deviceIndependentSize();
  const qreal end = at.x() + size.width();
  // Columns of the row's image, at full strength or dimmed.
  const auto draw = [&](qreal from, qreal to, bool full) {
    if (to <= from) return;
    painter.setOpacity(full ? opacity : opacity * kDimmedOpacity);
    painter.drawImage(QRectF(from, at.y(), to - from, size.height()), image,
                      QRectF((from - at.x()) * ratio, 0, (to - from) * ratio, image.height()));
  };
  qreal x = at.x();
  const auto spans =
      std::find_if(sung_.begin(), sung_.end(), [row](const auto& r) { return r.first == row; });
  if (spans != sung_.end())
    for (const auto& [first, last] : spans->second) {
      // Spans are clamped to the image and to what is already drawn. Image at 50 with width 100
      // and span [80, 120): dimmed 50..80, full 80..120, and dimmed 120..150 by the last call.
      const qreal a = std::clamp<qreal>(first, x, end), b = std::clamp<qreal>(last, x, end);
      draw(x, a, false);
      draw(a, b, true);
      x = std::max(x, b);
    }
  draw(x, end, false);
}

bool LineImages::meets(const QRect& area, qreal blockTop) {
  bool meets = false;
  // May draw rows into images on the way, like any walk of the rows.
  forLinesMeeting(area, blockTop, [&meets](const QImage&, const QPoint&, int) {
    meets = true;
    return false;
  });
  return meets;
}

QRegion LineImages::ink(const QRect& area, qreal blockTop) {
  QRegion ink;
  forLinesMeeting(area, blockTop, [&ink](const QImage& image, const QPoint& at, int) {
    // Each image's whole box counts, not its single pixels.
    ink += QRectF(at, image.deviceIndependentSize()).toAlignedRect();
    return true;
  });
  return ink;
}

void LineImages::inkParts(const QRect& area, qreal blockTop, std::vector<QRect>& parts) {
  forLinesMeeting(area, blockTop, [this, &parts](const QImage& image, const QPoint& at, int row) {
    const std::vector<QRect>& words = images_[static_cast<std::size_t>(row)].Words;
    // A row without word boxes, as at a fractional ratio, gives its whole image box.
    if (words.empty()) parts.push_back(QRectF(at, image.deviceIndependentSize()).toAlignedRect());
    for (const QRect& word : words) parts.push_back(word.translated(at));
    return true;
  });
}

void LineImages::dropUnseen(int first, int last) {
  // The cap is 32 MiB of image bytes.
  if (bytes_ <= kMaxBytes) return;
  dropOutside(first, last);
}

void LineImages::dropOutside(int first, int last) {
  for (int i = 0; i < rowCount(); ++i) {
    if (i >= first && i <= last) continue;
    LineImage& entry = images_[static_cast<std::size_t>(i)];
    if (entry.Image.isNull()) continue;
    bytes_ -= static_cast<std::size_t>(entry.Image.sizeInBytes());
    // The entry goes back to its default, so it is not Drawn and gets drawn again when next seen.
    entry = LineImage{};
    --rendered_;
  }
}

}  // namespace varlo::player::ui
