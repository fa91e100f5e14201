// The rule that shows the top and bottom bars only while the pointer is over
// the window, and the tool-set switch it uses. Where the pointer is comes from
// the window's enter and leave events alone: a Wayland client is never told
// where the pointer is outside its windows, and asking an X server would wait
// for its answer.
#include <QApplication>
#include <QEnterEvent>
#include <QLayout>
#include <QTimer>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

void PlayerWindow::enterEvent(QEnterEvent* event) {
  // As a popup closes the toolkit guesses from the pointer's last place over
  // the program's windows, which under Wayland may be long gone: only the
  // display server's word counts then.
  if (popupClosing_ && !event->spontaneous()) return;
  pointerInside_ = true;
  updatePanelsVisibility();
}

void PlayerWindow::pointerMoved(Qt::MouseButtons buttons) {
  // Without a button held nothing holds the pointer, so a move the window
  // gets is over it, even where an enter went astray.
  if (buttons == Qt::NoButton) pointerInside_ = true;
  updatePanelsVisibility();
}

namespace {

// The popup the pointer went onto: the one open, or the one opening, which
// takes the pointer before the toolkit counts it as open.
QWidget* shownPopup() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowType() == Qt::Popup && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

void PlayerWindow::leaveEvent(QEvent*) {
  // Onto one of the window's own popups (the track list's drop-down, a menu)
  // the pointer has not left the window; where it is when the popup closes,
  // an enter tells, or the lack of one.
  if (QWidget* popup = shownPopup()) {
    popup->removeEventFilter(&popupWatch_);
    popup->installEventFilter(&popupWatch_);
    return;
  }
  pointerInside_ = false;
  keyboardInside_ = false;
  updatePanelsVisibility();
  onSurfaceMouseLeave();
}

bool PlayerWindow::PopupWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide) {
    watched->removeEventFilter(this);
    PlayerWindow* window = window_;
    window->pointerInside_ = false;
    window->popupClosing_ = true;
    // The display server tells the window at once when the pointer is over it
    // as the popup goes; without that word, it is outside.
    QTimer::singleShot(0, window, [window] {
      window->popupClosing_ = false;
      if (window->pointerInside_) return;
      window->updatePanelsVisibility();
      window->onSurfaceMouseLeave();
    });
  }
  return false;
}

void PlayerWindow::updatePanelsVisibility() {
  // The keyboard reaches the bars' controls only while they show.
  const bool inside = pointerInside_ || keyboardInside_;
  // The widgets' own visibility flags, which hold while the window is hidden.
  if (inside == !topBar_->isHidden()) return;
  topBar_->setVisible(inside);
  bottomBar_->setVisible(inside);
  if (!inside) {
    catalogueGrid_->setVisible(true);
    onToolsClicked();
  }
  detailsPanel_->setVisible(true);
}

void PlayerWindow::onToolsClicked() {
  const bool show = catalogueGrid_->isHidden();
  if (show) {
    for (QWidget* w :
         {static_cast<QWidget*>(catalogueGrid_), static_cast<QWidget*>(textColourBox_),
          static_cast<QWidget*>(largeLettersIcon_), static_cast<QWidget*>(letterSizeBar_),
          static_cast<QWidget*>(smallLettersIcon_)})
      w->setVisible(true);
    // The grid takes its place now, and the scroll area ends at it.
    layout()->activate();
  } else {
    for (QWidget* w :
         {static_cast<QWidget*>(smallLettersIcon_), static_cast<QWidget*>(letterSizeBar_),
          static_cast<QWidget*>(largeLettersIcon_), static_cast<QWidget*>(textColourBox_),
          static_cast<QWidget*>(catalogueGrid_)})
      w->setVisible(false);
  }
}

}  // namespace varlo::player::ui
