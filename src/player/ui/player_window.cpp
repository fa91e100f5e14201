#include "player_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstring>

#include "player/code_page_setting.h"
#include "player/settings_paths.h"
#include "player/ui/about_box.h"
#include "player/ui/design_assets.h"
#include "player/ui/message_box.h"
#include "player/ui/scroller_surface.h"

namespace varlo::player::ui {

namespace {

QWidget* panel(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setAutoFillBackground(true);
  // Presses on a bar are the bar's own, not the scroller's.
  w->setAttribute(Qt::WA_NoMousePropagation);
  return w;
}

TImage* picture(QWidget* parent, const QPixmap& pm, int w = 30, int h = 30) {
  auto* image = new TImage(parent);
  image->setFixedSize(w, h);
  image->setPixmap(pm);
  return image;
}

}  // namespace

TfrmMP3Player::TfrmMP3Player(const QString& appFolder, QWidget* parent)
    : QWidget(parent), appFolder_(appFolder), cacheFolder_(QDir(appFolder).filePath("Data")) {
  setWindowTitle(QStringLiteral("VarloPlayer"));
  setWindowIcon(QIcon(ProgramPicture(64)));
  QFont f(QStringLiteral("Tahoma"));
  // In points, so the labels' size handling (which works in points) holds.
  f.setPointSize(8);
  setFont(f);
  resize(524, 361);
  setAcceptDrops(true);
  setMouseTracking(true);
  buildComponents();
  SetUpKeys();
  setUpCatalogueGrid();
  settingsStorage_ = std::make_unique<TSettingsStorage>(
      SettingsFilePath(QFile::encodeName(appFolder_).toStdString(), kSettingsFileName));
  formStorage_ = std::make_unique<TFormStorage>(*this, *settingsStorage_);
  AppIniFileStorage1 = settingsStorage_.get();
  ApplyCodePageSetting(*settingsStorage_);  // before any tag is read
  FormStorage1 = formStorage_.get();
  catalogue_.SetFileName((QDir(appFolder_).filePath(QStringLiteral("VarloPlayer.dat"))).toStdString());
  catalogue_.SetOnIsPlaying([this] { return IsPlaying; });
  catalogue_.SetOnComposeDetails([this] { ComposeDetails(); });
  StartPictureLoader = [this](const QString& artist, const QString& cacheFolder) {
    PictureLoader.Start(artist.toStdU16String(), QFile::encodeName(cacheFolder).toStdString(),
                        [this](int count) {
                          // PublishPictures: the next tick adds the pictures.
                          EndIndex = count;
                          IsDownLoadingImages = true;
                        });
  };
}

TfrmMP3Player::~TfrmMP3Player() {
  // The window's destruction: catalogue saved, transport stopped, tag freed.
  Edit1->disconnect(this);
  // Hooks are not told about a window that is going away.
  FOnNotifyPlay = FOnNotifyStop = FOnNotifyPause = FOnNotifyNext = FOnNotifyPrev = nullptr;
  FOnNotifyStep = FOnNotifyRecord = FOnNotifyBack = FOnNotifyEject = nullptr;
  // Settings not saved by a close are saved now; no message from a window that goes.
  if (!formStorage_->Saved()) {
    try {
      formStorage_->SaveFormPlacement();
    } catch (const std::exception&) {
    }
  }
  catalogue_.SaveCatalogue();
  DoStop();
  id3v2_.reset();
}

QColor TfrmMP3Player::WindowColor() const {
  if (!windowColor_.isValid()) windowColor_ = palette().color(QPalette::Window);
  return windowColor_;
}

void TfrmMP3Player::changeEvent(QEvent* event) {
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

void TfrmMP3Player::buildComponents() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Top bar: the track list, then the tool row.
  Panel1 = panel(this);
  Panel1->setFixedHeight(57);
  auto* top = new QVBoxLayout(Panel1);
  top->setContentsMargins(3, 3, 3, 0);
  top->setSpacing(2);
  Edit1 = new QComboBox(Panel1);
  Edit1->setEditable(true);
  Edit1->setInsertPolicy(QComboBox::NoInsert);
  Edit1->setEditText(QStringLiteral("VarloPlayer"));
  // Only a choice from the drop-down loads a file; Enter or leaving the field
  // must not.
  QObject::disconnect(Edit1->lineEdit(), &QLineEdit::editingFinished, Edit1, nullptr);
  top->addWidget(Edit1);
  auto* tools = new QHBoxLayout();
  tools->setSpacing(2);
  top->addLayout(tools);
  Image3 = picture(Panel1, OpenPicture(30));
  Image3->setToolTip(tr("Play the file named above"));
  TrackBar1 = new TTrackBar(Panel1);
  TrackBar1->SetMax(100);
  TrackBar1->SetSteps(1, 10, 5);
  TrackBar1->setToolTip(QStringLiteral("Speed to scroll Text"));
  Image4 = picture(Panel1, SmallLetterPicture(30));
  TrackBar3 = new TTrackBar(Panel1);
  TrackBar3->SetMax(200);
  TrackBar3->SetSteps(1, 10, 2);
  TrackBar3->setFixedWidth(129);
  TrackBar3->setToolTip(QStringLiteral("Resize Text Font size"));
  Image2 = picture(Panel1, LargeLetterPicture(30));
  ColorBox1 = new TColorBox(Panel1);
  // At least the design's width, and as wide as its longest colour name.
  ColorBox1->setMinimumWidth(83);
  ColorBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Image6 = picture(Panel1, ToolsPicture(30));
  Image6->setToolTip(tr("Show or hide the tools"));
  Image5 = picture(Panel1, ProgramPicture(30));
  Image5->setToolTip(tr("About VarloPlayer"));
  tools->addWidget(Image3);
  tools->addWidget(TrackBar1, 1);
  for (QWidget* w : {static_cast<QWidget*>(Image4), static_cast<QWidget*>(TrackBar3),
                     static_cast<QWidget*>(Image2), static_cast<QWidget*>(ColorBox1),
                     static_cast<QWidget*>(Image6), static_cast<QWidget*>(Image5)})
    tools->addWidget(w);
  root->addWidget(Panel1);

  // Middle: details panel over the free area, the grid at the right.
  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  auto* left = new QVBoxLayout();
  left->setContentsMargins(0, 0, 0, 0);
  pnlDetails = new QWidget(this);
  pnlDetails->setFixedHeight(74);
  pnlDetails->setAutoFillBackground(true);
  auto* details = new QHBoxLayout(pnlDetails);
  details->setContentsMargins(3, 3, 3, 3);
  details->setSpacing(3);
  AdvSmoothSlideShow1 = new TSmoothSlideShow(pnlDetails);
  AdvSmoothSlideShow1->setFixedWidth(100);
  Label2 = new TLabel(AdvSmoothSlideShow1);
  Label2->setGeometry(3, 160, 31, 13);
  Label2->SetAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label2->SetCaption(QStringLiteral("MP3Player"));
  Label2->SetColor(QColor(0x33, 0x99, 0xFF));
  // The credits pass over the pictures: text only, with a halo to read by.
  Label2->SetTransparent(true);
  Label2->SetHalo(true);
  Label2->SetFontColor(QColor(0x00, 0x66, 0xCC));
  Label2->SetDirectionPerLine(true);
  Memo1 = new TMemo(AdvSmoothSlideShow1);
  LabelPropertiesForm = new TLabel(pnlDetails);
  LabelPropertiesFormValues = new TLabel(pnlDetails);
  LabelPropertiesFormValues->SetFontColor(QColor(0x00, 0x66, 0xCC));
  Memo2 = new TMemo(pnlDetails);
  details->addWidget(AdvSmoothSlideShow1);
  details->addWidget(LabelPropertiesForm);
  details->addWidget(LabelPropertiesFormValues, 1);
  left->addWidget(pnlDetails);
  left->addStretch(1);
  middle->addLayout(left, 1);
  cxGrid1 = new TCatalogueGrid(this);
  cxGrid1->setFixedWidth(kGridDesignWidth);
  cxGrid1->setAttribute(Qt::WA_NoMousePropagation);
  middle->addWidget(cxGrid1);
  root->addLayout(middle, 1);

  // The scroller label floats over the window's free part, behind the bars.
  Label1 = new TLabel(new TScrollerSurface(this, pnlDetails));
  Label1->SetPositionReference(this);
  Label1->SetLeft(8);
  Label1->SetTop(150);
  Label1->resize(240, 81);
  Label1->SetAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->SetRightToLeftReading(true);
  Label1->SetCaption(QStringLiteral("MP3Player"));
  Label1->SetColor(WindowColor());
  Label1->SetTransparent(false);
  Label1->SetFontColor(QColor(0x33, 0x99, 0xFF));
  Label1->SetDirectionPerLine(true);
  // Both labels count their place in the window's coordinates, so their lines meet.
  Label2->SetPositionReference(this);
  // Drawn by the slideshow in its own paint, over the pictures.
  Label2->SetDrawnByParent(true);
  AdvSmoothSlideShow1->SetOverlay(Label2);

  // Bottom bar: auto-continue, position, volume, then the button bar.
  Panel2 = panel(this);
  Panel2->setFixedHeight(74);
  auto* bottom = new QVBoxLayout(Panel2);
  bottom->setContentsMargins(3, 2, 3, 2);
  bottom->setSpacing(2);
  auto* bars = new QHBoxLayout();
  btnAutoContinue = new QToolButton(Panel2);
  btnAutoContinue->setFixedSize(30, 30);
  btnAutoContinue->setIconSize(QSize(30, 30));
  btnAutoContinue->setAutoRaise(true);
  btnAutoContinue->setToolTip(QStringLiteral("Continue To Next Track when done playing this one"));
  TrackBar2 = new TTrackBar(Panel2);
  // A click seeks through TrackBar2MouseDown; a drag seeks once, on release.
  TrackBar2->SetOwnerPlacesOnPress(true);
  TrackBar2->setTracking(false);
  TrackBar2->SetSteps(5000, 30000, 5000);
  TrackBar2->setToolTip(QStringLiteral("Current track playing position"));
  Image1 = picture(Panel2, SpeakerPicture(30), 34, 30);
  TrackBar4 = new TTrackBar(Panel2);
  TrackBar4->SetMax(1000);
  TrackBar4->SetSteps(10, 100, 50);
  TrackBar4->setFixedWidth(150);
  TrackBar4->setToolTip(QStringLiteral("Change Music Volume"));
  bars->addWidget(btnAutoContinue);
  bars->addWidget(TrackBar2, 1);
  bars->addWidget(Image1);
  bars->addWidget(TrackBar4);
  bottom->addLayout(bars);
  MediaPlayer1 = new TMediaPlayer(Panel2);
  MediaPlayer1->setFixedHeight(36);
  bottom->addWidget(MediaPlayer1);
  root->addWidget(Panel2);
  SetAutoContinueIndex(1);

  frontTimer_.setSingleShot(true);
  frontTimer_.setInterval(100);
  connect(&frontTimer_, &QTimer::timeout, this, [this] {
    if (frontAgain_) BringToFront();
  });
  Timer1 = new TTimer(this);
  Timer1->SetInterval(40);

  // Design values a first start shows before any settings exist: a readable
  // letter size, a gentle speed and full volume.
  {
    const QSignalBlocker b1(TrackBar1), b3(TrackBar3), b4(TrackBar4);
    TrackBar1->SetPosition(85);
    TrackBar3->SetPosition(22);
    TrackBar4->SetPosition(1000);
  }
  ColorBox1->SetSelected(QColor(0x33, 0x99, 0xFF));

  // The tool set starts hidden, as leaving the window leaves it.
  for (QWidget* w : {static_cast<QWidget*>(Image4), static_cast<QWidget*>(TrackBar3),
                     static_cast<QWidget*>(Image2), static_cast<QWidget*>(ColorBox1),
                     static_cast<QWidget*>(cxGrid1)})
    w->setVisible(false);

  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                     static_cast<QWidget*>(LabelPropertiesForm),
                     static_cast<QWidget*>(LabelPropertiesFormValues),
                     static_cast<QWidget*>(AdvSmoothSlideShow1)})
    routeMouse(w);

  connect(Edit1, QOverload<int>::of(&QComboBox::activated), this, [this] { Edit1Select(); });
  // Entries removed or moved behind AddToList make it index the list afresh.
  connect(Edit1->model(), &QAbstractItemModel::rowsRemoved, this, [this] { listIndexed_ = -1; });
  connect(Edit1->model(), &QAbstractItemModel::rowsMoved, this, [this] { listIndexed_ = -1; });
  connect(Edit1->model(), &QAbstractItemModel::modelReset, this, [this] { listIndexed_ = -1; });
  connect(Image3, &TImage::Clicked, this, [this] { Image3Click(); });
  connect(Image5, &TImage::Clicked, this, [this] { Image5Click(); });
  connect(Image6, &TImage::Clicked, this, [this] { Image6Click(); });
  connect(TrackBar1, &TTrackBar::Changed, this, [this] { TrackBar1Change(); });
  connect(TrackBar3, &TTrackBar::Changed, this, [this] { TrackBar3Change(); });
  connect(ColorBox1, &TColorBox::Clicked, this, [this] { ColorBox1Click(); });
  connect(TrackBar2, &TTrackBar::Changed, this, [this] { TrackBar2Change(); });
  connect(TrackBar2, &TTrackBar::MouseDown, this,
          [this](Qt::MouseButton b, int x, int y) { TrackBar2MouseDown(b, x, y); });
  connect(TrackBar4, &TTrackBar::Changed, this, [this] { TrackBar4Change(); });
  connect(btnAutoContinue, &QToolButton::clicked, this, [this] { btnAutoContinueClick(); });
  connect(MediaPlayer1, &TMediaPlayer::PostClick, this,
          [this](TMPBtnType b) { MediaPlayer1PostClick(b); });
  connect(Timer1, &TTimer::Timer, this, [this] { Time1Timer(); });
}

