// The time readout beside the position bar, and repeat and shuffle beside the
// transport buttons: which track plays next when repeat or shuffle is on.
// Gapless play and ReplayGain, in the context menu.
#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <algorithm>
#include <array>
#include <cstdint>

#include "player/ui/design_assets.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// Checkable, flat and 36 by 30; NoFocus leaves keyboard focus where it was when the button is
// clicked.
QToolButton* modeButton(QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setFixedSize(36, 30);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The action belongs to the window with a window-wide context, so its key works wherever focus is
// inside the window, without any menu showing the action.
void addKey(PlayerWindow* owner, const QString& text, Qt::Key key, std::function<void()> run) {
  auto* a = new QAction(text, owner);
  a->setShortcut(QKeySequence(key));
  a->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(a);
  QObject::connect(a, &QAction::triggered, owner, std::move(run));
}

// A decibel field inside a menu: "Pre-amp [+0.0 dB]".
QWidgetAction* decibelField(QMenu* menu, const QString& name, const QString& label, double value,
                            std::function<void(double)> set) {
  auto* holder = new QWidget(menu);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(24, 2, 8, 2);
  row->addWidget(new QLabel(label, holder), 1);
  auto* box = new QDoubleSpinBox(holder);
  box->setObjectName(name);
  // Pre-amp and fallback fields share the range of plus or minus kMaxPreampDb, in half-decibel
  // steps shown to one decimal.
  box->setRange(-kMaxPreampDb, kMaxPreampDb);
  box->setSingleStep(0.5);
  box->setDecimals(1);
  box->setSuffix(PlayerWindow::tr(" dB"));
  box->setValue(value);
  box->setAccessibleName(label);
  row->addWidget(box);
  // The menu is the context, so the connection ends with the menu; every change, each arrow step
  // included, calls set, which writes the settings.
  QObject::connect(box, &QDoubleSpinBox::valueChanged, menu, std::move(set));
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(holder);
  return action;
}

}  // namespace

void PlayerWindow::setUpPlayModes() {
  timeReadout_ = new ImageButton(bottomBar_);
  timeReadout_->setToolTip(tr("Elapsed time and length; click for the time remaining"));
  timeReadout_->setAlignment(Qt::AlignCenter);
  // The first item of the bottom bar's layout is the row holding the position bar; the readout
  // goes just after that bar.
  auto* bars = static_cast<QBoxLayout*>(bottomBar_->layout()->itemAt(0)->layout());
  bars->insertWidget(bars->indexOf(positionBar_) + 1, timeReadout_);
  connect(timeReadout_, &ImageButton::clicked, this, [this] { onTimeReadoutClicked(); });

  auto* bottom = static_cast<QBoxLayout*>(bottomBar_->layout());
  const int at = bottom->indexOf(transportButtons_);
  // The transport buttons move into a new row at their old index, followed by repeat and shuffle;
  // stretch 1 gives the buttons the spare width.
  bottom->removeWidget(transportButtons_);
  auto* transport = new QHBoxLayout();
  transport->setSpacing(2);
  transport->addWidget(transportButtons_, 1);
  repeatButton_ = modeButton(bottomBar_);
  shuffleButton_ = modeButton(bottomBar_);
  // The program's own pictures: a theme look-up walks every folder of the
  // desktop's icon theme at each start and each change of mode.
  shuffleButton_->setIcon(shufflePicture());
  shuffleButton_->setToolTip(tr("Shuffle: play every track once in a random order (S)"));
  transport->addWidget(repeatButton_);
  transport->addWidget(shuffleButton_);
  bottom->insertLayout(at, transport);
  connect(repeatButton_, &QToolButton::clicked, this, [this] { onRepeatClicked(); });
  connect(shuffleButton_, &QToolButton::clicked, this, [this] { onShuffleClicked(); });
  addKey(this, tr("Repeat off, all or one"), Qt::Key_R, [this] { onRepeatClicked(); });
  addKey(this, tr("Shuffle on or off"), Qt::Key_S, [this] { onShuffleClicked(); });

  // The settings storage must already exist here.
  playOptions_ = ReadPlayerOptions(*settingsStorage_);
  // The playback takes the kept modes before anything plays; its signal then
  // finds them stored already.
  playback_->setRepeat(playOptions_.Repeat);
  playback_->setShuffle(playOptions_.Shuffle);
  playback_->setGapless(playOptions_.Gapless);
  playback_->setReplayGain(playOptions_.ReplayGain);
  // The buttons are drawn from the stored options.
  showPlayModes();
  updateTimeReadout();
}

void PlayerWindow::updateTimeReadout() {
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
  // With nothing open, the readout is emptied.
  if (open)
    text = QString::fromStdU16String(TimeReadout(position, length, playOptions_.TimeReadout));
  // A label given its own text again still lays out and repaints.
  if (text != timeReadout_->text()) timeReadout_->setText(text);
}

void PlayerWindow::onTimeReadoutClicked() {
  // The mode is part of readoutMadeFrom_, so toggling it always makes a new text.
  playOptions_.TimeReadout = ToggledTimeReadout(playOptions_.TimeReadout);
  writePlayOptions();
  updateTimeReadout();
}

