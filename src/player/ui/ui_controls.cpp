#include "ui_controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>
#include <array>

namespace varlo::player::ui {

TrackSlider::TrackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setMinimum(0);
  setMaximum(10);
  SetSteps(1, 1, 1);
  connect(this, &QSlider::valueChanged, this, [this] {
    emit Changed();
    if (byUser_) emit Moved();
  });
}

namespace {

// Marks what happens inside one of the bar's input handlers as the user's.
class UserInput {
 public:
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
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  return std::find(keys.begin(), keys.end(), key->key()) != keys.end();
}

}  // namespace

bool TrackSlider::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride &&
      isOneOf(event, {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
                      Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End})) {
    event->accept();
    return true;
  }
  return QSlider::event(event);
}

QString TrackSlider::ValueText() const {
  return valueText_ ? valueText_(value(), maximum()) : QString::number(value());
}

void TrackSlider::SetValueText(std::function<QString(int, int)> text) {
  valueText_ = std::move(text);
}

void TrackSlider::MoveAsUser(int position) {
  const UserInput user(byUser_);
  setValue(position);
}

void TrackSlider::keyPressEvent(QKeyEvent* event) {
  const UserInput user(byUser_);
  QSlider::keyPressEvent(event);
}

void TrackSlider::SetSteps(int single, int page, int wheel) {
  setSingleStep(std::max(1, single));
  setPageStep(std::max(1, page));
  wheelStep_ = std::max(1, wheel);
}

QRect TrackSlider::handleRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

void TrackSlider::sliderChange(SliderChange change) {
  if (change == SliderValueChange) {
    // A hidden bar draws nothing; it is drawn whole when it shows again.
    if (isHidden() || !isVisible()) {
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

int TrackSlider::ValueAt(int x) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const int handle = handleRect().width();
  const int span = groove.width() - handle;
  if (span <= 0) return minimum();
  const int pos = std::clamp(x - handle / 2 - groove.x(), 0, span);
  return QStyle::sliderValueFromPosition(minimum(), maximum(), pos, span, opt.upsideDown);
}

void TrackSlider::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The owner places the handle itself as it sees fit.
  emit MouseDown(event->button(), p.x(), p.y());
  const UserInput user(byUser_);
  if (event->button() != Qt::LeftButton) {
    QSlider::mousePressEvent(event);
    return;
  }
  event->accept();
  if (maximum() <= minimum()) return;
  // A press beside the handle jumps there, as desktop sliders do; the drag
  // then keeps the pointer where it took hold of the handle.
  QRect handle = handleRect();
  if (!ownerPlaces_ && !handle.contains(p)) {
    setSliderPosition(ValueAt(p.x()));
    handle = handleRect();
  }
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
  setSliderPosition(ValueAt(event->position().toPoint().x() - grabOffset_));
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

void TrackSlider::wheelEvent(QWheelEvent* event) {
  const UserInput user(byUser_);
  event->accept();
  // High-resolution wheels send parts of a notch; they add up to whole steps.
  wheelRest_ += event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches == 0) return;
  const int sign = invertedControls() ? -1 : 1;
  const long long target = static_cast<long long>(value()) + sign * notches * wheelStep_;
  setValue(static_cast<int>(std::clamp<long long>(target, minimum(), maximum())));
}

ImageButton::ImageButton(QWidget* parent) : QLabel(parent) {
  setScaledContents(true);
  setCursor(Qt::PointingHandCursor);
}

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
    Press();
    return;
  }
  QLabel::keyPressEvent(event);
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked();
  QLabel::mouseReleaseEvent(event);
}

namespace {

struct NamedColour {
  const char* name;
  QRgb rgb;
};

// The colour table's names, with the colours of a default desktop.
const std::array<NamedColour, 32> kColours = {{
    {"clBlack", 0x000000},         {"clMaroon", 0x800000},        {"clGreen", 0x008000},
    {"clOlive", 0x808000},         {"clNavy", 0x000080},          {"clPurple", 0x800080},
    {"clTeal", 0x008080},          {"clGray", 0x808080},          {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},           {"clLime", 0x00FF00},          {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},          {"clFuchsia", 0xFF00FF},       {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},         {"clMoneyGreen", 0xC0DCC0},    {"clSkyBlue", 0xA6CAF0},
    {"clCream", 0xFFFBF0},         {"clMedGray", 0xA0A0A4},       {"clHighlight", 0x3399FF},
    {"clHotLight", 0x0066CC},      {"clBtnFace", 0xF0F0F0},       {"clWindow", 0xFFFFFF},
    {"clWindowText", 0x000000},    {"clHighlightText", 0xFFFFFF}, {"clBtnText", 0x000000},
    {"clInfoBk", 0xFFFFE1},        {"clMenu", 0xF0F0F0},          {"clGrayText", 0x6D6D6D},
    {"clActiveCaption", 0x99B4D1}, {"clBtnShadow", 0xA0A0A0},
}};

}  // namespace

namespace {

// "clHighlight" -> "Highlight", "clBtnFace" -> "Button Face".
QString readableColourName(const char* stored) {
  QString name = QString::fromLatin1(stored).mid(2);
  name.replace(QStringLiteral("Btn"), QStringLiteral("Button"));
  name.replace(QStringLiteral("InfoBk"), QStringLiteral("InfoBackground"));
  name.replace(QStringLiteral("Med"), QStringLiteral("Medium"));
  QString out;
  for (const QChar c : name) {
    if (c.isUpper() && !out.isEmpty()) out += u' ';
    out += c;
  }
  return out;
}

constexpr int kStoredNameRole = Qt::UserRole + 1;

}  // namespace

ColourBox::ColourBox(QWidget* parent) : QComboBox(parent) {
  for (const auto& c : kColours) {
    QPixmap swatch(12, 12);
    swatch.fill(QColor::fromRgb(c.rgb));
    addItem(QIcon(swatch), readableColourName(c.name), QColor::fromRgb(c.rgb));
    setItemData(count() - 1, QString::fromLatin1(c.name), kStoredNameRole);
  }
  addItem(tr("Custom..."), QColor(Qt::black));
  customIndex_ = count() - 1;
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { emit Clicked(); });
  const auto follow = [this] { selected_ = currentData().value<QColor>(); };
  connect(this, &QComboBox::currentIndexChanged, this, follow);
  connect(model(), &QAbstractItemModel::dataChanged, this, follow);
  follow();
}

QString ColourBox::SelectedName() const {
  return currentIndex() == customIndex_ ? QString()
                                         : currentData(kStoredNameRole).toString();
}

int ColourBox::FindStoredName(const QString& name) const {
  return findData(name, kStoredNameRole);
}

void ColourBox::SetSelected(const QColor& colour) {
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
  connect(&timer_, &QTimer::timeout, this, [this] { emit Tick(); });
}

void TickTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  apply();
}

void TickTimer::SetInterval(int ms) {
  interval_ = ms;
  apply();
}

void TickTimer::apply() {
  // An interval of 0 would make a Qt timer fire on every pass of the event
  // loop; such a timer does not fire at all.
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

void TextLines::SetLines(const QString& text) {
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
