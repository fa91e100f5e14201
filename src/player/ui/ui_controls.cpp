/*
 * Wraps Qt widgets so the window gets the signals it needs. TrackSlider is the bar: it tells every
 * value change from a user's change with a scoped flag that each input handler sets, keeps its own
 * keys, jumps and drags by the pointer, and adds up wheel deltas. ImageButton is a label that
 * clicks, ColourBox is a combo of named colours with one custom entry, TickTimer starts or stops
 * its QTimer as settings change, and TextLines counts the lines of a text.
 */
#include "ui_controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>
#include <array>

namespace varlo::player::ui {

// The range starts at 0..10 with steps of 1. Every valueChanged emits changed, and moved is
// emitted only while byUser_ is set, so setPosition from code never looks like user input.
TrackSlider::TrackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setMinimum(0);
  setMaximum(10);
  setSteps(1, 1, 1);
  connect(this, &QSlider::valueChanged, this, [this] {
    emit changed();
    if (byUser_) emit moved();
  });
}

namespace {

// Marks what happens inside one of the bar's input handlers as the user's.
class UserInput {
 public:
  // Saves the flag's old value and restores it in the destructor. A handler called from inside
  // another handler therefore leaves the flag as the outer one set it, and the flag is cleared
  // even on an early return.
  explicit UserInput(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~UserInput() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

namespace {

// Keys a control takes for itself while it has the focus, before the window's
// shortcuts of the same keys.
bool isOneOf(const QEvent* event, std::initializer_list<int> keys) {
  const auto* key = static_cast<const QKeyEvent*>(event);
  // Any modifier apart from the keypad one makes the key not match. For example, Shift+Left falls
  // through to the window's shortcuts, while a plain Left, or Left on the keypad, matches.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  return std::find(keys.begin(), keys.end(), key->key()) != keys.end();
}

}  // namespace

// Accepting ShortcutOverride for these keys makes Qt send them to keyPressEvent and not fire the
// window's action for the same key. Left then moves the focused bar by a single step instead of
// seeking.
bool TrackSlider::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride &&
      isOneOf(event, {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
                      Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End})) {
    event->accept();
    return true;
  }
  return QSlider::event(event);
}

QString TrackSlider::valueText() const {
  // With no formatter set, the plain number is returned, e.g. "7".
  return valueText_ ? valueText_(value(), maximum()) : QString::number(value());
}

void TrackSlider::setValueText(std::function<QString(int, int)> text) {
  valueText_ = std::move(text);
}

void TrackSlider::moveAsUser(int position) {
  const UserInput user(byUser_);
  setValue(position);
}

void TrackSlider::keyPressEvent(QKeyEvent* event) {
  const UserInput user(byUser_);
  QSlider::keyPressEvent(event);
}

// Each step is raised to at least 1, so a 0 or a negative step can never make the keys or the
// wheel do nothing.
void TrackSlider::setSteps(int single, int page, int wheel) {
  setSingleStep(std::max(1, single));
  setPageStep(std::max(1, page));
  wheelStep_ = std::max(1, wheel);
}

QRect TrackSlider::handleRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

// Skips the base class's update while the handle would be drawn at the same pixels it already has
// on screen. A new value every tick then repaints only when the handle really moves.
void TrackSlider::sliderChange(SliderChange change) {
  if (change == SliderValueChange) {
    // A hidden bar draws nothing; it is drawn whole when it shows again.
    if (isHidden() || !isVisible()) {
      // Clearing the remembered rectangle forces the next change after the bar shows again to go
      // through to the base class.
      drawnHandle_ = QRect();
      return;
    }
    if (!drawnHandle_.isNull() && handleRect() == drawnHandle_) return;
  }
  QSlider::sliderChange(change);
}

void TrackSlider::paintEvent(QPaintEvent* event) {
  drawnHandle_ = handleRect();
  QSlider::paintEvent(event);
}

// Maps an x inside the bar to a value across the space the handle centre can travel. Example:
// groove at x=0 and 110 wide, handle 10 wide, gives span 100; x=55 gives pos 50, which is value 5
// of 0..10.
int TrackSlider::valueAt(int x) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const int handle = handleRect().width();
  const int span = groove.width() - handle;
  // If the groove is no wider than the handle, there is no travel, so the minimum is returned.
  if (span <= 0) return minimum();
  const int pos = std::clamp(x - handle / 2 - groove.x(), 0, span);
  return QStyle::sliderValueFromPosition(minimum(), maximum(), pos, span, opt.upsideDown);
}

