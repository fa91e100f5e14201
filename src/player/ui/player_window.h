// The player's one window: the track list and tools at the top, the details
// panel with the slideshow, the scrolling text, the catalogue grid, and the
// transport at the bottom. The handlers keep the names the design gives them.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/window_channel.h"
#include "player/property_catalogue.h"
#include "player/settings_storage.h"
#include "player/track_details.h"
#include "player/ui/catalogue_grid.h"
#include "player/ui/form_storage.h"
#include "player/ui/media_player.h"
#include "player/ui/scroll_label.h"
#include "player/ui/slideshow.h"
#include "player/ui/ui_controls.h"
#include "tags/tag_facade.h"
#include "web/picture_loader_thread.h"

class QAction;
class QTableView;
class QComboBox;

namespace varlo::player::ui {

using TNotifyEvent = std::function<void(QObject* sender)>;

// The lines naming the arguments that cannot be played, and why; empty when
// every argument can be.
QString UnplayableArgumentsText(const QStringList& arguments);

class TfrmMP3Player : public QWidget {
  Q_OBJECT
 public:
  // appFolder holds the catalogue file, the settings file and the picture
  // cache, as the executable's folder does for the installed program.
  explicit TfrmMP3Player(const QString& appFolder, QWidget* parent = nullptr);
  ~TfrmMP3Player() override;

  // Start-up: the tag object, the state flags, the catalogue, the volume bar.
  void FirstRun();

  // ---- track list and loading ----
  int AddToList(const QString& fileName);
  void LoadFile(const QString& fileName);
  void Edit1Select();
  void Image3Click();
  // Files dropped on the window, as full paths in drop order.
  void WMDropFiles(const QStringList& files);

  // ---- transport and tick ----
  void DoPlay();
  void DoStop();
  void DoNext();
  void MediaPlayer1PostClick(TMPBtnType button);
  void btnAutoContinueClick();
  void TrackBar2Change();
  void TrackBar2MouseDown(Qt::MouseButton button, int x, int y);
  void TrackBar4Change();
  void Time1Timer();

