// The lines of a label's text, each row drawn once into an image of its own
// and then only copied, so a label that moves or is uncovered a strip at a
// time costs a copy of what shows, however long its text. A line wider than
// the label may wrap into several rows; it stays one line for its top and
// its highlight.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace varlo::player::ui {

// The direction of a line's first strong character (the Unicode paragraph
// rule, isolates skipped), or fallback when it has none.
Qt::LayoutDirection firstStrongDirection(QStringView line, Qt::LayoutDirection fallback);

// Splits at CR LF, CR or LF, as the label's lines are counted.
QStringList splitLines(const QString& text);

struct LineStyle {
  QFont Font;
  QColor Colour;
  // Horizontal alignment only; it keeps its sides whatever the direction.
  Qt::Alignment alignment = Qt::AlignLeft;
  // The direction of every line, or of lines without a strong character when
  // PerLine is set.
  Qt::LayoutDirection Direction = Qt::LeftToRight;
  bool PerLine = false;
  // A ring drawn around the glyphs, so that text over a picture stays readable
  // whatever lies under it; none when invalid.
  QColor halo;
  int Width = 0;
  qreal PixelRatio = 1.0;
  // Lines wider than Width wrap at word boundaries (inside a word only when
  // the word alone is too wide), in their own reading direction.
  bool Wrap = false;
  // The columns that can be seen, from ShownLeft up to ShownRight; the images
  // hold nothing of the others. Unset, every column.
  int ShownLeft = 0;
  int ShownRight = -1;

  bool operator==(const LineStyle& o) const {
    return Font == o.Font && Colour == o.Colour && alignment == o.alignment &&
           Direction == o.Direction && PerLine == o.PerLine && halo == o.halo && Width == o.Width &&
           PixelRatio == o.PixelRatio && Wrap == o.Wrap && ShownLeft == o.ShownLeft &&
           ShownRight == o.ShownRight;
  }
  bool operator!=(const LineStyle& o) const { return !(*this == o); }
};

// A word of a line, by its place in the line's text (UTF-16 units).
struct WordSpan {
  int Start = 0;
  int Length = 0;
  bool operator==(const WordSpan& o) const { return Start == o.Start && Length == o.Length; }
};