void TrackSlider::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The owner places the handle itself as it sees fit.
  emit mouseDown(event->button(), p.x(), p.y());
  const UserInput user(byUser_);
  if (event->button() != Qt::LeftButton) {
    QSlider::mousePressEvent(event);
    return;
  }
  event->accept();
  // When the range is empty, the press is taken but nothing is dragged.
  if (maximum() <= minimum()) return;
  // A press beside the handle jumps there, as desktop sliders do; the drag
  // then keeps the pointer where it took hold of the handle.
  QRect handle = handleRect();
  if (!ownerPlaces_ && !handle.contains(p)) {
    setSliderPosition(valueAt(p.x()));
    handle = handleRect();
  }
  // A press on the handle keeps the pointer's distance from the handle centre, e.g. 3 pixels right
  // of it. A press that did not land on the handle drags from the centre.
  grabOffset_ = handle.contains(p) ? p.x() - handle.center().x() : 0;
  dragging_ = true;
  setSliderDown(true);
}

void TrackSlider::mouseMoveEvent(QMouseEvent* event) {
  const UserInput user(byUser_);
  if (!dragging_) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  event->accept();
  // Subtracting grabOffset_ keeps the handle at that same distance from the pointer all through
  // the drag.
  setSliderPosition(valueAt(event->position().toPoint().x() - grabOffset_));
}

void TrackSlider::mouseReleaseEvent(QMouseEvent* event) {
  const UserInput user(byUser_);
  if (!dragging_) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  dragging_ = false;
  // Without tracking the value follows the handle only now.
  setSliderDown(false);
}

// Adds deltas at 120 per notch. Example: three deltas of 40 give one notch on the third and leave
// a rest of 0. A delta of -200 gives -1 notch, since the division truncates toward zero, and
// leaves a rest of -80.
void TrackSlider::wheelEvent(QWheelEvent* event) {
  const UserInput user(byUser_);
  event->accept();
  // High-resolution wheels send parts of a notch; they add up to whole steps.
  wheelRest_ += event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches == 0) return;
  const int sign = invertedControls() ? -1 : 1;
  // Summed in long long so that a large step times many notches cannot overflow before the clamp
  // to the range.
  const long long target = static_cast<long long>(value()) + sign * notches * wheelStep_;
  setValue(static_cast<int>(std::clamp<long long>(target, minimum(), maximum())));
}

ImageButton::ImageButton(QWidget* parent) : QLabel(parent) {
  setScaledContents(true);
  setCursor(Qt::PointingHandCursor);
}

// Claims the press keys while focused, so Space presses the picture and does not fire the window's
// play or pause.
bool ImageButton::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride &&
      isOneOf(event, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select})) {
    event->accept();
    return true;
  }
  return QLabel::event(event);
}

void ImageButton::keyPressEvent(QKeyEvent* event) {
  if (isOneOf(event, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select})) {
    event->accept();
    press();
    return;
  }
  QLabel::keyPressEvent(event);
}

// clicked is emitted only when the left button is released inside the label, so dragging off the
// picture cancels the click.
void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QLabel::mouseReleaseEvent(event);
}