void TfrmMP3Player::SetAutoContinueIndex(int index) {
  autoContinueIndex_ = index;
  btnAutoContinue->setIcon(AutoContinuePicture(index == 1));
}

void TfrmMP3Player::routeMouse(QWidget* control) {
  control->setMouseTracking(true);
  control->installEventFilter(this);
}

bool TfrmMP3Player::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::RightButton) rightButtonPressed(w->mapTo(this, m->position().toPoint()));
      FormMouseDown(m->button(), m->buttons(), m->modifiers(),
                    w->mapTo(this, m->position().toPoint()));
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      // Window coordinates: a label that moves under the pointer must not
      // change the measure of the drag.
      FormMouseMove(m->buttons(), m->modifiers(), w->mapTo(this, m->position().toPoint()));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      FormMouseUp();
      if (m->button() == Qt::RightButton) rightButtonReleased(w->mapTo(this, m->position().toPoint()));
      return true;
    }
    case QEvent::MouseButtonDblClick: FormDblClick(); return true;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmMP3Player::rightButtonPressed(const QPoint& windowPos) { rightPress_ = windowPos; }

void TfrmMP3Player::rightButtonReleased(const QPoint& windowPos) {
  const bool still = (windowPos - rightPress_).manhattanLength() <= 3;
  rightPress_ = {-1000, -1000};
  if (still) ShowContextMenu(mapToGlobal(windowPos));
}

