// The window's keyboard, its context menu and the Open dialog: the things a
// desktop player offers besides its own controls.
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <algorithm>
#include <cstdint>

#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// How far the arrow keys move.
constexpr int kSeekStepMs = 5000;
constexpr int kVolumeStep = 50;

QAction* action(QWidget* owner, const QString& text, std::initializer_list<QKeySequence> keys) {
  auto* a = new QAction(text, owner);
  a->setShortcuts(QList<QKeySequence>(keys));
  a->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(a);
  return a;
}

}  // namespace

void TfrmMP3Player::SetUpKeys() {
  OpenAction = action(this, tr("Open files..."), {QKeySequence::Open});
  connect(OpenAction, &QAction::triggered, this, [this] { OpenFilesDialog(); });
  PlayPauseAction = action(this, tr("Play or pause"), {Qt::Key_Space});
  connect(PlayPauseAction, &QAction::triggered, this, [this] { PlayPause(); });
  NextAction = action(this, tr("Next track"), {Qt::Key_N});
  connect(NextAction, &QAction::triggered, this, [this] { MediaPlayer1->Click(btNext); });
  PreviousAction = action(this, tr("Previous track"), {Qt::Key_P});
  connect(PreviousAction, &QAction::triggered, this, [this] { PreviousTrack(); });
  ToolsAction = action(this, tr("Show or hide the tools"), {Qt::Key_F11});
  connect(ToolsAction, &QAction::triggered, this, [this] { Image6Click(); });
  // Escape only puts the tools away.
  auto* hide = action(this, QString(), {Qt::Key_Escape});
  connect(hide, &QAction::triggered, this, [this] {
    if (!cxGrid1->isHidden()) Image6Click();
  });
  auto* back = action(this, QString(), {Qt::Key_Left});
  connect(back, &QAction::triggered, this, [this] { SeekBy(-kSeekStepMs); });
  auto* on = action(this, QString(), {Qt::Key_Right});
  connect(on, &QAction::triggered, this, [this] { SeekBy(kSeekStepMs); });
  auto* louder = action(this, QString(), {Qt::Key_Up});
  connect(louder, &QAction::triggered, this,
          [this] { TrackBar4->SetPosition(TrackBar4->Position() + kVolumeStep); });
  auto* softer = action(this, QString(), {Qt::Key_Down});
  connect(softer, &QAction::triggered, this,
          [this] { TrackBar4->SetPosition(TrackBar4->Position() - kVolumeStep); });

  // The hints name the keys.
  Image3->setToolTip(tr("Play the file named above; with no file named, choose files (Ctrl+O)"));
  Image6->setToolTip(tr("Show or hide the tools (F11; Esc hides them)"));
  TrackBar2->setToolTip(TrackBar2->toolTip() + tr("\nLeft, Right: 5 seconds back or on"));
  TrackBar4->setToolTip(TrackBar4->toolTip() + tr("\nUp, Down: louder or softer"));
  MediaPlayer1->Button(btPlay)->setToolTip(tr("Play (Space)"));
  MediaPlayer1->Button(btPause)->setToolTip(tr("Pause (Space)"));
  MediaPlayer1->Button(btNext)->setToolTip(tr("Next track (N; P for the previous one)"));

  // The track list's edit takes the keyboard only when clicked, so that the
  // keys above work from the start.
  Edit1->setFocusPolicy(Qt::ClickFocus);
  setFocusPolicy(Qt::StrongFocus);
}

void TfrmMP3Player::PlayPause() {
  if (!MediaPlayer1->IsOpen()) return;
  // Pause from playing; anything else plays, which also restarts the tick.
  MediaPlayer1->Click(MediaPlayer1->Device().Mode() == platform::mpPlaying ? btPause : btPlay);
}

void TfrmMP3Player::SeekBy(int ms) {
  if (!MediaPlayer1->IsOpen() || !IsFileLoaded) return;
  const std::int64_t target =
      std::clamp<std::int64_t>(MediaPlayer1->Position() + ms, 0, MediaPlayer1->Length());
  // A key is the user's move, never the tick's.
  IsInTimer = false;
  {
    const QSignalBlocker block(TrackBar2);
    TrackBar2->SetPosition(static_cast<int>(std::min<std::int64_t>(target, TrackBar2->Max())));
  }
  MediaPlayer1->Seek(target);
  MediaPlayer1->Play();
  IsPlaying = true;
  Timer1->SetEnabled(true);
}

void TfrmMP3Player::PreviousTrack() {
  // The entry before the one "next" counts from; at the first, its start.
  if (FileIndex >= 1) {
    FileIndex -= 2;
    DoNext();
  } else if (MediaPlayer1->IsOpen() && IsFileLoaded) {
    SeekBy(-static_cast<int>(std::min<std::int64_t>(MediaPlayer1->Position(), INT32_MAX)));
  }
}

void TfrmMP3Player::OpenFilesDialog() {
  QStringList files;
  if (ChooseFiles) {
    files = ChooseFiles();
  } else {
    const QFileInfo current(Edit1->currentText());
    const QString folder =
        current.isFile() ? current.absolutePath()
                         : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    files = QFileDialog::getOpenFileNames(this, tr("Open"), folder,
                                          tr("MP3 files (*.mp3 *.MP3 *.Mp3 *.mP3)"));
  }
  // Chosen files are handled as files dropped on the window.
  if (!files.isEmpty()) WMDropFiles(files);
}

void TfrmMP3Player::ShowContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.addAction(OpenAction);
  menu.addSeparator();
  menu.addAction(PlayPauseAction);
  menu.addAction(NextAction);
  menu.addAction(PreviousAction);
  menu.addSeparator();
  menu.addAction(ToolsAction);
  menu.addAction(tr("About VarloPlayer"), this, [this] { Image5Click(); });
  menu.exec(globalPos);
}

void TfrmMP3Player::contextMenuEvent(QContextMenuEvent* event) {
  // The right button drags the scroll speed, so the mouse opens the menu only
  // on a right click that did not move (see mouseReleaseEvent); the menu key
  // opens it at once.
  if (event->reason() == QContextMenuEvent::Mouse) return;
  ShowContextMenu(event->globalPos());
}

}  // namespace varlo::player::ui
