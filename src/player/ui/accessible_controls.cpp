#include "player/ui/accessible_controls.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "player/ui/player_window.h"
#include "player/ui/scroll_label.h"
#include "player/ui/ui_controls.h"

namespace varlo::player::ui {

namespace {

// A text that tools may read but not change or select: what the Text
// interface asks beyond the text itself, answered once for all.
class ReadOnlyText : public QAccessibleTextInterface {
 public:
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString all = content();
    if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(content().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = -1;
    return {};
  }

 protected:
  virtual QString content() const = 0;
};

// A bar: its value as a number for tools that count, and as the text a person
// reads for those that speak it.
class AccessibleTrackSlider : public QAccessibleWidget,
                              public QAccessibleValueInterface,
                              public ReadOnlyText {
 public:
  explicit AccessibleTrackSlider(TrackSlider* slider)
      : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return slider()->valueText();
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
      return widget()->toolTip();
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return slider()->position(); }
  // A tool that sets the value moves the bar as the user does.
  void setCurrentValue(const QVariant& value) override { slider()->moveAsUser(value.toInt()); }
  QVariant maximumValue() const override { return slider()->maximum(); }
  QVariant minimumValue() const override { return slider()->minimum(); }
  QVariant minimumStepSize() const override { return slider()->singleStep(); }

 protected:
  QString content() const override { return slider()->valueText(); }

 private:
  TrackSlider* slider() const { return static_cast<TrackSlider*>(widget()); }
};

// A picture (or the time readout) that acts when clicked: a button; one that
// only shows is a picture. Its name is the text it shows, when it shows one,
// else the name it was given.
class AccessibleImageButton : public QAccessibleWidget {
 public:
  explicit AccessibleImageButton(ImageButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessible::Role role() const override {
    return button()->pressable() ? QAccessible::Button : QAccessible::Graphic;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !button()->text().isEmpty()) return button()->text();
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
      return widget()->toolTip();
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    if (!button()->pressable()) return QAccessibleWidget::actionNames();
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction() && button()->pressable())
      button()->press();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  ImageButton* button() const { return static_cast<ImageButton*>(widget()); }
};

// The credits: one read-only text. Only a change of the line being sung moves
// its caret, so a tool hears of that and of nothing the scrolling does.
class AccessibleScrollLabel : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit AccessibleScrollLabel(ScrollLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  int cursorPosition() const override {
    const int line = label()->highlightLine();
    return line < 0 ? 0 : label()->lineOffset(line);
  }

 protected:
  QString content() const override { return label()->caption(); }

 private:
  ScrollLabel* label() const { return static_cast<ScrollLabel*>(widget()); }
};

QAccessibleInterface* controlFactory(const QString&, QObject* object) {
  // The player's window is a window (a frame to AT-SPI), not a plain panel.
  if (auto* window = qobject_cast<PlayerWindow*>(object))
    return new QAccessibleWidget(window, QAccessible::Window);
  if (auto* slider = qobject_cast<TrackSlider*>(object)) return new AccessibleTrackSlider(slider);
  if (auto* button = qobject_cast<ImageButton*>(object)) return new AccessibleImageButton(button);
  if (auto* label = qobject_cast<ScrollLabel*>(object)) return new AccessibleScrollLabel(label);
  return nullptr;
}

}  // namespace

void installAccessibleControls() { QAccessible::installFactory(controlFactory); }

}  // namespace varlo::player::ui
