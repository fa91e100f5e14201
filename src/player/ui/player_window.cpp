#include "player_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstring>

#include "player/code_page_setting.h"
#include "player/settings_paths.h"
#include "player/ui/about_box.h"
#include "player/ui/accessible_controls.h"
#include "player/ui/design_assets.h"
#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "player/ui/scroller_surface.h"
#include "player/ui/track_list_view.h"

namespace varlo::player::ui {

namespace {

QWidget* panel(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setAutoFillBackground(true);
  // Presses on a bar are the bar's own, not the scroller's.
  w->setAttribute(Qt::WA_NoMousePropagation);
  return w;
}

ImageButton* picture(QWidget* parent, const QPixmap& pm, int w = 30, int h = 30) {
  auto* image = new ImageButton(parent);
  image->setFixedSize(w, h);
  image->setPixmap(pm);
  return image;
}

}  // namespace

PlayerWindow::PlayerWindow(Playback* playback, const QString& appFolder, QWidget* parent)
    : QWidget(parent),
      playback_(playback),
      appFolder_(appFolder),
      cacheFolder_(QDir(appFolder).filePath("Data")) {
  // Before any control is made: the toolkit keeps the accessible side it
  // first makes for a control.
  installAccessibleControls();
  setWindowTitle(QStringLiteral("VarloPlayer"));
  setWindowIcon(QIcon(programPicture(64)));
  QFont f(QStringLiteral("Tahoma"));
  // In points, so the labels' size handling (which works in points) holds.
  f.setPointSize(8);
  setFont(f);
  resize(524, 361);
  setAcceptDrops(true);
  setMouseTracking(true);
  buildComponents();
  setUpKeys();
  setUpTimedLyrics();
  setUpCatalogueGrid();
  settingsStorage_ = std::make_unique<TSettingsStorage>(
      SettingsFilePath(QFile::encodeName(appFolder_).toStdString()));
  windowSettings_ = std::make_unique<WindowSettings>(*this, *settingsStorage_);
  ApplyCodePageSetting(*settingsStorage_);  // before any tag is read
  setUpPlayModes();
  nameControls();
  setUpKeyboardReach();
  catalogue_.SetFileName(
      (QDir(appFolder_).filePath(QStringLiteral("VarloPlayer.dat"))).toStdString());
  catalogue_.SetOnIsPlaying([this] { return playback_->isOpen(); });
  catalogue_.SetOnComposeDetails([this] { composeDetails(); });
  connectPlayback();
}

PlayerWindow::~PlayerWindow() {
  // The window's destruction: catalogue saved, transport stopped, tag freed.
  trackListBox_->disconnect(this);
  // The playback outlives the window; it no longer tells a window that goes.
  playback_->disconnect(this);
  // Settings not saved by a close are saved now; no message from a window that goes.
  if (!windowSettings_->saved()) {
    try {
      windowSettings_->saveFormPlacement();
    } catch (const std::exception&) {
    }
  }
  catalogue_.SaveCatalogue();
  playback_->stop();
  id3v2_.reset();
}

void PlayerWindow::startPictureLoader(const QString& artist, const QString& cacheFolder) {
  PictureLoader.Start(artist.toStdU16String(), QFile::encodeName(cacheFolder).toStdString(),
                      [this](int count) {
                        // PublishPictures: the next tick adds the pictures.
                        endIndex_ = count;
                        isDownLoadingImages_ = true;
                      });
}

QColor PlayerWindow::windowColor() const {
  if (!windowColor_.isValid()) windowColor_ = palette().color(QPalette::Window);
  return windowColor_;
}

void PlayerWindow::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
      windowColor_ = QColor();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void PlayerWindow::buildComponents() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildTopBar());
  root->addLayout(buildMiddle(), 1);
  buildCredits();
  root->addWidget(buildBottomBar());
  if (auto* surface = qobject_cast<ScrollerSurface*>(scrollArea_)) surface->setFloor(bottomBar_);
  setAutoContinueIndex(playback_->autoContinue() ? 1 : 0);
  buildTimers();
  showFirstStartValues();
  for (QWidget* w : {static_cast<QWidget*>(credits_), static_cast<QWidget*>(slideshowCredits_),
                     static_cast<QWidget*>(detailsNames_), static_cast<QWidget*>(detailsValues_),
                     static_cast<QWidget*>(slideshow_)})
    routeMouse(w);
  connectParts();
}