void TfrmMP3Player::mousePressEvent(QMouseEvent* m) {
  if (m->button() == Qt::RightButton) rightButtonPressed(m->position().toPoint());
  FormMouseDown(m->button(), m->buttons(), m->modifiers(), m->position().toPoint());
}

void TfrmMP3Player::mouseMoveEvent(QMouseEvent* m) {
  FormMouseMove(m->buttons(), m->modifiers(), m->position().toPoint());
}

void TfrmMP3Player::mouseReleaseEvent(QMouseEvent* m) {
  FormMouseUp();
  if (m->button() == Qt::RightButton) rightButtonReleased(m->position().toPoint());
}

void TfrmMP3Player::mouseDoubleClickEvent(QMouseEvent*) { FormDblClick(); }

void TfrmMP3Player::wheelEvent(QWheelEvent* e) {
  FormMouseWheel(e->angleDelta().y(), e->globalPosition().toPoint());
}

void TfrmMP3Player::enterEvent(QEnterEvent*) { UpdatePanelsVisibility(); }

void TfrmMP3Player::leaveEvent(QEvent*) {
  UpdatePanelsVisibility();
  FormMouseLeave();
}

void TfrmMP3Player::CheckPointerNowAndThen() {
  // Asking where the pointer is waits for the display server's answer.
  if (pointerChecked_.isValid() && pointerChecked_.elapsed() < 500) return;
  pointerChecked_.start();
  UpdatePanelsVisibility();
}

