// The player's one window: the track list and tools at the top, the details
// panel with the slideshow, the scrolling text, the catalogue grid, and the
// transport at the bottom. Each part is named for what it is, each handler for
// what it reacts to.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "platform/hand_off_protocol.h"
#include "player/playback.h"
#include "player/player_options_setting.h"
#include "player/property_catalogue.h"
#include "player/settings_storage.h"
#include "player/track_details.h"
#include "player/ui/catalogue_grid.h"
#include "player/ui/form_storage.h"
#include "player/ui/jump_to_track.h"
#include "player/ui/scroll_label.h"
#include "player/ui/slideshow.h"
#include "player/ui/tap_along_view.h"
#include "player/ui/timed_credits.h"
#include "player/ui/transport_buttons.h"
#include "player/ui/ui_controls.h"
#include "tags/tag_facade.h"
#include "web/picture_loader_thread.h"

class QAction;
class QLayout;
class QTableView;
class QComboBox;
class QDialog;
class QMenu;

namespace varlo::player::ui {

// The lines naming the arguments that cannot be played, and why; empty when
// every argument can be.
QString unplayableArgumentsText(const QStringList& arguments);

// The window shows what the playback object plays and hands the user's
// presses to it; it keeps no playback state of its own.
class PlayerWindow : public QWidget {
  Q_OBJECT
 public:
  // appFolder holds the catalogue file, the settings file and the picture
  // cache, as the executable's folder does for the installed program.
  PlayerWindow(Playback* playback, const QString& appFolder, QWidget* parent = nullptr);
  ~PlayerWindow() override;

  Playback* playback() const { return playback_; }

  // Start-up: the tag object, the state flags, the catalogue.
  void firstRun();

  // ---- the track list and loading (track_list.cpp) ----
  void onTrackChosen();
  void onOpenClicked();
  // Files dropped on the window (or chosen in the Open dialog), as full
  // paths in drop order: they join the list and the first of them plays.
  void onFilesDropped(const QStringList& files);

  // ---- transport (transport.cpp) ----
  void onTransportClicked(TransportButton button);
  void onAutoContinueClicked();
  // The user moved the position bar: the track plays from there.
  void onPositionChanged();
  void onPositionBarPressed(Qt::MouseButton button, int x, int y);
  void onVolumeChanged();
  // Left and Right, Step and Back: seconds on or back, and play.
  void seekBy(int ms);
  static constexpr int kSeekStepMs = 5000;
  // The scroller's heartbeat: downloaded pictures, the colour and one pixel
  // of the credits.
  void onTick();