// The track list, then the tool row.
QWidget* PlayerWindow::buildTopBar() {
  topBar_ = panel(this);
  topBar_->setFixedHeight(57);
  auto* top = new QVBoxLayout(topBar_);
  top->setContentsMargins(3, 3, 3, 0);
  top->setSpacing(2);
  trackListBox_ = new QComboBox(topBar_);
  trackListBox_->setEditable(true);
  trackListBox_->setInsertPolicy(QComboBox::NoInsert);
  // The drop-down shows the playback's list, each entry as a listener reads
  // it; the edit names the file at hand. With a placeholder the first entry
  // added does not become the edit's text.
  trackListBox_->setPlaceholderText(QStringLiteral("VarloPlayer"));
  // The row gives it its width: measuring every entry of a long list to size
  // it would cost the first show a pass over the list, and would hold the
  // window at least as wide as the longest entry.
  trackListBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* entries = new TrackListView(playback_->tracks(), trackListBox_);
  trackListBox_->setView(entries);
  trackListBox_->setModel(playback_->tracks());
  // Tags read for the list change its entries' titles, never their files:
  // the edit keeps what it names (a path being typed too), and only the
  // drop-down repaints.
  QObject::disconnect(playback_->tracks(), &QAbstractItemModel::dataChanged, trackListBox_,
                      nullptr);
  connect(entries, &TrackListView::deleteRequested, this, [this, entries] {
    const QModelIndex chosen = entries->currentIndex();
    if (chosen.isValid()) playback_->remove({chosen.row()});
  });
  trackListBox_->setEditText(QStringLiteral("VarloPlayer"));
  // Only a choice from the drop-down loads a file; Enter or leaving the field
  // must not.
  QObject::disconnect(trackListBox_->lineEdit(), &QLineEdit::editingFinished, trackListBox_,
                      nullptr);
  top->addWidget(trackListBox_);
  auto* tools = new QHBoxLayout();
  tools->setSpacing(2);
  top->addLayout(tools);
  openButton_ = picture(topBar_, openPicture(30));
  openButton_->setToolTip(tr("Play the file named above"));
  speedBar_ = new TrackSlider(topBar_);
  speedBar_->setMax(100);
  speedBar_->setSteps(1, 10, 5);
  speedBar_->setToolTip(tr("Speed to scroll Text"));
  smallLettersIcon_ = picture(topBar_, smallLetterPicture(30));
  letterSizeBar_ = new TrackSlider(topBar_);
  letterSizeBar_->setMax(200);
  // Smaller letters than the desktop's small font cannot be read.
  letterSizeBar_->setMinimum(smallestLetterSize());
  letterSizeBar_->setSteps(1, 10, 2);
  letterSizeBar_->setFixedWidth(129);
  letterSizeBar_->setToolTip(tr("Resize Text Font size"));
  largeLettersIcon_ = picture(topBar_, largeLetterPicture(30));
  textColourBox_ = new ColourBox(topBar_);
  // At least the design's width, and as wide as its longest colour name.
  textColourBox_->setMinimumWidth(83);
  textColourBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  toolsButton_ = picture(topBar_, toolsPicture(30));
  toolsButton_->setToolTip(tr("Show or hide the tools"));
  aboutButton_ = picture(topBar_, programPicture(30));
  aboutButton_->setToolTip(tr("About VarloPlayer"));
  tools->addWidget(openButton_);
  tools->addWidget(speedBar_, 1);
  for (QWidget* w :
       {static_cast<QWidget*>(smallLettersIcon_), static_cast<QWidget*>(letterSizeBar_),
        static_cast<QWidget*>(largeLettersIcon_), static_cast<QWidget*>(textColourBox_),
        static_cast<QWidget*>(toolsButton_), static_cast<QWidget*>(aboutButton_)})
    tools->addWidget(w);
  return topBar_;
}