namespace {

struct NamedColour {
  const char* name;
  const char* readable;  // the name a person reads, before translation
  QRgb rgb;
};

// The colour table's names, with the colours of a default desktop.
const std::array<NamedColour, 32> kColours = {{
    {"clBlack", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Black"), 0x000000},
    {"clMaroon", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Maroon"), 0x800000},
    {"clGreen", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Green"), 0x008000},
    {"clOlive", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Olive"), 0x808000},
    {"clNavy", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Navy"), 0x000080},
    {"clPurple", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Purple"), 0x800080},
    {"clTeal", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Teal"), 0x008080},
    {"clGray", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Gray"), 0x808080},
    {"clSilver", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Silver"), 0xC0C0C0},
    {"clRed", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Red"), 0xFF0000},
    {"clLime", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Lime"), 0x00FF00},
    {"clYellow", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Yellow"), 0xFFFF00},
    {"clBlue", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Blue"), 0x0000FF},
    {"clFuchsia", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Fuchsia"), 0xFF00FF},
    {"clAqua", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Aqua"), 0x00FFFF},
    {"clWhite", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "White"), 0xFFFFFF},
    {"clMoneyGreen", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Money Green"), 0xC0DCC0},
    {"clSkyBlue", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Sky Blue"), 0xA6CAF0},
    {"clCream", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Cream"), 0xFFFBF0},
    {"clMedGray", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Medium Gray"), 0xA0A0A4},
    {"clHighlight", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Highlight"), 0x3399FF},
    {"clHotLight", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Hot Light"), 0x0066CC},
    {"clBtnFace", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Button Face"), 0xF0F0F0},
    {"clWindow", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Window"), 0xFFFFFF},
    {"clWindowText", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Window Text"), 0x000000},
    {"clHighlightText", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Highlight Text"),
     0xFFFFFF},
    {"clBtnText", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Button Text"), 0x000000},
    {"clInfoBk", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Info Background"), 0xFFFFE1},
    {"clMenu", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Menu"), 0xF0F0F0},
    {"clGrayText", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Gray Text"), 0x6D6D6D},
    {"clActiveCaption", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Active Caption"),
     0x99B4D1},
    {"clBtnShadow", QT_TRANSLATE_NOOP("varlo::player::ui::ColourBox", "Button Shadow"), 0xA0A0A0},
}};

// The item data role holding the stored "cl..." name, separate from the default user role that
// holds the QColor.
constexpr int kStoredNameRole = Qt::UserRole + 1;

}  // namespace

// Adds 32 table entries and then the custom entry at index 32. follow copies the current item's
// colour into selected_ on an index change and also on dataChanged. That catches setItemData on
// the custom entry while it is already current, when no index change is signalled.
ColourBox::ColourBox(QWidget* parent) : QComboBox(parent) {
  for (const auto& c : kColours) {
    QPixmap swatch(12, 12);
    swatch.fill(QColor::fromRgb(c.rgb));
    addItem(QIcon(swatch), tr(c.readable), QColor::fromRgb(c.rgb));
    setItemData(count() - 1, QString::fromLatin1(c.name), kStoredNameRole);
  }
  addItem(tr("Custom..."), QColor(Qt::black));
  customIndex_ = count() - 1;
  // activated comes only from a user's pick in the list, so setSelected from code does not emit
  // clicked.
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { emit clicked(); });
  const auto follow = [this] { selected_ = currentData().value<QColor>(); };
  connect(this, &QComboBox::currentIndexChanged, this, follow);
  connect(model(), &QAbstractItemModel::dataChanged, this, follow);
  follow();
}

QString ColourBox::selectedName() const {
  return currentIndex() == customIndex_ ? QString()
                                         : currentData(kStoredNameRole).toString();
}

int ColourBox::findStoredName(const QString& name) const {
  return findData(name, kStoredNameRole);
}

// The first table entry with an equal colour wins. For example, 0xFFFFFF selects White (index 15)
// and not Window, and black selects Black. A colour with no equal entry becomes the custom entry,
// with its data and swatch set.
void ColourBox::setSelected(const QColor& colour) {
  for (int i = 0; i < customIndex_; ++i) {
    if (itemData(i).value<QColor>() == colour) {
      setCurrentIndex(i);
      return;
    }
  }
  setItemData(customIndex_, colour);
  QPixmap swatch(12, 12);
  swatch.fill(colour);
  setItemIcon(customIndex_, QIcon(swatch));
  setCurrentIndex(customIndex_);
}

TickTimer::TickTimer(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, [this] { emit tick(); });
}

void TickTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  apply();
}

void TickTimer::setInterval(int ms) {
  interval_ = ms;
  apply();
}

// Called after each setter, so the timer always reflects both settings; changing the interval of a
// running timer restarts it.
void TickTimer::apply() {
  // An interval of 0 would make a Qt timer fire on every pass of the event
  // loop; such a timer does not fire at all.
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

// Example traces: "a\r\nb\n" gives 2, because CR LF counts as one break and the trailing break
// adds no line. "a\n\nb" gives 3. A lone "\n" gives 1, and an empty text gives 0.
void TextLines::setLines(const QString& text) {
  lineCount_ = 0;
  if (text.isEmpty()) return;
  lineCount_ = 1;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      if (i + 1 < text.size()) ++lineCount_;
    }
  }
}

}  // namespace varlo::player::ui
