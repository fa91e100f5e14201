// The window's own label class: draws its text itself, centred or left-aligned,
// with right-to-left reading when asked, in its font colour on its background.
// Each line is drawn once into an image and then copied, so moving the label
// or uncovering part of it does not lay the text out again.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "player/ui/line_images.h"

namespace varlo::player::ui {

class ScrollLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ScrollLabel(QWidget* parent = nullptr);

  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment alignment);
  // Right-to-left reading order; the alignment stays as set.
  bool rightToLeftReading() const { return rightToLeft_; }
  void setRightToLeftReading(bool on);
  // Each line reads in the direction of its own first strong character; the
  // reading order above serves lines that have none.
  bool directionPerLine() const { return directionPerLine_; }
  void setDirectionPerLine(bool on);
  QColor fontColor() const { return fontColor_; }
  void setFontColor(const QColor& colour);
  QColor color() const { return color_; }
  void setColor(const QColor& colour);
  bool transparent() const { return transparent_; }
  void setTransparent(bool on);
  // A faint ring of the opposite brightness around the glyphs, for text that
  // passes over pictures.
  bool halo() const { return halo_; }
  void setHalo(bool on);
  int fontSize() const;
  void setFontSize(int points);
  // Height of a sample text in the drawing font ("Tg", "gT").
  int textHeight(const QString& sample) const;

  // Top and left are counted in the coordinates of reference, an ancestor, and
  // kept there when the controls between them move: a label inside a control
  // then lines up with one placed on reference itself.
  void setPositionReference(QWidget* reference);
  int top() const;
  void setTop(int top);
  int left() const;
  void setLeft(int left);

  // The text's own size, so a layout that sizes the label to its text can.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The label stays hidden and its control draws it (PaintInto) in the control's
  // own paint: a step of the text then costs the control one paint, not two,
  // and none while no text lies over the control.
  void setDrawnByParent(bool on);
  // Another control of the window draws the label (PaintInto) over a plain
  // background in its own paint while the label itself lies where nothing of
  // it shows (in a holder of no size): the label keeps its place, its size
  // and its events, and a move shifts only the rows' ink on that control
  // instead of the toolkit copying the label's whole area. nullptr: the
  // label draws itself.
  void setDrawnBy(QWidget* drawer);
  // Has the control draw again after the label was resized while hidden,
  // which it cannot see itself.
  void updateOverParent();
  bool drawnByParent() const { return drawer_ && drawer_ == parentWidget(); }
  // Draws the text into a painter on the control that draws the label, for
  // the control's area given.
  void paintInto(QPainter& painter, const QRect& controlArea);
  // The label's top left on the control that draws it.
  QPoint drawnAt() const;
  // Counts the changes to what the label shows, its place aside: a control
  // that keeps the label's drawing knows when to draw it again.
  quint64 revision() const { return revision_; }

  // The line shown at full strength, the others dimmed; -1 for none. With
  // words, the line is sung word by word: only what SetSung says is sung of
  // it shows at full strength. A change draws again only the lines' rows.
  void setHighlightLine(int line, const std::vector<WordSpan>& words = {});
  int highlightLine() const { return lines_.highlight(); }
  // Where a line of the caption starts in it; its length past the last line.
  int lineOffset(int line) const;
  // How far the highlighted line's words are sung: those before word in
  // full, and fraction of word; -1 for none yet. Only the columns that
  // change are drawn again.
  void setSung(int word, qreal fraction);
  // What of the highlighted line shows at full strength as it is sung, in
  // the label's pixels; empty for a line without words.
  QRegion sungPart();
  // A line's top and the distance between rows, in the label's pixels.
  qreal lineTop(int index);
  qreal linePitch();

  // Lines wider than the label wrap into more rows at word boundaries; each
  // stays one line for its top and its highlight.
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);
  // Rows as drawn at the label's present width and font, and those of a line.
  int rowCount();
  int lineRows(int index);
  // Rows the wrapping adds, beyond one per line.
  int addedRows();
  // What a row shows and where its text lies, in the label's pixels.
  QString rowText(int row);
  QRectF rowTextRect(int row);

  // Lines drawn into images since the text or its look last changed.
  int renderedLines() const { return lines_.rendered(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateOpaque();
  QPoint referenceOffset() const;
  void applyPosition();
  // Asks the control that draws the label to draw again where its text was
  // and is; before is where the label lay, when known.
  void followDrawer(const QRect& before);
  // Where the label's parent lies on the control that draws it.
  QPoint drawerOffset() const;
  // The rows' ink over the control's area, the label's top left at at (both
  // in the control's coordinates).
  QRegion inkOver(const QPoint& at, const QRect& area);
  // The parts of the drawer's area that a small move of the label from was
  // to now changes (the drawer's coordinates), into parts_; false for a
  // move too large to be told so.
  bool shiftParts(const QRect& was, const QRect& now, const QRect& area);
  // inkOver for the label's top left at was, knowing nowInk, its ink at now.
  QRegion wasInk(const QPoint& was, const QPoint& now, const QRegion& nowInk, const QRect& area);
  bool opaqueFill() const { return !transparent_ && color_.isValid(); }
  // Draws the label again, itself or through its parent.
  void refresh();
  // Draws part of the label again (the label's pixels), where only what it
  // shows there changed.
  void refreshPart(const QRegion& part);
  LineStyle lineStyle() const;
  // What of the label lies over the control that draws it (its parent when
  // it draws itself), in the label's coordinates.
  QRect shownPart() const;
  // Lines far from what shows give their images back.
  void keepNearShown();
  qreal blockTop() const;

  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
  bool rightToLeft_ = false;
  bool directionPerLine_ = false;
  bool wordWrap_ = false;
  QColor fontColor_ = Qt::black;
  QColor color_;
  bool transparent_ = true;
  bool halo_ = false;
  LineImages lines_;
  QPointer<QWidget> reference_;
  QPoint position_;
  // The control that draws the label, when the label does not.
  QPointer<QWidget> drawer_;
  // The drawer shows nothing but a plain background under the label, so the
  // pixels of a move can be shifted instead of drawn again.
  bool plainDrawer_ = false;
  bool inkBlank_ = true;
  // What the last small move changed; kept for its room.
  std::vector<QRect> parts_;
  quint64 revision_ = 0;
};

}  // namespace varlo::player::ui