// The details panel over the free area, the catalogue grid at the right.
QLayout* PlayerWindow::buildMiddle() {
  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  auto* left = new QVBoxLayout();
  left->setContentsMargins(0, 0, 0, 0);
  detailsPanel_ = new QWidget(this);
  detailsPanel_->setFixedHeight(74);
  detailsPanel_->setAutoFillBackground(true);
  auto* details = new QHBoxLayout(detailsPanel_);
  details->setContentsMargins(3, 3, 3, 3);
  details->setSpacing(3);
  slideshow_ = new Slideshow(detailsPanel_);
  slideshow_->setFixedWidth(100);
  slideshowCredits_ = new ScrollLabel(slideshow_);
  slideshowCredits_->setGeometry(3, 160, 31, 13);
  slideshowCredits_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  slideshowCredits_->setCaption(QStringLiteral("MP3Player"));
  slideshowCredits_->setColor(QColor(0x33, 0x99, 0xFF));
  // The credits pass over the pictures: text only, with a halo to read by.
  slideshowCredits_->setTransparent(true);
  slideshowCredits_->setHalo(true);
  slideshowCredits_->setFontColor(QColor(0x00, 0x66, 0xCC));
  slideshowCredits_->setDirectionPerLine(true);
  detailsNames_ = new ScrollLabel(detailsPanel_);
  detailsValues_ = new ScrollLabel(detailsPanel_);
  detailsValues_->setFontColor(QColor(0x00, 0x66, 0xCC));
  details->addWidget(slideshow_);
  details->addWidget(detailsNames_);
  details->addWidget(detailsValues_, 1);
  left->addWidget(detailsPanel_);
  left->addStretch(1);
  middle->addLayout(left, 1);
  catalogueGrid_ = new CatalogueGrid(this);
  catalogueGrid_->setFixedWidth(kGridDesignWidth);
  catalogueGrid_->setAttribute(Qt::WA_NoMousePropagation);
  middle->addWidget(catalogueGrid_);
  return middle;
}

// The credits float over the window's free part, which draws them, behind the
// bars; those over the slideshow are drawn by it.
void PlayerWindow::buildCredits() {
  auto* surface = new ScrollerSurface(this, detailsPanel_);
  surface->setSide(catalogueGrid_);
  scrollArea_ = surface;
  // Made outside the surface: a control made inside a window of its own
  // would get one too.
  credits_ = new ScrollLabel(this);
  surface->draw(credits_);
  credits_->setPositionReference(this);
  credits_->setLeft(8);
  credits_->setTop(150);
  credits_->resize(240, 81);
  credits_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  credits_->setRightToLeftReading(true);
  credits_->setCaption(QStringLiteral("MP3Player"));
  credits_->setColor(windowColor());
  credits_->setTransparent(false);
  credits_->setFontColor(QColor(0x33, 0x99, 0xFF));
  credits_->setDirectionPerLine(true);
  // Lines wider than the scroll area wrap, on both labels alike, so their rows meet.
  credits_->setWordWrap(true);
  slideshowCredits_->setWordWrap(true);
  connect(surface, &ScrollerSurface::placed, this, [this] {
    if (tickTimer_) fitCreditsWidth();
  });
  // Both labels count their place in the window's coordinates, so their lines meet.
  slideshowCredits_->setPositionReference(this);
  // Drawn by the slideshow in its own paint, over the pictures.
  slideshowCredits_->setDrawnByParent(true);
  slideshow_->setOverlay(slideshowCredits_);
}

// Auto-continue, position, volume, then the transport buttons.
QWidget* PlayerWindow::buildBottomBar() {
  bottomBar_ = panel(this);
  bottomBar_->setFixedHeight(74);
  // Media controls run left to right in every language: the transport
  // buttons, the position and volume bars and the time between them.
  bottomBar_->setLayoutDirection(Qt::LeftToRight);
  auto* bottom = new QVBoxLayout(bottomBar_);
  bottom->setContentsMargins(3, 2, 3, 2);
  bottom->setSpacing(2);
  auto* bars = new QHBoxLayout();
  autoContinueButton_ = new QToolButton(bottomBar_);
  autoContinueButton_->setFixedSize(30, 30);
  autoContinueButton_->setIconSize(QSize(30, 30));
  autoContinueButton_->setAutoRaise(true);
  autoContinueButton_->setToolTip(tr("Continue To Next Track when done playing this one"));
  positionBar_ = new TrackSlider(bottomBar_);
  // A click seeks through onPositionBarPressed; a drag seeks once, on release.
  positionBar_->setOwnerPlacesOnPress(true);
  positionBar_->setTracking(false);
  positionBar_->setSteps(5000, 30000, 5000);
  positionBar_->setToolTip(tr("Current track playing position"));
  positionBar_->setMinimumWidth(kPositionBarMinWidth);
  volumeIcon_ = picture(bottomBar_, speakerPicture(30), 34, 30);
  volumeBar_ = new TrackSlider(bottomBar_);
  volumeBar_->setMax(1000);
  volumeBar_->setSteps(10, 100, 50);
  volumeBar_->setFixedWidth(150);
  volumeBar_->setToolTip(tr("Change Music Volume"));
  bars->addWidget(autoContinueButton_);
  bars->addWidget(positionBar_, 1);
  bars->addWidget(volumeIcon_);
  bars->addWidget(volumeBar_);
  bottom->addLayout(bars);
  transportButtons_ = new TransportButtons(bottomBar_);
  transportButtons_->setFixedHeight(36);
  bottom->addWidget(transportButtons_);
  return bottomBar_;
}

