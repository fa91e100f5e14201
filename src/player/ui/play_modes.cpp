// The time readout beside the position bar, and repeat and shuffle beside the
// transport buttons: which track plays next when repeat or shuffle is on.
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeySequence>
#include <algorithm>
#include <array>
#include <cstdint>

#include "player/ui/design_assets.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

QToolButton* modeButton(QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setFixedSize(36, 30);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

void addKey(PlayerWindow* owner, const QString& text, Qt::Key key, std::function<void()> run) {
  auto* a = new QAction(text, owner);
  a->setShortcut(QKeySequence(key));
  a->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(a);
  QObject::connect(a, &QAction::triggered, owner, std::move(run));
}

}  // namespace

void PlayerWindow::setUpPlayModes() {
  timeReadout_ = new ImageButton(bottomBar_);
  timeReadout_->setToolTip(tr("Elapsed time and length; click for the time remaining"));
  timeReadout_->setAlignment(Qt::AlignCenter);
  auto* bars = static_cast<QBoxLayout*>(bottomBar_->layout()->itemAt(0)->layout());
  bars->insertWidget(bars->indexOf(positionBar_) + 1, timeReadout_);
  connect(timeReadout_, &ImageButton::Clicked, this, [this] { onTimeReadoutClicked(); });

  auto* bottom = static_cast<QBoxLayout*>(bottomBar_->layout());
  const int at = bottom->indexOf(transportButtons_);
  bottom->removeWidget(transportButtons_);
  auto* transport = new QHBoxLayout();
  transport->setSpacing(2);
  transport->addWidget(transportButtons_, 1);
  repeatButton_ = modeButton(bottomBar_);
  shuffleButton_ = modeButton(bottomBar_);
  // The program's own pictures: a theme look-up walks every folder of the
  // desktop's icon theme at each start and each change of mode.
  shuffleButton_->setIcon(ShufflePicture());
  shuffleButton_->setToolTip(tr("Shuffle: play every track once in a random order (S)"));
  transport->addWidget(repeatButton_);
  transport->addWidget(shuffleButton_);
  bottom->insertLayout(at, transport);
  connect(repeatButton_, &QToolButton::clicked, this, [this] { onRepeatClicked(); });
  connect(shuffleButton_, &QToolButton::clicked, this, [this] { onShuffleClicked(); });
  addKey(this, tr("Repeat off, all or one"), Qt::Key_R, [this] { onRepeatClicked(); });
  addKey(this, tr("Shuffle on or off"), Qt::Key_S, [this] { onShuffleClicked(); });

  playOptions_ = ReadPlayerOptions(*settingsStorage_);
  // The playback takes the kept modes before anything plays; its signal then
  // finds them stored already.
  playback_->setRepeat(playOptions_.Repeat);
  playback_->setShuffle(playOptions_.Shuffle);
  showPlayModes();
  UpdateTimeReadout();
}

void PlayerWindow::UpdateTimeReadout() {
  const bool open = playback_->isOpen();
  const std::int64_t position = open ? playback_->position() : 0;
  const std::int64_t length = open ? playback_->length() : 0;
  // The readout shows whole seconds: most updates would make the same text again.
  const std::array<std::int64_t, 4> from = {open, std::max<std::int64_t>(position, 0) / 1000,
                                            length > 0 ? length / 1000 : -1,
                                            playOptions_.TimeReadout};
  if (from == readoutMadeFrom_) return;
  readoutMadeFrom_ = from;
  QString text;
  if (open)
    text = QString::fromStdU16String(TimeReadout(position, length, playOptions_.TimeReadout));
  // A label given its own text again still lays out and repaints.
  if (text != timeReadout_->text()) timeReadout_->setText(text);
}

void PlayerWindow::onTimeReadoutClicked() {
  playOptions_.TimeReadout = ToggledTimeReadout(playOptions_.TimeReadout);
  writePlayOptions();
  UpdateTimeReadout();
}

void PlayerWindow::onRepeatClicked() {
  const TRepeatMode now = playback_->repeat();
  playback_->setRepeat(now == rmOff ? rmAll : now == rmAll ? rmOne : rmOff);
}

void PlayerWindow::onShuffleClicked() { playback_->setShuffle(!playback_->shuffle()); }

void PlayerWindow::onModesChanged() {
  // Whoever changed them (a key, a button, MPRIS), they are kept and shown.
  autoContinueButton_->setIcon(AutoContinuePicture(playback_->autoContinue()));
  if (playOptions_.Repeat == playback_->repeat() && playOptions_.Shuffle == playback_->shuffle())
    return;
  playOptions_.Repeat = playback_->repeat();
  playOptions_.Shuffle = playback_->shuffle();
  writePlayOptions();
  showPlayModes();
}

void PlayerWindow::SetNotificationsOn(bool on) {
  if (on == playOptions_.Notifications) return;
  playOptions_.Notifications = on;
  writePlayOptions();
}

void PlayerWindow::showPlayModes() {
  static const char* const kTips[] = {"Repeat off (R)", "Repeat the track list (R)",
                                      "Repeat this track (R)"};
  repeatButton_->setChecked(playOptions_.Repeat != rmOff);
  repeatButton_->setIcon(RepeatPicture(playOptions_.Repeat == rmOne));
  repeatButton_->setToolTip(tr(kTips[playOptions_.Repeat]));
  shuffleButton_->setChecked(playOptions_.Shuffle);
}

void PlayerWindow::writePlayOptions() { WritePlayerOptions(*settingsStorage_, playOptions_); }

}  // namespace varlo::player::ui