  // ---- scroller ----
  void TrackBar1Change();
  void TrackBar3Change();
  void ColorBox1Click();
  void FormMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers, const QPoint& windowPos);
  void FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                     const QPoint& windowPos);
  void FormMouseUp();
  void FormMouseLeave();
  void FormDblClick();
  void FormMouseWheel(int delta, const QPoint& globalPos);
  void FormResize();
  void ResumeScroll();

  // ---- details ----
  void RefreshTrackDetails(bool resetPosition);
  void ComposeDetails();
  void SizeDetailsPanel();
  static void PlaceLabel(TLabel* label, const QString& text, int top, int left, int width,
                         int height);

  // ---- keyboard, context menu and Open dialog (window_keys.cpp) ----
  // Space: play or pause. Left/Right seek, Up/Down set the volume, N and P
  // go to the next or previous track, Ctrl+O opens files, F11 (Esc) the tools.
  void PlayPause();
  void SeekBy(int ms);
  void PreviousTrack();
  // Chooses MP3 files and hands them over as a drop does.
  void OpenFilesDialog();
  void ShowContextMenu(const QPoint& globalPos);
  // Tests choose the files instead of the dialog.
  std::function<QStringList()> ChooseFiles;
  QAction* OpenAction = nullptr;
  QAction* PlayPauseAction = nullptr;
  QAction* NextAction = nullptr;
  QAction* PreviousAction = nullptr;
  QAction* ToolsAction = nullptr;

  // ---- layout rules ----
  void UpdatePanelsVisibility();
  void Image6Click();
  void Image5Click();

  // ---- slideshow ----
  void FillSlideshow();
  // Starts the web picture loader for an artist, saving into the cache folder.
  std::function<void(const QString& artist, const QString& cacheFolder)> StartPictureLoader;
  // The picture loader last started.
  web::TPictureLoader PictureLoader;
  // The picture cache: "Data" in the application folder unless set elsewhere.
  QString PictureCacheFolder() const { return cacheFolder_; }
  void SetPictureCacheFolder(const QString& folder) { cacheFolder_ = folder; }

  // ---- catalogue grid ----
  void cxGrid1DBTableView1CheckedPropertiesChange();
  void dxMemData1NameChange();
  void cxGrid1DBTableView1StartDrag();
  // Points in the grid's viewport coordinates.
  bool cxGrid1DBTableView1DragOver(const QPoint& viewportPos);
  void cxGrid1DBTableView1DragDrop(const QPoint& viewportPos);
  // The rows changed behind the grid (a load).
  void RefreshCatalogueGrid();
  // The grid's width: the design's, or what its names need when that is more.
  void FitCatalogueGrid();
  static constexpr int kGridDesignWidth = 185;
  TCatalogueModel* CatalogueModel() { return catalogueModel_; }

  // ---- settings file ----
  void FormStorage1AfterRestorePlacement() {}
  TSettingsStorage* AppIniFileStorage1 = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // ---- single-instance hand-off (hand_off.cpp) ----
  void ProcessArgument(const QString& Arg);
  // Leaves the message result at 0: nothing is returned.
  void WMCopyData(const platform::TCopyDataStruct& Message);
  // Restores the window from minimised and brings it to the front.
  void BringToFront();
  // The command line's file paths, given by the program entry before FirstRun.
  QStringList ParamStrs;
  // Names the arguments that cannot be played (missing, folders, other
  // formats) in one error box once the window is up.
  void ReportUnplayableArguments(const QStringList& arguments);

  // State fields.
  bool IsDown = false;
  bool IsPlaying = false;
  bool IsDisplayWikiImages = false;
  bool IsInTimer = false;
  bool IsFileLoaded = false;
  bool IsChanged = false;
  bool IsScroll = false;
  bool IsFileExists = false;
  bool IsLoading = false;
  int SaveSpeed = 0, SaveTop = 0, SaveY = 0;
  bool IsDownLoadingImages = false;
  int EndIndex = 0;
  int FileIndex = 0;
  // The window's first-run flag (1 while FirstRun is in progress).
  int Tag = 0;

  TNotifyEvent FOnNotifyPlay, FOnNotifyStop, FOnNotifyPause, FOnNotifyNext, FOnNotifyPrev,
      FOnNotifyStep, FOnNotifyRecord, FOnNotifyBack, FOnNotifyEject;

  // Components, under the design's names.
  QWidget* Panel1 = nullptr;
  QComboBox* Edit1 = nullptr;
  TImage* Image3 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  TImage* Image4 = nullptr;
  TTrackBar* TrackBar3 = nullptr;
  TImage* Image2 = nullptr;
  TColorBox* ColorBox1 = nullptr;
  TImage* Image6 = nullptr;
  TImage* Image5 = nullptr;
  QWidget* pnlDetails = nullptr;
  TSmoothSlideShow* AdvSmoothSlideShow1 = nullptr;
  TLabel* Label2 = nullptr;
  TMemo* Memo1 = nullptr;
  TLabel* LabelPropertiesForm = nullptr;
  TLabel* LabelPropertiesFormValues = nullptr;
  TMemo* Memo2 = nullptr;
  TLabel* Label1 = nullptr;
  TCatalogueGrid* cxGrid1 = nullptr;
  QWidget* Panel2 = nullptr;
  QToolButton* btnAutoContinue = nullptr;
  TTrackBar* TrackBar2 = nullptr;
  TImage* Image1 = nullptr;
  TTrackBar* TrackBar4 = nullptr;
  TMediaPlayer* MediaPlayer1 = nullptr;
  TTimer* Timer1 = nullptr;

  // The auto-continue button's image: 1 on, 0 off.
  int AutoContinueIndex() const { return autoContinueIndex_; }
  void SetAutoContinueIndex(int index);

  tags::TID3v2* Id3v2() { return id3v2_.get(); }
  TPropertyCatalogue& Catalogue() { return catalogue_; }
  const std::u16string& Artist() const { return details_.Artist(); }
  const std::u16string& Lyrics() const { return details_.Lyrics(); }
  const QString& AppFolder() const { return appFolder_; }

  // The window's colour (the scroller label's background follows it).
  QColor WindowColor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void changeEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void buildComponents();
  void SetUpKeys();
  // A right click that did not move opens the context menu.
  void rightButtonPressed(const QPoint& windowPos);
  void rightButtonReleased(const QPoint& windowPos);
  QPoint rightPress_{-1000, -1000};
  void routeMouse(QWidget* control);
  void DoPause();
  void DoPrev();
  void DoStep();
  void DoBack();
  void DoRecord();
  void DoEject();
  void SetLabelColor(TLabel* label, const QColor& colour);
  // Picture stripping before a load; failures are reported, never raised.
  void StripPictures(const QString& fileName);
  // Case-folded names of files whose stripping failed and was reported.
  std::set<QString> stripFailures_;
  // Case-folded track list entries to their first index, so that adding a
  // name does not compare it with every entry.
  void rebuildListIndex();
  std::unordered_map<QString, int> listIndex_;
  int listIndexed_ = -1;
  // One pixel of the scroller, done by the tick.
  void ScrollStep();
  // The hover rule follows the pointer's entering and leaving; the tick looks
  // at the pointer itself only now and then, for a leave a popup swallowed.
  void CheckPointerNowAndThen();
  QElapsedTimer pointerChecked_;
  // The window's background colour, asked for at every tick; looked up again
  // when the palette, the style or the window's activation changes.
  mutable QColor windowColor_;
  // Bring-to-front requests close together raise the window once more at the end.
  QTimer frontTimer_;
  bool frontAgain_ = false;
  // Slideshow operations the tick and the transport use.
  void AddSlideshowPictures(const QStringList& paths);
  void StopSlideshowRotation();

  void setUpCatalogueGrid();
  void ShowCatalogueLoadProblem();
  void ReportCatalogueSaveProblem();
  // Save problems are shown once each, not at every check box.
  std::u16string lastSaveProblem_;
  TCatalogueModel* catalogueModel_ = nullptr;
  std::unique_ptr<TSettingsStorage> settingsStorage_;
  std::unique_ptr<TFormStorage> formStorage_;

  QString appFolder_;
  QString cacheFolder_;
  std::unique_ptr<tags::TID3v2> id3v2_;
  TPropertyCatalogue catalogue_;
  TTrackDetails details_;
  int autoContinueIndex_ = 1;
};

}  // namespace varlo::player::ui