void PlayerWindow::buildTimers() {
  frontTimer_.setSingleShot(true);
  frontTimer_.setInterval(100);
  connect(&frontTimer_, &QTimer::timeout, this, [this] {
    if (frontAgain_) bringToFront(frontActivation_);
  });
  tickTimer_ = new TickTimer(this);
  tickTimer_->setInterval(40);
}

void PlayerWindow::showFirstStartValues() {
  // Design values a first start shows before any settings exist: a readable
  // letter size, a gentle speed and full volume.
  {
    const QSignalBlocker b1(speedBar_), b3(letterSizeBar_), b4(volumeBar_);
    speedBar_->setPosition(85);
    letterSizeBar_->setPosition(22);
    volumeBar_->setPosition(1000);
  }
  textColourBox_->setSelected(QColor(0x33, 0x99, 0xFF));

  // The tool set starts hidden, as leaving the window leaves it.
  for (QWidget* w :
       {static_cast<QWidget*>(smallLettersIcon_), static_cast<QWidget*>(letterSizeBar_),
        static_cast<QWidget*>(largeLettersIcon_), static_cast<QWidget*>(textColourBox_),
        static_cast<QWidget*>(catalogueGrid_)})
    w->setVisible(false);
}

void PlayerWindow::connectParts() {
  connect(trackListBox_, QOverload<int>::of(&QComboBox::activated), this,
          [this] { onTrackChosen(); });
  connect(openButton_, &ImageButton::clicked, this, [this] { onOpenClicked(); });
  connect(aboutButton_, &ImageButton::clicked, this, [this] { onAboutClicked(); });
  connect(toolsButton_, &ImageButton::clicked, this, [this] { onToolsClicked(); });
  connect(speedBar_, &TrackSlider::changed, this, [this] { onSpeedChanged(); });
  connect(letterSizeBar_, &TrackSlider::changed, this, [this] { onLetterSizeChanged(); });
  connect(textColourBox_, &ColourBox::clicked, this, [this] { onTextColourChosen(); });
  // Only the user's moves seek; the clock's and a restore's do not.
  connect(positionBar_, &TrackSlider::moved, this, [this] { onPositionChanged(); });
  connect(positionBar_, &TrackSlider::mouseDown, this,
          [this](Qt::MouseButton b, int x, int y) { onPositionBarPressed(b, x, y); });
  connect(volumeBar_, &TrackSlider::changed, this, [this] { onVolumeChanged(); });
  connect(autoContinueButton_, &QToolButton::clicked, this, [this] { onAutoContinueClicked(); });
  connect(transportButtons_, &TransportButtons::clicked, this,
          [this](TransportButton b) { onTransportClicked(b); });
  connect(tickTimer_, &TickTimer::tick, this, [this] { onTick(); });
}

void PlayerWindow::setAutoContinueIndex(int index) {
  playback_->setAutoContinue(index == 1);
  autoContinueButton_->setIcon(autoContinuePicture(index == 1));
}

void PlayerWindow::routeMouse(QWidget* control) {
  control->setMouseTracking(true);
  control->installEventFilter(this);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::RightButton)
        rightButtonPressed(w->mapTo(this, m->position().toPoint()));
      onSurfaceMouseDown(m->button(), m->buttons(), m->modifiers(),
                         w->mapTo(this, m->position().toPoint()));
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      // Window coordinates: a label that moves under the pointer must not
      // change the measure of the drag.
      onSurfaceMouseMove(m->buttons(), m->modifiers(), w->mapTo(this, m->position().toPoint()));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      onSurfaceMouseUp();
      if (m->button() == Qt::RightButton)
        rightButtonReleased(w->mapTo(this, m->position().toPoint()));
      return true;
    }
    case QEvent::MouseButtonDblClick:
      onSurfaceDoubleClick();
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void PlayerWindow::rightButtonPressed(const QPoint& windowPos) { rightPress_ = windowPos; }