void TfrmMP3Player::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (Timer1) FormResize();
}

void TfrmMP3Player::closeEvent(QCloseEvent* event) {
  try {
    formStorage_->SaveFormPlacement();
  } catch (const std::exception& e) {
    // Reported, and the close goes on.
    ShowMessage(this, QString::fromUtf8(e.what()));
  }
  // A settings file that could not be written is said, not lost in silence.
  if (const int err = settingsStorage_->LastWriteError())
    ShowMessage(this, QStringLiteral("The settings could not be saved in %1: %2")
                          .arg(QFile::decodeName(settingsStorage_->FileName().c_str()),
                               QString::fromLocal8Bit(std::strerror(err))));
  // The tick and the slideshow stop before the window goes.
  Timer1->SetEnabled(false);
  StopSlideshowRotation();
  // Loaders still fetching are cancelled, and their temporary files go.
  web::TPictureLoaderThread::StopAll(2000);
  event->accept();
}

void TfrmMP3Player::showEvent(QShowEvent* event) {
  // A shown window that is not active draws with the inactive colours.
  windowColor_ = QColor();
  if (!formStorage_->Restored() && !event->spontaneous()) {
    try {
      formStorage_->RestoreFormPlacement();
    } catch (const std::exception& e) {
      ShowMessage(this, QString::fromUtf8(e.what()));
    }
  }
  QWidget::showEvent(event);
}

