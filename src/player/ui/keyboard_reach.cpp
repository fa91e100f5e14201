// The window without a mouse: Tab goes through every control in reading
// order (and shows the bars while it does), a ring shows where the focus is
// whatever the style draws, a focused control keeps the keys it acts on, and
// F1 lists the keys the window answers to.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// A frame in the highlight colour around the control that took the focus
// from the keyboard. A click shows by itself where the focus went.
class FocusRing : public QWidget {
 public:
  explicit FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    window->installEventFilter(this);
  }
  void Watch(QWidget* control) { control->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent()) {
      if (target_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        follow();
      return false;
    }
    auto* control = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::FocusIn:
        target_ = control;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
          hide();
        } else {
          follow();
          show();
          raise();
        }
        break;
      case QEvent::FocusOut:
        // A drop-down that opens takes the focus for a while; the ring stays.
        if (control == target_ &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
          target_ = nullptr;
          hide();
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (control == target_) follow();
        break;
      case QEvent::Hide:
        if (control == target_) hide();
        break;
      default:
        break;
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

 private:
  // Inside the control's own bounds, where no neighbour or bar edge cuts it.
  void follow() {
    if (!target_) return;
    auto* window = static_cast<QWidget*>(parent());
    setGeometry(QRect(target_->mapTo(window, QPoint(0, 0)), target_->size()));
  }
  QPointer<QWidget> target_;
};

// A focused button takes Space, a focused drop-down list Space and its
// arrows, before the window's shortcuts of the same keys. The track list's
// edit leaves the arrows to the window: they would play one entry after another.
class FocusedKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    const int k = key->key();
    bool own = false;
    if (qobject_cast<QAbstractButton*>(watched)) {
      own = k == Qt::Key_Space;
    } else if (auto* list = qobject_cast<QComboBox*>(watched); list && !list->isEditable()) {
      own = k == Qt::Key_Space || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp ||
            k == Qt::Key_PageDown;
    }
    if (own) event->accept();
    return own;
  }
};

}  // namespace

void PlayerWindow::setUpKeyboardReach() {
  // Reading order: the track list and the tool row, the grid at the right,
  // then the bottom bar's two rows.
  const std::vector<QWidget*> order = {
      trackListBox_,
      openButton_,
      speedBar_,
      letterSizeBar_,
      textColourBox_,
      toolsButton_,
      aboutButton_,
      catalogueGrid_,
      autoContinueButton_,
      positionBar_,
      timeReadout_,
      volumeBar_,
      transportButtons_->button(btPlay),
      transportButtons_->button(btPause),
      transportButtons_->button(btStop),
      transportButtons_->button(btNext),
      transportButtons_->button(btPrev),
      transportButtons_->button(btStep),
      transportButtons_->button(btBack),
      transportButtons_->button(btEject),
      repeatButton_,
      shuffleButton_,
  };
  // Only the keyboard brings the focus to a button or a bar: after a click
  // the window's own keys (Space, the arrows) still do what they always do.
  for (QWidget* w : order) w->setFocusPolicy(Qt::TabFocus);
  trackListBox_->setFocusPolicy(Qt::StrongFocus);
  catalogueGrid_->setFocusPolicy(Qt::StrongFocus);
  textColourBox_->setFocusPolicy(Qt::StrongFocus);
  // Tab leaves the grid instead of walking its cells.
  catalogueGrid_->setTabKeyNavigation(false);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

  auto* ring = new FocusRing(this);
  ring->setAccessibleName(tr("Keyboard focus"));
  auto* keys = new FocusedKeys(this);
  for (QWidget* w : order) {
    ring->Watch(w);
    w->installEventFilter(keys);
  }
  // The window has the focus at the start, so that its keys work at once
  // (the track list's edit would take letters).
  setFocus(Qt::OtherFocusReason);

  auto* help = new QAction(tr("Keys"), this);
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
  addAction(help);
  connect(help, &QAction::triggered, this, [this] { showKeys(); });
}

bool PlayerWindow::focusNextPrevChild(bool next) {
  if (!keyboardInside_) {
    keyboardInside_ = true;
    updatePanelsVisibility();
  }
  return QWidget::focusNextPrevChild(next);
}

void PlayerWindow::showKeys() {
  if (keysBox_) {
    keysBox_->raise();
    keysBox_->activateWindow();
    return;
  }
  auto* box = new QDialog(this);
  keysBox_ = box;
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(tr("Keys"));
  auto* layout = new QVBoxLayout(box);
  auto* table = new QTreeWidget(box);
  table->setObjectName(QStringLiteral("keysTable"));
  table->setAccessibleName(tr("Keys"));
  table->setRootIsDecorated(false);
  table->setHeaderLabels({tr("Key"), tr("What it does")});
  table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  const auto row = [table](const QString& key, const QString& what) {
    new QTreeWidgetItem(table, {key, what});
  };
  // The window's own keys, as its actions hold them.
  for (QAction* a : actions()) {
    if (a->shortcuts().isEmpty() || a->text().isEmpty()) continue;
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::NativeText);
    row(keys.join(tr(", ")), QString(a->text()).remove(QStringLiteral("...")).remove(u'\u2026'));
  }
  // Keys that belong to a control or a dialog of the window.
  row(tr("Tab, Shift+Tab"), tr("The next or the previous control"));
  row(tr("Space, Enter"), tr("Presses the button that has the focus"));
  row(tr("Arrows, Page Up, Page Down"), tr("Move the bar that has the focus"));
  row(tr("Menu"), tr("The window's menu"));
  row(tr("Delete"), tr("In the track list's drop-down: removes the entry"));
  row(tr("Enter, Esc"), tr("In Jump to track: plays the chosen entry, or closes"));
  row(tr("Delete, Q"), tr("In Jump to track: removes the chosen entries, or plays them next"));
  row(tr("Alt+Up, Alt+Down"), tr("In Jump to track: moves the chosen entry"));
  row(tr("Space, Shift+Space"), tr("In Time the lyrics: times the line, or the word"));
  row(tr("Backspace"), tr("In Time the lyrics: takes the last time back"));
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, box);
  connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
  layout->addWidget(buttons);
  box->resize(520, 460);
  // Like the message boxes: it never blocks the window's loop.
  box->open();
}

}  // namespace varlo::player::ui