void PlayerWindow::rightButtonReleased(const QPoint& windowPos) {
  const bool still = (windowPos - rightPress_).manhattanLength() <= 3;
  rightPress_ = {-1000, -1000};
  if (still) showContextMenu(mapToGlobal(windowPos));
}

void PlayerWindow::mousePressEvent(QMouseEvent* m) {
  if (m->button() == Qt::RightButton) rightButtonPressed(m->position().toPoint());
  onSurfaceMouseDown(m->button(), m->buttons(), m->modifiers(), m->position().toPoint());
}

void PlayerWindow::mouseMoveEvent(QMouseEvent* m) {
  onSurfaceMouseMove(m->buttons(), m->modifiers(), m->position().toPoint());
}

void PlayerWindow::mouseReleaseEvent(QMouseEvent* m) {
  onSurfaceMouseUp();
  if (m->button() == Qt::RightButton) rightButtonReleased(m->position().toPoint());
}

void PlayerWindow::mouseDoubleClickEvent(QMouseEvent*) { onSurfaceDoubleClick(); }

void PlayerWindow::wheelEvent(QWheelEvent* e) {
  onSurfaceWheel(e->angleDelta().y(), e->globalPosition().toPoint());
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (tickTimer_) onResize();
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
  QStringList unsaved;
  try {
    windowSettings_->saveFormPlacement();
  } catch (const std::exception& e) {
    unsaved << QString::fromUtf8(e.what());
  }
  // A settings file that could not be written is said, not lost in silence.
  if (const int err = settingsStorage_->LastWriteError())
    unsaved << tr("The settings could not be saved in %1: %2")
                   .arg(QFile::decodeName(settingsStorage_->FileName().c_str()),
                        QString::fromLocal8Bit(std::strerror(err)));
  // The tick and the slideshow stop before the window goes.
  tickTimer_->setEnabled(false);
  stopSlideshowRotation();
  // Loaders still fetching are cancelled, and their temporary files go.
  web::TPictureLoaderThread::StopAll(2000);
  const QString listError = saveTrackList();
  if (!listError.isEmpty()) unsaved << listError;
  dropStripQuestion();
  // A close may come from a signal or the session's end, with nobody to
  // answer a box: what could not be kept goes to standard error, and to the
  // window of the next start.
  reportUnsaved(unsaved);
  event->accept();
}

void PlayerWindow::showEvent(QShowEvent* event) {
  // A shown window that is not active draws with the inactive colours.
  windowColor_ = QColor();
  if (!windowSettings_->restored() && !event->spontaneous()) {
    try {
      windowSettings_->restoreFormPlacement();
    } catch (const std::exception& e) {
      showMessage(this, QString::fromUtf8(e.what()));
    }
    // The pointer is over the window only once the display server says so
    // (an enter follows the window onto the screen under it): until then the
    // bars the settings or the design left shown are hidden.
    updatePanelsVisibility();
  }
  QWidget::showEvent(event);
}

void PlayerWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PlayerWindow::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << LocalFileName(url);
  event->acceptProposedAction();
  onFilesDropped(files);
}

void PlayerWindow::onAboutClicked() {
  // The box made at start-up, or one of the window's own when none was.
  if (!About) new AboutBox(this);
  About->exec();
}

void PlayerWindow::firstRun() {
  firstRunTag_ = 1;
  id3v2_ = std::make_unique<tags::TID3v2>();
  isDown_ = false;
  isChanged_ = false;
  isDisplayWikiImages_ = true;
  catalogue_.SetIsDisplayWikiImages(true);
  const QString path = QDir(appFolder_).filePath(QStringLiteral("VarloPlayer.dat"));
  catalogue_.LoadCatalogue(QFile::encodeName(path).toStdString());
  // Requests and hand-offs waiting by now are taken in while start-up goes on.
  if (QFileInfo::exists(path)) QCoreApplication::processEvents();
  refreshCatalogueGrid();
  showCatalogueLoadProblem();
  isScroll_ = catalogue_.IsScroll();
  isDisplayWikiImages_ = catalogue_.IsDisplayWikiImages();
  onResize();
  firstRunTag_ = 0;
}

}  // namespace varlo::player::ui