class LineImages {
 public:
  void setText(const QString& text);
  // Images drawn in another style are dropped.
  void setStyle(const LineStyle& style);
  const LineStyle& style() const { return style_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  const QString& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
  // Rows as drawn: one per line unless lines wrap.
  int rowCount() const { return static_cast<int>(rows_.size()); }
  int lineRows(int index) const;
  // The part of its line a row shows, and where its text lies across the
  // label (in the label's pixels, unclipped).
  QString rowText(int row) const;
  QRectF rowTextRect(int row);

  // Height of the block of rows, the leading above each row included.
  qreal blockHeight() const;
  // Draws the lines that meet area, the block's top at blockTop, drawing
  // into images the lines not drawn yet.
  void paint(QPainter& painter, const QRect& area, qreal blockTop);
  // Whether any line's drawing meets area, the block's top at blockTop.
  bool meets(const QRect& area, qreal blockTop);
  // Where the rows that meet area have ink, the block's top at blockTop: all
  // that a move of the block changes, the rest being blank before and after.
  QRegion ink(const QRect& area, qreal blockTop);
  // The same as boxes around the ink of each word (or of letters far apart)
  // of the rows that meet area, unclipped, appended to parts: a move of the
  // block changes no pixel between them. Fewer pixels than ink's rows, and
  // more rectangles.
  void inkParts(const QRect& area, qreal blockTop, std::vector<QRect>& parts);
  // Gives back the images of rows farther than reach above or below view, the
  // block's top at blockTop: a text that scrolls by holds only what is near.
  void keepNear(const QRect& view, qreal blockTop, int reach);

  // The line drawn at full strength while the others are dimmed; -1 draws
  // every line alike. Only the copies change, the images stay.
  void setHighlight(int line);
  int highlight() const { return highlight_; }
  // The highlighted line's words, sung one after the other: only what is sung
  // of them is drawn at full strength, the rest dimmed. Empty: the whole line
  // at full strength.
  void setHighlightWords(std::vector<WordSpan> words);
  const std::vector<WordSpan>& highlightWords() const { return words_; }
  // How far the words are sung: those before word in full, and fraction of
  // word across its width, in its reading direction; -1 for none yet.
  void setSung(int word, qreal fraction);
  // Where the highlighted line is drawn at full strength in its rows, the
  // block's top at blockTop, in whole pixels; empty without words.
  QRegion sungRegion(qreal blockTop);
  // The band of pixels a line's rows may draw on, the block's top at blockTop.
  QRegion lineBand(int line, qreal blockTop) const;
  // Top of a line's first row from the block's top, and the distance between rows.
  qreal lineTop(int index) const;
  qreal linePitch() const { return leading_ + lineHeight_; }

  // Lines drawn into images so far, and their bytes.
  int rendered() const { return rendered_; }
  std::size_t Bytes() const { return bytes_; }

 private:
  // A row: which line, and which of its characters.
  struct Row {
    int Line = 0;
    int Start = 0;
    int Length = 0;
  };
  struct LineImage {
    QImage Image;
    // Top left of the image in the label, relative to the line's box.
    int X = 0;
    int Y = 0;
    bool Drawn = false;
    // Boxes around the ink's words, in the label's pixels from the image's
    // top left; none when the image's pixels are not whole pixels of the
    // label.
    std::vector<QRect> Words;
  };
  // Calls visit(image, topLeft, row) for each row whose image meets area,
  // until it returns false.
  template <typename Visit>
  void forLinesMeeting(const QRect& area, qreal blockTop, Visit visit);
  void dropUnseen(int first, int last);
  void dropOutside(int first, int last);
  // A row's top in the label, the block's top at blockTop, in whole pixels.
  int rowTop(int row, qreal blockTop) const;
  // The rows whose images can meet the rows of pixels from top to bottom.
  std::pair<int, int> rowsMeeting(int top, int bottom, qreal blockTop) const;
  void metrics();
  void breakLines();
  // The line laid out in rows, kept for the next row of the same line.
  const QTextLayout& layoutOf(int index);
  int wrapPadding() const;
  void render(int row);
  // Cuts a row's image down to its ink, moving the entry's place to match,
  // and finds the boxes of its words.
  static void keepInk(LineImage& entry, QImage& image, qreal ratio);
  static std::vector<QRect> wordBoxes(const QImage& image, int step);
  void dropAll();
  void dropImages();
  // Where each word of the highlighted line lies across its rows.
  void placeWords();
  // The sung columns of each of the highlighted line's rows.
  void findSung();
  // Draws a row of the highlighted line: its sung columns at full strength.
  void paintSung(QPainter& painter, const QImage& image, const QPoint& at, int row, qreal opacity);

  QStringList lines_;
  std::vector<Row> rows_;
  // Each line's first row.
  std::vector<int> firstRows_;
  std::unique_ptr<QTextLayout> layout_;
  int laidOutLine_ = -1;
  // Images of the rows.
  std::vector<LineImage> images_;
  LineStyle style_;
  qreal leading_ = 0, lineHeight_ = 0;
  // Room around a line's box for glyphs that reach beyond it.
  int margin_ = 0;
  int rendered_ = 0;
  std::size_t bytes_ = 0;
  int highlight_ = -1;
  std::vector<WordSpan> words_;
  int sungWord_ = -1;
  qreal sungFraction_ = 0;
  // A word's part on one row: the x where its reading starts and ends.
  struct WordPiece {
    int Row = 0;
    qreal From = 0;
    qreal To = 0;
  };
  std::vector<std::vector<WordPiece>> wordPieces_;
  bool wordsPlaced_ = false;
  // Sung columns [first, last) by row, for the highlighted line's rows.
  std::vector<std::pair<int, std::vector<std::pair<int, int>>>> sung_;
  bool sungFound_ = false;
  // The rows KeepNear kept last.
  std::pair<int, int> kept_{0, -1};
};

}  // namespace varlo::player::ui