void PlayerWindow::onRepeatClicked() {
  const TRepeatMode now = playback_->repeat();
  // Cycles off, then all, then one, then off again; the button is not redrawn here but in
  // showPlayModes, through onModesChanged.
  playback_->setRepeat(now == rmOff ? rmAll : now == rmAll ? rmOne : rmOff);
}

void PlayerWindow::onShuffleClicked() { playback_->setShuffle(!playback_->shuffle()); }

void PlayerWindow::onModesChanged() {
  // Whoever changed them (a key, a button, MPRIS), they are kept and shown.
  autoContinueButton_->setIcon(autoContinuePicture(playback_->autoContinue()));
  // The auto-continue icon is refreshed on every call. When the stored modes already match the
  // playback's, as they do after setUpPlayModes, nothing is written or redrawn.
  if (playOptions_.Repeat == playback_->repeat() && playOptions_.Shuffle == playback_->shuffle())
    return;
  playOptions_.Repeat = playback_->repeat();
  playOptions_.Shuffle = playback_->shuffle();
  writePlayOptions();
  showPlayModes();
}

void PlayerWindow::setNotificationsOn(bool on) {
  // Equal values return early so the settings file is not written again.
  if (on == playOptions_.Notifications) return;
  playOptions_.Notifications = on;
  writePlayOptions();
}

void PlayerWindow::setGaplessOn(bool on) {
  if (on == playOptions_.Gapless) return;
  // The option is stored before the playback is told.
  playOptions_.Gapless = on;
  writePlayOptions();
  playback_->setGapless(on);
}

void PlayerWindow::setReplayGain(const TReplayGainSettings& settings) {
  if (settings == playOptions_.ReplayGain) return;
  playOptions_.ReplayGain = settings;
  writePlayOptions();
  playback_->setReplayGain(settings);
}

void PlayerWindow::addSoundMenuItems(QMenu& menu) {
  // The menu is built from playOptions_ each time it opens, so its checks show the stored choices.
  QAction* gapless =
      menu.addAction(tr("Gapless playback"), this, [this](bool on) { setGaplessOn(on); });
  gapless->setCheckable(true);
  gapless->setChecked(playOptions_.Gapless);

  QMenu* gain = menu.addMenu(tr("ReplayGain"));
  gain->setObjectName(QStringLiteral("replayGainMenu"));
  // The group is exclusive, so checking one mode unchecks the others.
  auto* modes = new QActionGroup(gain);
  const std::pair<TReplayGainMode, QString> kModes[] = {
      {rgOff, tr("Off")},
      {rgTrack, tr("Track gain")},
      {rgAlbum, tr("Album gain")},
      {rgAlbumInOrder, tr("Album gain when the list plays an album in order")}};
  for (const auto& [mode, text] : kModes) {
    // The mode is copied by init-capture because a structured binding cannot be captured directly
    // before C++20.
    QAction* a = gain->addAction(text, this, [this, mode = mode] {
      // Each edit copies the stored settings and changes one field, keeping the rest.
      TReplayGainSettings s = playOptions_.ReplayGain;
      s.Mode = mode;
      setReplayGain(s);
    });
    a->setCheckable(true);
    a->setChecked(playOptions_.ReplayGain.Mode == mode);
    modes->addAction(a);
  }
  gain->addSeparator();
  QAction* clip = gain->addAction(tr("Prevent clipping"), this, [this](bool on) {
    TReplayGainSettings s = playOptions_.ReplayGain;
    s.PreventClipping = on;
    setReplayGain(s);
  });
  clip->setCheckable(true);
  clip->setChecked(playOptions_.ReplayGain.PreventClipping);
  gain->addAction(decibelField(gain, QStringLiteral("replayGainPreamp"), tr("Pre-amp"),
                               playOptions_.ReplayGain.PreampDb, [this](double db) {
                                 TReplayGainSettings s = playOptions_.ReplayGain;
                                 s.PreampDb = db;
                                 setReplayGain(s);
                               }));
  gain->addAction(decibelField(gain, QStringLiteral("replayGainFallback"),
                               tr("Files without gain tags"), playOptions_.ReplayGain.FallbackDb,
                               [this](double db) {
                                 TReplayGainSettings s = playOptions_.ReplayGain;
                                 s.FallbackDb = db;
                                 setReplayGain(s);
                               }));
}

void PlayerWindow::showPlayModes() {
  // The tips are indexed by the repeat mode, so their order must follow that of off, all and one.
  // QT_TR_NOOP only marks the tips; tr translates them when they are used.
  static const char* const kTips[] = {QT_TR_NOOP("Repeat off (R)"),
                                      QT_TR_NOOP("Repeat the track list (R)"),
                                      QT_TR_NOOP("Repeat this track (R)")};
  repeatButton_->setChecked(playOptions_.Repeat != rmOff);
  // The button is checked for both all and one; only one gets the single-track picture.
  repeatButton_->setIcon(repeatPicture(playOptions_.Repeat == rmOne));
  repeatButton_->setToolTip(tr(kTips[playOptions_.Repeat]));
  shuffleButton_->setChecked(playOptions_.Shuffle);
}

// The whole option set is written on each change.
void PlayerWindow::writePlayOptions() { WritePlayerOptions(*settingsStorage_, playOptions_); }

}  // namespace varlo::player::ui
