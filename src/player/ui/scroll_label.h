// The window's own label class: draws its text itself, centred or left-aligned,
// with right-to-left reading when asked, in its font colour on its background.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace varlo::player::ui {

class TLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TLabel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment alignment);
  // Right-to-left reading order; the alignment stays as set.
  bool RightToLeftReading() const { return rightToLeft_; }
  void SetRightToLeftReading(bool on);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& colour);
  QColor Color() const { return color_; }
  void SetColor(const QColor& colour);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  int FontSize() const;
  void SetFontSize(int points);
  // Height of a sample text in the drawing font ("Tg", "gT").
  int TextHeight(const QString& sample) const;

  void SetTop(int top) { move(x(), top); }
  // The text's own size, so a layout that sizes the label to its text can.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  int Top() const { return y(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
  bool rightToLeft_ = false;
  QColor fontColor_ = Qt::black;
  QColor color_;
  bool transparent_ = true;
};

}  // namespace varlo::player::ui
