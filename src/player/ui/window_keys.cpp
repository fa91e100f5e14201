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

#include "player/file_names.h"
#include "player/ui/player_window.h"

namespace varlo::player::ui {

namespace {

// How far Up and Down move the volume.
constexpr int kVolumeStep = 50;

QAction* action(QWidget* owner, const QString& text, std::initializer_list<QKeySequence> keys) {
  auto* a = new QAction(text, owner);
  a->setShortcuts(QList<QKeySequence>(keys));
  a->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(a);
  return a;
}

}  // namespace

void PlayerWindow::setUpKeys() {
  openAction_ = action(this, tr("Open files..."), {QKeySequence::Open});
  connect(openAction_, &QAction::triggered, this, [this] { openFilesDialog(); });
  playPauseAction_ = action(this, tr("Play or pause"), {Qt::Key_Space});
  connect(playPauseAction_, &QAction::triggered, this, [this] { playback_->playPause(); });
  nextAction_ = action(this, tr("Next track"), {Qt::Key_N});
  connect(nextAction_, &QAction::triggered, this, [this] { playback_->next(); });
  previousAction_ = action(this, tr("Previous track"), {Qt::Key_P});
  connect(previousAction_, &QAction::triggered, this, [this] { playback_->previous(); });
  auto* jump = action(this, tr("Jump to track"), {QKeySequence(Qt::CTRL | Qt::Key_J), Qt::Key_J});
  connect(jump, &QAction::triggered, this, [this] { jumpToTrack(); });
  auto* folder = action(this, tr("Open folder"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
  connect(folder, &QAction::triggered, this, [this] { openFolderDialog(); });
  toolsAction_ = action(this, tr("Show or hide the tools"), {Qt::Key_F11});
  connect(toolsAction_, &QAction::triggered, this, [this] { onToolsClicked(); });
  // Escape only puts the tools away.
  auto* hide = action(this, tr("Hide the tools"), {Qt::Key_Escape});
  connect(hide, &QAction::triggered, this, [this] {
    if (!catalogueGrid_->isHidden()) onToolsClicked();
  });
  auto* back = action(this, tr("5 seconds back"), {Qt::Key_Left});
  connect(back, &QAction::triggered, this, [this] { seekBy(-kSeekStepMs); });
  auto* on = action(this, tr("5 seconds on"), {Qt::Key_Right});
  connect(on, &QAction::triggered, this, [this] { seekBy(kSeekStepMs); });
  auto* louder = action(this, tr("Louder"), {Qt::Key_Up});
  connect(louder, &QAction::triggered, this,
          [this] { volumeBar_->setPosition(volumeBar_->position() + kVolumeStep); });
  auto* softer = action(this, tr("Softer"), {Qt::Key_Down});
  connect(softer, &QAction::triggered, this,
          [this] { volumeBar_->setPosition(volumeBar_->position() - kVolumeStep); });

  // The hints name the keys.
  openButton_->setToolTip(
      tr("Play the file named above; with no file named, choose files (Ctrl+O)"));
  toolsButton_->setToolTip(tr("Show or hide the tools (F11; Esc hides them)"));
  positionBar_->setToolTip(positionBar_->toolTip() + tr("\nLeft, Right: 5 seconds back or on"));
  volumeBar_->setToolTip(volumeBar_->toolTip() + tr("\nUp, Down: louder or softer"));
  transportButtons_->button(btPlay)->setToolTip(tr("Play (Space)"));
  transportButtons_->button(btPause)->setToolTip(tr("Pause (Space)"));
  transportButtons_->button(btNext)->setToolTip(tr("Next track (N)"));
  transportButtons_->button(btPrev)->setToolTip(
      tr("Previous track (P); after the first 3 seconds, back to the start of this one"));
  transportButtons_->button(btStep)->setToolTip(tr("Step: 5 seconds on (Right)"));
  transportButtons_->button(btBack)->setToolTip(tr("Back: 5 seconds back (Left)"));
  transportButtons_->button(btEject)->setToolTip(tr("Eject: open files (Ctrl+O)"));

  // The track list's edit takes the keyboard only when clicked, so that the
  // keys above work from the start.
  trackListBox_->setFocusPolicy(Qt::ClickFocus);
  setFocusPolicy(Qt::StrongFocus);
}

void PlayerWindow::openFilesDialog() {
  const QFileInfo current(playback_->currentFile());
  const QString folder = !playback_->currentFile().isEmpty() &&
                                 std::filesystem::is_regular_file(FileNameStatus(current.filePath()))
                             ? current.absolutePath()
                             : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // URLs keep a name's bytes where the dialog (a desktop portal) passes them.
  const QList<QUrl> urls =
      QFileDialog::getOpenFileUrls(this, tr("Open"), LocalFileUrl(folder),
                                   tr("MP3 files and playlists (*.mp3 *.MP3 *.Mp3 *.mP3 "
                                      "*.m3u *.m3u8 *.pls *.M3U *.M3U8 *.PLS)"));
  QStringList files;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) files << LocalFileName(url);
  // Chosen files are handled as files dropped on the window.
  if (!files.isEmpty()) onFilesDropped(files);
}

void PlayerWindow::showContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.addAction(openAction_);
  menu.addSeparator();
  menu.addAction(playPauseAction_);
  menu.addAction(nextAction_);
  menu.addAction(previousAction_);
  menu.addSeparator();
  menu.addAction(toolsAction_);
  addListMenuItems(menu);
  menu.addSeparator();
  QAction* notify = menu.addAction(tr("Notify when a track starts"), this,
                                   [this](bool on) { setNotificationsOn(on); });
  notify->setCheckable(true);
  notify->setChecked(notificationsOn());
  addSoundMenuItems(menu);
  addLanguageMenuItems(menu);
  menu.addAction(tr("About VarloPlayer"), this, [this] { onAboutClicked(); });
  addLyricsMenuItems(menu);
  menu.exec(globalPos);
}

void PlayerWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The right button drags the scroll speed, so the mouse opens the menu only
  // on a right click that did not move (see mouseReleaseEvent); the menu key
  // opens it at once.
  if (event->reason() == QContextMenuEvent::Mouse) return;
  showContextMenu(event->globalPos());
}

}  // namespace varlo::player::ui