  // ---- scroller ----
  void onSpeedChanged();
  void onLetterSizeChanged();
  void onTextColourChosen();
  void onSurfaceMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers, const QPoint& windowPos);
  void onSurfaceMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                          const QPoint& windowPos);
  void onSurfaceMouseUp();
  void onSurfaceMouseLeave();
  void onSurfaceDoubleClick();
  void onSurfaceWheel(int delta, const QPoint& globalPos);
  void onResize();
  void resumeScroll();

  // ---- details ----
  void refreshTrackDetails(bool resetPosition);
  void composeDetails();
  void sizeDetailsPanel();
  static void placeLabel(ScrollLabel* label, const QString& text, int top, int left, int width,
                         int height);

  // ---- keyboard, context menu and Open dialog (window_keys.cpp) ----
  // Chooses MP3 files and playlists and hands them over as a drop does.
  void openFilesDialog();
  void showContextMenu(const QPoint& globalPos);
  QAction* openAction() const { return openAction_; }

  // ---- layout rules ----
  void updatePanelsVisibility();
  void onToolsClicked();
  void onAboutClicked();

  // ---- slideshow ----
  void fillSlideshow();
  // The picture loader last started.
  web::TPictureLoader PictureLoader;
  // The picture cache: "Data" in the application folder unless set elsewhere.
  QString pictureCacheFolder() const { return cacheFolder_; }
  void setPictureCacheFolder(const QString& folder) { cacheFolder_ = folder; }

  // ---- catalogue grid ----
  void onCatalogueCheckToggled();
  void onCatalogueNameEdited();
  void onCatalogueDragStart();
  // Points in the grid's viewport coordinates.
  bool onCatalogueDragOver(const QPoint& viewportPos);
  void onCatalogueDrop(const QPoint& viewportPos);
  // The rows changed behind the grid (a load).
  void refreshCatalogueGrid();
  // The grid's width: the design's, or what its names need when that is more.
  void fitCatalogueGrid();
  static constexpr int kGridDesignWidth = 185;
  CatalogueModel* catalogueModel() { return catalogueModel_; }

  // ---- settings file ----
  void onSettingsRestored() {}

  // ---- a later start's files (hand_off.cpp) ----
  // Restores the window from minimised and brings it to the front, with the
  // strip question over it when that is open. The activation is what the
  // desktop gave the start that asks: without it a display server may only
  // mark the window as wanting attention.
  void bringToFront(const platform::TActivation& activation = {});
  // Names the arguments that cannot be played (missing, folders, other
  // formats) in one error box once the window is up.
  void reportUnplayableArguments(const QStringList& arguments);

  // The window's state, as the scroller and the slideshow keep it.
  bool isDown() const { return isDown_; }
  bool isDisplayWikiImages() const { return isDisplayWikiImages_; }
  void setIsDisplayWikiImages(bool on) { isDisplayWikiImages_ = on; }
  bool isChanged() const { return isChanged_; }
  void setIsChanged(bool on) { isChanged_ = on; }
  bool isScroll() const { return isScroll_; }
  void setIsScroll(bool on) { isScroll_ = on; }
  // Pictures the loader has published and the tick has not taken yet.
  bool isDownLoadingImages() const { return isDownLoadingImages_; }
  void setIsDownLoadingImages(bool on) { isDownLoadingImages_ = on; }
  int endIndex() const { return endIndex_; }
  void setEndIndex(int index) { endIndex_ = index; }

  // The window's parts, for the code around the window and its tests.
  QWidget* topBar() const { return topBar_; }
  QComboBox* trackListBox() const { return trackListBox_; }
  ImageButton* openButton() const { return openButton_; }
  TrackSlider* speedBar() const { return speedBar_; }
  ImageButton* smallLettersIcon() const { return smallLettersIcon_; }
  TrackSlider* letterSizeBar() const { return letterSizeBar_; }
  ImageButton* largeLettersIcon() const { return largeLettersIcon_; }
  ColourBox* textColourBox() const { return textColourBox_; }
  ImageButton* toolsButton() const { return toolsButton_; }
  ImageButton* aboutButton() const { return aboutButton_; }
  QWidget* detailsPanel() const { return detailsPanel_; }
  Slideshow* slideshow() const { return slideshow_; }
  ScrollLabel* slideshowCredits() const { return slideshowCredits_; }
  ScrollLabel* detailsNames() const { return detailsNames_; }
  ScrollLabel* detailsValues() const { return detailsValues_; }
  ScrollLabel* credits() const { return credits_; }
  CatalogueGrid* catalogueGrid() const { return catalogueGrid_; }
  QWidget* bottomBar() const { return bottomBar_; }
  QToolButton* autoContinueButton() const { return autoContinueButton_; }
  TrackSlider* positionBar() const { return positionBar_; }
  ImageButton* volumeIcon() const { return volumeIcon_; }
  TrackSlider* volumeBar() const { return volumeBar_; }
  TransportButtons* transportButtons() const { return transportButtons_; }
  TickTimer* tickTimer() const { return tickTimer_; }
  // The credits' lines and the property names' lines, which size the labels.
  TextLines& creditsLines() { return creditsLines_; }
  TextLines& detailsNameLines() { return detailsNameLines_; }

  // The auto-continue button's image: 1 on, 0 off; the playback follows it.
  int autoContinueIndex() const { return playback_->autoContinue() ? 1 : 0; }
  void setAutoContinueIndex(int index);

  tags::TID3v2* id3v2() { return id3v2_.get(); }
  TPropertyCatalogue& catalogue() { return catalogue_; }
  const std::u16string& artist() const { return details_.Artist(); }
  const std::u16string& lyrics() const { return details_.Lyrics(); }
  const QString& appFolder() const { return appFolder_; }

  // The window's colour (the scroller label's background follows it).
  QColor windowColor() const;

  // Whether the credits show timed lyrics and follow the playing position.
  bool isLyricsTimed() const { return timed_ && timed_->active(); }
  const TTimedLyricsFound& timedLyrics() const { return timed_->Found; }
  // The credits' line being sung, -1 before the first or without timed lyrics.
  int currentLyricsLine() const;
  // Puts the credits where the playing position has them; the roll's timer
  // calls it, and anything that moves the position may.
  void followLyrics();
  // "[" and "]": the lyrics come steps of 0.1 s sooner (-1) or later (+1).
  void shiftLyrics(int steps);
  std::int64_t lyricsShift() const { return timed_->Roll.Shift(); }
  QLabel* lyricsShiftNote() const { return timed_->ShiftNote; }
  // The lyrics the credits show, as plain text: the timed lines, those from
  // the network or the file's own; empty when there are none.
  QString shownLyricsText() const;
  // Whether the credits show lyrics from the network (online_lyrics_view.cpp).
  bool isShowingOnlineLyrics() const { return timed_ && timed_->ShownOnline; }
  // Writes the lyrics from the network into the track's file: the timed
  // lines and a plain copy, or the plain text.
  void saveLyricsIntoFile();
  // Shows the track's timed lyrics of another language and description, and
  // keeps the choice for the track (lyrics_menu.cpp).
  void showLyricsVersion(const TLyricsFrameKey& key);
  // "Time the lyrics…": the track's plain lyrics timed by tapping along.
  void timeTheLyrics();
  // The tap-along view while it is open.
  TapAlongView* tapAlongView() const { return tapAlongView_; }

  // The language the settings file chooses for the next start ("he", "en"),
  // empty when the locale decides; the context menu offers the choice.
  QString languageChoice();
  void setLanguageChoice(const QString& code);
  void addLanguageMenuItems(QMenu& menu);
  // ---- end of the interface's language ----

  // ---- time readout, repeat and shuffle (play_modes.cpp) ----

  // Elapsed (or remaining) time and length beside the position bar; a click
  // switches between the two.
  ImageButton* timeReadout() const { return timeReadout_; }
  QToolButton* repeatButton() const { return repeatButton_; }
  QToolButton* shuffleButton() const { return shuffleButton_; }
  void onTimeReadoutClicked();
  void updateTimeReadout();
  TTimeReadoutMode timeReadoutMode() const { return playOptions_.TimeReadout; }
  // Off, all, one, off...
  void onRepeatClicked();
  void onShuffleClicked();
  // Desktop notifications on a track change; kept in the settings file.
  bool notificationsOn() const { return playOptions_.Notifications; }
  void setNotificationsOn(bool on);
  // Gapless play and ReplayGain, handed to the playback and kept in the
  // settings file; the context menu offers them (AddSoundMenuItems).
  void setGaplessOn(bool on);
  void setReplayGain(const TReplayGainSettings& settings);
  void addSoundMenuItems(QMenu& menu);

  // Where the list and the lyrics' timing shifts are kept. Without one the
  // list is not kept and the shifts go to the application folder.
  void setStateFolder(const QString& folder) { stateFolder_ = folder; }
  // The list of the last close, its track loaded paused at its position; a
  // list handed over meanwhile stays as it is. A broken file is said.
  void restoreTrackList();
  // Keeps the list, the entry playing and its position for the next start;
  // what went wrong, empty when nothing did.
  QString saveTrackList();
  // What the last close could not keep, said once when the window is up.
  void showWhatTheLastCloseLost();

  // The files with each playlist among them replaced by its entries (with
  // their titles) and each folder by the MP3 files under it; what was
  // skipped, or could not be read, is said in one message.
  std::vector<TPlaylistEntry> expandSources(const QStringList& sources);
  // Writes the track list as an M3U8 playlist the user names, each entry
  // with its length and "Artist - Title".
  void saveTrackListAs();
  // Chooses a folder and hands it over as a drop does (Ctrl+Shift+O).
  void openFolderDialog();
  // "Jump to track" (Ctrl+J, J); the dialog while it is open.
  void jumpToTrack();
  JumpToTrack* jumpDialog() const { return jumpDialog_; }
  // The entry the drop-down shows chosen: removed, or queued to play next.
  void removeChosenEntry();
  void queueChosenEntry();

  // The part of the window the credits scroll over: below the details panel,
  // left of the catalogue grid while the tool set shows.
  QWidget* scrollArea() const { return scrollArea_; }
  // The smallest letter size the credits take: the desktop's small font.
  static int smallestLetterSize();

  // The question before the first strip, while it is open.
  QMessageBox* stripQuestion() const { return stripQuestion_; }

  // F1: the keys the window answers to, in a box that does not block.
  void showKeys();
  QDialog* keysBox() const { return keysBox_; }
  // The position bar's narrowest: its handle still moves far enough to seek.
  static constexpr int kPositionBarMinWidth = 120;

 signals:
  // The lyrics the window shows for a file (the timed lines, those from the
  // network or the file's own), as plain text; empty when it shows none.
  void lyricsChanged(const QString& fileName, const QString& text);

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

  // Tab and Shift+Tab: the bars show while the keyboard goes through them.
  bool focusNextPrevChild(bool next) override;

 private:
  Playback* playback_;

  // State fields.
  bool isDown_ = false;
  bool isDisplayWikiImages_ = false;
  bool isChanged_ = false;
  bool isScroll_ = false;
  bool isLoading_ = false;
  int saveSpeed_ = 0, saveTop_ = 0, saveY_ = 0;
  bool isDownLoadingImages_ = false;
  int endIndex_ = 0;
  // The window's first-run flag (1 while FirstRun is in progress).
  int firstRunTag_ = 0;

  // The window's parts.
  QWidget* topBar_ = nullptr;
  QComboBox* trackListBox_ = nullptr;
  ImageButton* openButton_ = nullptr;
  TrackSlider* speedBar_ = nullptr;
  ImageButton* smallLettersIcon_ = nullptr;
  TrackSlider* letterSizeBar_ = nullptr;
  ImageButton* largeLettersIcon_ = nullptr;
  ColourBox* textColourBox_ = nullptr;
  ImageButton* toolsButton_ = nullptr;
  ImageButton* aboutButton_ = nullptr;
  QWidget* detailsPanel_ = nullptr;
  Slideshow* slideshow_ = nullptr;
  ScrollLabel* slideshowCredits_ = nullptr;
  ScrollLabel* detailsNames_ = nullptr;
  ScrollLabel* detailsValues_ = nullptr;
  ScrollLabel* credits_ = nullptr;
  CatalogueGrid* catalogueGrid_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  QToolButton* autoContinueButton_ = nullptr;
  TrackSlider* positionBar_ = nullptr;
  ImageButton* volumeIcon_ = nullptr;
  TrackSlider* volumeBar_ = nullptr;
  TransportButtons* transportButtons_ = nullptr;
  TickTimer* tickTimer_ = nullptr;
  TextLines creditsLines_;
  TextLines detailsNameLines_;
  QAction* openAction_ = nullptr;
  QAction* playPauseAction_ = nullptr;
  QAction* nextAction_ = nullptr;
  QAction* previousAction_ = nullptr;
  QAction* toolsAction_ = nullptr;

  void buildComponents();
  QWidget* buildTopBar();
  QLayout* buildMiddle();
  void buildCredits();
  QWidget* buildBottomBar();
  void buildTimers();
  // Design values a first start shows before any settings exist.
  void showFirstStartValues();
  void connectParts();
  void connectPlayback();
  void setUpKeys();
  // A right click that did not move opens the context menu.
  void rightButtonPressed(const QPoint& windowPos);
  void rightButtonReleased(const QPoint& windowPos);
  QPoint rightPress_{-1000, -1000};
  void routeMouse(QWidget* control);

  // What the window does when the playback changes (transport.cpp).
  void onAboutToOpen(const QString& fileName);
  void onTrackChanged();
  void onStateChanged(Playback::State state);
  void onPlaybackPosition(std::int64_t ms);
  void onLengthChanged(std::int64_t ms);
  void onOpenFailed(const QString& fileName, const QString& reason);
  void onModesChanged();
  // The bar shows a position without seeking.
  void showPosition(std::int64_t ms);
  // The tick runs while a track plays and no button is held on the credits.
  void runTickWhilePlaying();
  // The file the window's details are of.
  QString shownFile_;

  void setLabelColor(ScrollLabel* label, const QColor& colour);
  // Picture stripping before a load; failures are reported, never raised.
  void stripPictures(const QString& fileName);
  // Case-folded names of files whose stripping failed and was reported.
  std::set<QString> stripFailures_;
  // One pixel of the scroller, done by the tick.
  void scrollStep();
  // The pointer is over the window (children included), as the window's
  // enter and leave events last said; the hover rule follows it.
  bool pointerInside_ = false;
  // A popup the pointer left the window for is closing.
  bool popupClosing_ = false;
  // A move over the window or a control that routes its mouse to it.
  void pointerMoved(Qt::MouseButtons buttons);
  // Sees a popup of the window close that the pointer left the window for.
  class PopupWatch : public QObject {
   public:
    explicit PopupWatch(PlayerWindow* window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    PlayerWindow* window_;
  };
  PopupWatch popupWatch_{this};
  // The window's background colour, asked for at every tick; looked up again
  // when the palette, the style or the window's activation changes.
  mutable QColor windowColor_;
  // Bring-to-front requests close together raise the window once more at the end.
  QTimer frontTimer_;
  bool frontAgain_ = false;
  platform::TActivation frontActivation_;
  // Slideshow operations the tick and the transport use.
  void addSlideshowPictures(const QStringList& paths);
  void stopSlideshowRotation();
  void startPictureLoader(const QString& artist, const QString& cacheFolder);

  void setUpCatalogueGrid();
  void showCatalogueLoadProblem();
  void reportCatalogueSaveProblem();
  // Save problems are shown once each, not at every check box.
  std::u16string lastSaveProblem_;
  CatalogueModel* catalogueModel_ = nullptr;
  std::unique_ptr<TSettingsStorage> settingsStorage_;
  std::unique_ptr<WindowSettings> windowSettings_;

  QString appFolder_;
  QString cacheFolder_;
  std::unique_ptr<tags::TID3v2> id3v2_;
  TPropertyCatalogue catalogue_;
  TTrackDetails details_;

  // ---- timed lyrics: the credits follow the song (timed_credits.cpp) ----

  void setUpTimedLyrics();
  void findTrackLyrics();
  // The scroll text with the lyrics replaced by the timed lines, when timed.
  QString timedScrollText(const QString& scroll, const QString& untimedLyrics);
  void placeLyricsLines();
  bool timedMouseDown(Qt::MouseButton button, const QPoint& windowPos);
  bool timedMouseMove(const QPoint& windowPos);
  bool timedMouseUp();
  bool timedDoubleClick();
  void askOnlineLyrics();
  // A short note over the credits that goes by itself.
  void showLyricsNote(const QString& text);
  void addLyricsMenuItems(QMenu& menu);
  std::unique_ptr<TimedCredits> timed_;
  QPointer<TapAlongView> tapAlongView_;
  // ---- end of timed lyrics ----

  // ---- the interface's language (language_menu.cpp) ----

  void setUpPlayModes();
  void showPlayModes();
  void writePlayOptions();
  ImageButton* timeReadout_ = nullptr;
  // What the readout's text was made from: open, the second, the length's
  // second (-1 unknown) and the mode. It changes about once a second.
  std::array<std::int64_t, 4> readoutMadeFrom_{};
  QToolButton* repeatButton_ = nullptr;
  QToolButton* shuffleButton_ = nullptr;
  TPlayerOptions playOptions_;

  // ---- the track list kept across starts (kept_track_list.cpp) ----

  void reportUnsaved(const QStringList& problems);
  QString stateFolder_;

  // ---- playlists, folders and editing the list (playlists.cpp) ----

  void addListMenuItems(QMenu& menu);
  QPointer<JumpToTrack> jumpDialog_;

  // ---- the credits fit the scroll area (credits_fit.cpp) ----

  // The labels as wide as the scroll area, their lines wrapped to it.
  void fitCreditsWidth();
  // The labels as high as their rows.
  void fitCreditsHeight();
  // A roll at rest shows no strip of a row at the scroll area's top.
  void settleCredits();
  int wholeRowsTopOfCredits(int top);
  bool creditsAtRest() const;
  QWidget* scrollArea_ = nullptr;

  // ---- asking once before the first strip (strip_consent.cpp) ----

  // Whether a file may be stripped now. The first time it asks, and until the
  // answer comes nothing is stripped; the answer applies from then on.
  bool mayStripPictures();
  // Asked once the window is on the screen, over it.
  void askAboutStripping();
  // A close while the question is open leaves the files alone for this run
  // and asks again next start.
  void dropStripQuestion();
  QPointer<QMessageBox> stripQuestion_;
  bool stripQuestionWaiting_ = false;

  // ---- screen readers and the keyboard (control_names.cpp, keyboard_reach.cpp) ----

  // Every control's name and description for assistive tools, in one place.
  void nameControls();
  // Tab order, what takes the focus, the ring that shows it, and F1.
  void setUpKeyboardReach();
  QPointer<QDialog> keysBox_;
  // The keyboard moved the focus since the pointer last left the window.
  bool keyboardInside_ = false;
};

}  // namespace varlo::player::ui
