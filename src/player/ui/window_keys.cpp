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

#include "player/ui/file_names.h"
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

void PlayerWindow::SetUpKeys() {
  openAction_ = action(this, tr("Open files..."), {QKeySequence::Open});
  connect(openAction_, &QAction::triggered, this, [this] { OpenFilesDialog(); });
  playPauseAction_ = action(this, tr("Play or pause"), {Qt::Key_Space});
  connect(playPauseAction_, &QAction::triggered, this, [this] { PlayPause(); });
  nextAction_ = action(this, tr("Next track"), {Qt::Key_N});
  connect(nextAction_, &QAction::triggered, this, [this] { mediaPlayer_->Click(btNext); });
  previousAction_ = action(this, tr("Previous track"), {Qt::Key_P});
  connect(previousAction_, &QAction::triggered, this, [this] { PreviousTrack(); });
  toolsAction_ = action(this, tr("Show or hide the tools"), {Qt::Key_F11});
  connect(toolsAction_, &QAction::triggered, this, [this] { onToolsClicked(); });
  // Escape only puts the tools away.
  auto* hide = action(this, QString(), {Qt::Key_Escape});
  connect(hide, &QAction::triggered, this, [this] {
    if (!catalogueGrid_->isHidden()) onToolsClicked();
  });
  auto* back = action(this, QString(), {Qt::Key_Left});
  connect(back, &QAction::triggered, this, [this] { SeekBy(-kSeekStepMs); });
  auto* on = action(this, QString(), {Qt::Key_Right});
  connect(on, &QAction::triggered, this, [this] { SeekBy(kSeekStepMs); });
  auto* louder = action(this, QString(), {Qt::Key_Up});
  connect(louder, &QAction::triggered, this,
          [this] { volumeBar_->SetPosition(volumeBar_->Position() + kVolumeStep); });
  auto* softer = action(this, QString(), {Qt::Key_Down});
  connect(softer, &QAction::triggered, this,
          [this] { volumeBar_->SetPosition(volumeBar_->Position() - kVolumeStep); });

  // The hints name the keys.
  openButton_->setToolTip(
      tr("Play the file named above; with no file named, choose files (Ctrl+O)"));
  toolsButton_->setToolTip(tr("Show or hide the tools (F11; Esc hides them)"));
  positionBar_->setToolTip(positionBar_->toolTip() + tr("\nLeft, Right: 5 seconds back or on"));
  volumeBar_->setToolTip(volumeBar_->toolTip() + tr("\nUp, Down: louder or softer"));
  mediaPlayer_->Button(btPlay)->setToolTip(tr("Play (Space)"));
  mediaPlayer_->Button(btPause)->setToolTip(tr("Pause (Space)"));
  mediaPlayer_->Button(btNext)->setToolTip(tr("Next track (N; P for the previous one)"));

  // The track list's edit takes the keyboard only when clicked, so that the
  // keys above work from the start.
  trackListBox_->setFocusPolicy(Qt::ClickFocus);
  setFocusPolicy(Qt::StrongFocus);
}

void PlayerWindow::PlayPause() {
  if (!mediaPlayer_->IsOpen()) return;
  // Pause from playing; anything else plays, which also restarts the tick.
  mediaPlayer_->Click(mediaPlayer_->Device().Mode() == platform::mpPlaying ? btPause : btPlay);
}

void PlayerWindow::SeekBy(int ms) {
  if (!mediaPlayer_->IsOpen() || !isFileLoaded_) return;
  const std::int64_t target =
      std::clamp<std::int64_t>(mediaPlayer_->Position() + ms, 0, mediaPlayer_->Length());
  // A key is the user's move, never the tick's.
  isInTimer_ = false;
  {
    const QSignalBlocker block(positionBar_);
    positionBar_->SetPosition(
        static_cast<int>(std::min<std::int64_t>(target, positionBar_->Max())));
  }
  mediaPlayer_->Seek(target);
  mediaPlayer_->Play();
  isPlaying_ = true;
  tickTimer_->SetEnabled(true);
}

void PlayerWindow::PreviousTrack() {
  // The entry before the one "next" counts from; at the first, its start.
  if (!playsInListOrder()) {
    playPreviousInOrder();
  } else if (fileIndex_ >= 1) {
    fileIndex_ -= 2;
    DoNext();
  } else if (mediaPlayer_->IsOpen() && isFileLoaded_) {
    SeekBy(-static_cast<int>(std::min<std::int64_t>(mediaPlayer_->Position(), INT32_MAX)));
  }
}

void PlayerWindow::OpenFilesDialog() {
  QStringList files;
  if (ChooseFiles) {
    files = ChooseFiles();
  } else {
    const QFileInfo current(trackListBox_->currentText());
    const QString folder = std::filesystem::is_regular_file(FileNameStatus(current.filePath()))
                               ? current.absolutePath()
                               : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // URLs keep a name's bytes where the dialog (a desktop portal) passes them.
    const QList<QUrl> urls =
        QFileDialog::getOpenFileUrls(this, tr("Open"), LocalFileUrl(folder),
                                     tr("MP3 files and playlists (*.mp3 *.MP3 *.Mp3 *.mP3 "
                                        "*.m3u *.m3u8 *.pls *.M3U *.M3U8 *.PLS)"));
    for (const QUrl& url : urls)
      if (url.isLocalFile()) files << LocalFileName(url);
  }
  // Chosen files are handled as files dropped on the window.
  if (!files.isEmpty()) onFilesDropped(files);
}

void PlayerWindow::ShowContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.addAction(openAction_);
  menu.addSeparator();
  menu.addAction(playPauseAction_);
  menu.addAction(nextAction_);
  menu.addAction(previousAction_);
  menu.addSeparator();
  menu.addAction(toolsAction_);
  menu.addAction(tr("Save track list\u2026"), this, [this] { SaveTrackListAs(); });
  QAction* notify = menu.addAction(tr("Notify when a track starts"), this,
                                   [this](bool on) { SetNotificationsOn(on); });
  notify->setCheckable(true);
  notify->setChecked(NotificationsOn());
  menu.addAction(tr("About VarloPlayer"), this, [this] { onAboutClicked(); });
  AddLyricsMenuItems(menu);
  menu.exec(globalPos);
}

void PlayerWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The right button drags the scroll speed, so the mouse opens the menu only
  // on a right click that did not move (see mouseReleaseEvent); the menu key
  // opens it at once.
  if (event->reason() == QContextMenuEvent::Mouse) return;
  ShowContextMenu(event->globalPos());
}

}  // namespace varlo::player::ui
