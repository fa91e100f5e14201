/*
 * Builds the row of nine tool buttons from a table of icon names and tooltip texts kept in the
 * same order as the TransportButton enum, so that index i in the table, in buttons_ and in the
 * enum all mean the same button. Each button it shows turns a click into click(i), which emits
 * clicked with that enum value and leaves the action to whoever listens. Record is created and
 * stored but kept out of the row.
 */
#include "player/ui/transport_buttons.h"

#include <QHBoxLayout>
#include <QIcon>

namespace varlo::player::ui {

namespace {

struct ButtonLook {
  const char* icon;
  const char* hint;
};

// Qt's own pictures, by name: asking the style for them walks every folder of
// the desktop's icon theme, at every start, for names it rarely has. Record is
// not shown.
const ButtonLook kLooks[9] = {
    {"media-play", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Play")},
    {"media-pause", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Pause")},
    {"media-stop", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Stop")},
    {"media-skip-forward", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Next")},
    {"media-skip-backward", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Previous")},
    {"media-seek-forward",
     QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Step: 5 seconds on")},
    {"media-seek-backward",
     QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Back: 5 seconds back")},
    {"standardbutton-no", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Record")},
    {"up", QT_TRANSLATE_NOOP("varlo::player::ui::TransportButtons", "Eject: open files")},
};

// Fills one icon with two resource images, e.g. "media-play" at 16 and at 32 pixels, and leaves Qt
// to pick the better size when it draws the button.
QIcon buttonIcon(const char* name) {
  QIcon icon;
  for (int size : {16, 32})
    icon.addFile(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                     .arg(QLatin1String(name))
                     .arg(size),
                 QSize(size, size));
  return icon;
}

}  // namespace

TransportButtons::TransportButtons(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (int i = 0; i < 9; ++i) {
    auto* b = new QToolButton(this);
    b->setIcon(buttonIcon(kLooks[i].icon));
    b->setToolTip(tr(kLooks[i].hint));
    b->setAutoRaise(true);
    buttons_[static_cast<std::size_t>(i)] = b;
    // Record is stored before it is hidden, so button(btRecord) still returns a widget, but it is
    // never added to the row or connected.
    if (i == btRecord) {
      b->hide();
      continue;
    }
    row->addWidget(b);
    // i is captured by value and cast back to the enum, which only holds while the table order
    // matches the enum order.
    connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<TransportButton>(i)); });
  }
  row->addStretch(1);
}

}  // namespace varlo::player::ui
