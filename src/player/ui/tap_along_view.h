// "Time the lyrics…": the track plays from its start and the user taps along,
// a line (Space, or the large button) or a word (Shift+Space) at a time, as
// they are sung. Nothing is written until Save: an ".lrc" beside the track,
// or the track's own synchronised lyrics frame when "Save into the file" is
// ticked.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "player/lyrics_language.h"
#include "player/playback.h"
#include "player/tap_along.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace varlo::player::ui {

// What the view times: the track, its plain lyrics (empty: the user pastes
// them) and what the saved lyrics are labelled with.
struct TapAlongTrack {
  QString FileName;  // as the playback has it
  std::u16string Text;
  // The plain lyrics frame the text comes from; the synchronised frame is
  // written with the same language and description.
  TLyricsFrameKey Key;
  std::u16string Artist, Title, Album;
};

class TapAlongView : public QDialog {
  Q_OBJECT
 public:
  // Backspace takes back the last stamp and goes this far back.
  static constexpr int kTakeBackSeekMs = 3000;
  static constexpr int kSeekStepMs = 5000;

  TapAlongView(Playback* playback, TapAlongTrack track, QWidget* parent = nullptr);
  ~TapAlongView() override;

  // The parts, for the window's tests and its screenshots.
  const TTapAlong* taps() const { return taps_.get(); }
  QPlainTextEdit* pasteEdit() const { return pasteEdit_; }
  QPushButton* startButton() const { return startButton_; }
  QPushButton* tapButton() const { return tapButton_; }
  QCheckBox* saveIntoFileBox() const { return saveIntoFileBox_; }
  QPushButton* saveButton() const { return saveButton_; }

  // Space, Shift+Space, Backspace, Left and Right, as the keys do.
  void stampLine();
  void stampWord();
  void takeBack();
  void seekBy(int ms);
  // Writes the stamped lines where the user chose.
  void save();

 public slots:
  // With stamps not saved, asks first.
  void reject() override;

 signals:
  // The timed lyrics of the file are written; the window shows them.
  void saved(const QString& fileName);

 private:
  QWidget* buildPastePage();
  QWidget* buildTimingPage();
  // Takes the lines and plays the track from its start.
  void start(const std::u16string& text);
  void onPosition(std::int64_t ms);
  void onTrackChanged();
  // Shows the stamps: the list, the line being timed, the next one.
  void showTaps();
  bool writeLrc(const std::string& path);
  void leave();

  Playback* playback_;
  TapAlongTrack track_;
  std::string trackPath_;
  std::unique_ptr<TTapAlong> taps_;
  bool timing_ = false;
  bool trackGone_ = false;

  QStackedWidget* pages_ = nullptr;
  QPlainTextEdit* pasteEdit_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QLabel* nowLabel_ = nullptr;
  QLabel* nextLabel_ = nullptr;
  QTreeWidget* linesView_ = nullptr;
  QPushButton* tapButton_ = nullptr;
  QPushButton* wordButton_ = nullptr;
  QPushButton* takeBackButton_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QCheckBox* saveIntoFileBox_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QList<QAction*> keys_;
};

}  // namespace varlo::player::ui