void TfrmMP3Player::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMP3Player::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  event->acceptProposedAction();
  WMDropFiles(files);
}

void TfrmMP3Player::UpdatePanelsVisibility() {
  const QPoint p = mapFromGlobal(QCursor::pos());
  const bool inside = rect().contains(p);
  // The widgets' own visibility flags, which hold while the window is hidden.
  if (inside == !Panel1->isHidden()) return;
  Panel1->setVisible(inside);
  Panel2->setVisible(inside);
  if (!inside) {
    cxGrid1->setVisible(true);
    Image6Click();
  }
  pnlDetails->setVisible(true);
}

void TfrmMP3Player::Image6Click() {
  const bool show = cxGrid1->isHidden();
  if (show) {
    for (QWidget* w : {static_cast<QWidget*>(cxGrid1), static_cast<QWidget*>(ColorBox1),
                       static_cast<QWidget*>(Image2), static_cast<QWidget*>(TrackBar3),
                       static_cast<QWidget*>(Image4)})
      w->setVisible(true);
  } else {
    for (QWidget* w : {static_cast<QWidget*>(Image4), static_cast<QWidget*>(TrackBar3),
                       static_cast<QWidget*>(Image2), static_cast<QWidget*>(ColorBox1),
                       static_cast<QWidget*>(cxGrid1)})
      w->setVisible(false);
  }
}

void TfrmMP3Player::Image5Click() {
  // The box made at start-up, or one of the window's own when none was.
  if (!About) new TAbout(this);
  About->exec();
}

void TfrmMP3Player::FirstRun() {
  Tag = 1;
  for (const QString& arg : ParamStrs) ProcessArgument(arg);
  ReportUnplayableArguments(ParamStrs);
  id3v2_ = std::make_unique<tags::TID3v2>();
  IsDown = false;
  IsInTimer = true;
  IsFileLoaded = false;
  IsChanged = false;
  IsPlaying = false;
  IsFileExists = false;
  IsDisplayWikiImages = true;
  catalogue_.SetIsDisplayWikiImages(true);
  const QString path = QDir(appFolder_).filePath(QStringLiteral("VarloPlayer.dat"));
  catalogue_.LoadCatalogue(QFile::encodeName(path).toStdString());
  // Requests and hand-offs waiting by now are taken in while start-up goes on.
  if (QFileInfo::exists(path)) QCoreApplication::processEvents();
  RefreshCatalogueGrid();
  ShowCatalogueLoadProblem();
  IsScroll = catalogue_.IsScroll();
  IsDisplayWikiImages = catalogue_.IsDisplayWikiImages();
  // Before any track is open the device knows no volume; the bar keeps its
  // own value then.
  if (MediaPlayer1->IsOpen()) TrackBar4->SetPosition(GetMediaVolume(*MediaPlayer1));
  FormResize();
  Tag = 0;
}

}  // namespace varlo::player::ui
