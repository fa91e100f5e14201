// Small controls the window is built from: a track slider with the change
// and mouse-down events the window relies on, a clickable picture, a colour
// picker with the named colours, a timer whose interval 0 means "does not
// fire", and the line count of a text.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QMetaMethod>
#include <QSlider>
#include <QTimer>
#include <functional>

namespace varlo::player::ui {

// A press with the left button puts the handle under the pointer and drags it
// until the release; the wheel moves by WheelStep per notch.
class TrackSlider : public QSlider {
  Q_OBJECT
 public:
  explicit TrackSlider(QWidget* parent = nullptr);
  int position() const { return value(); }
  // Clamped to 0..Max; a real change emits Changed.
  void setPosition(int position) { setValue(position); }
  int max() const { return maximum(); }
  void setMax(int max) { setMaximum(max); }
  // Arrow keys move by single, Page Up/Down by page, a wheel notch by wheel.
  void setSteps(int single, int page, int wheel);
  int wheelStep() const { return wheelStep_; }
  // The owner places the handle itself on a left press (from MouseDown), so
  // the bar only starts the drag there.
  void setOwnerPlacesOnPress(bool on) { ownerPlaces_ = on; }
  // The value under a point of the bar, in the bar's coordinates.
  int valueAt(int x) const;
  // Whether a point of the bar lies on its handle.
  bool onHandle(const QPoint& p) const { return handleRect().contains(p); }
  // The position as a person reads it (a screen reader says it): the number,
  // unless text makes it something else ("1:23 of 3:45").
  QString valueText() const;
  void setValueText(std::function<QString(int position, int max)> text);
  // Moves the bar as the user's own input does, for an assistive tool.
  void moveAsUser(int position);

 signals:
  // Any change of the position, the program's own included.
  void changed();
  // A change the user made with the pointer, the wheel or the keys.
  void moved();
  // Button and x in the bar's own coordinates, before the bar moves.
  void mouseDown(Qt::MouseButton button, int x, int y);

 protected:
  // The keys that move a bar are its own while it has the focus.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect handleRect() const;
  // Where the handle was last drawn: the position bar gets a new value at every
  // tick, but its handle moves a pixel only every second or so.
  QRect drawnHandle_;
  bool dragging_ = false;
  // Pointer's distance from the handle's centre when the drag began.
  int grabOffset_ = 0;
  bool ownerPlaces_ = false;
  // Set while the user's own input is being handled.
  bool byUser_ = false;
  int wheelStep_ = 1;
  int wheelRest_ = 0;
  std::function<QString(int, int)> valueText_;
};

// A picture that acts when clicked; with the focus, Space or Enter presses it.
class ImageButton : public QLabel {
  Q_OBJECT
 public:
  explicit ImageButton(QWidget* parent = nullptr);
  // Presses it as a click does.
  void press() { emit clicked(); }
  // Whether a press does anything; a picture that only shows does not.
  bool pressable() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ImageButton::clicked));
  }

 signals:
  void clicked();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The colour table's names ("clBlack", "clHotLight", ...) plus one custom entry.
class ColourBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ColourBox(QWidget* parent = nullptr);
  // Kept at hand: the window's tick compares it with the text colour each time.
  QColor selected() const { return selected_; }
  void setSelected(const QColor& colour);
  // Stored name ("clHighlight") of the selected entry, or empty for the
  // custom colour; the box itself shows a name a person reads ("Highlight").
  QString selectedName() const;
  // The entry of a stored name, -1 for none.
  int findStoredName(const QString& name) const;

 signals:
  void clicked();

 private:
  int customIndex_ = -1;
  QColor selected_;
};

// Fires only while enabled with an interval above 0, never as a busy loop.
class TickTimer : public QObject {
  Q_OBJECT
 public:
  explicit TickTimer(QObject* parent = nullptr);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  int interval() const { return interval_; }
  void setInterval(int ms);
  // Whether the timer would fire now.
  bool running() const { return timer_.isActive(); }

 signals:
  void tick();

 private:
  void apply();
  QTimer timer_;
  bool enabled_ = false;
  int interval_ = 40;
};

// The line count of a text, which sizes the labels that show it.
class TextLines {
 public:
  void setLines(const QString& text);
  // Lines split at breaks; a final empty line after a trailing break not counted.
  int lineCount() const { return lineCount_; }

 private:
  int lineCount_ = 0;
};

}  // namespace varlo::player::ui
