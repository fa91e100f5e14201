// What the window keeps while the credits follow timed lyrics: the lines,
// where they stand in the credits text, the roll with the user's drags and
// clicks, the timing shift, and the timers that move and show it.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/lrc_lyrics.h"
#include "player/lyrics_roll_control.h"
#include "player/lyrics_shift_store.h"
#include "player/lyrics_version_store.h"
#include "player/timed_lyrics_source.h"
#include "player/ui/line_images.h"
#include "web/online_lyrics.h"

namespace varlo::player::ui {

struct TimedCredits {
  TTimedLyricsFound Found;
  // The track the lyrics belong to, as the shift store keys it.
  std::string trackPath;
  // The credits' line where the lyrics begin (the details lines come first).
  int FirstLine = 0;
  TLyricsRollControl Roll;
  // What the roll's lines were placed for; a change places them again.
  int PlacedFontSize = -1, PlacedHeight = -1, PlacedLabelHeight = -1, PlacedWidth = -1;
  bool Placed = false;
  // Moves the roll while timed lyrics are shown.
  QTimer Timer;
  QElapsedTimer Clock;
  // A click waits out the double-click interval before it seeks.
  QTimer ClickTimer;
  int ClickedLine = -1;
  int LastY = 0;
  // The shift shown briefly after "[" or "]".
  QPointer<QLabel> ShiftNote;
  QTimer ShiftNoteTimer;
  std::unique_ptr<TLyricsShiftStore> ShiftStore;
  // The language picked for each track with timed lyrics in several.
  std::unique_ptr<TLyricsVersionStore> VersionStore;
  // The words of the lyrics line being sung (WordsLine), as the labels take them.
  std::vector<WordSpan> Words;
  int WordsLine = kNoWordsLine;
  static constexpr int kNoWordsLine = -2;
  QString SpeedHint;
  // Lyrics from the network for a track without its own, never written into
  // the file unless the user asks; shown while ShownOnline.
  std::u16string OnlineText;
  bool OnlineSynced = false;
  bool ShownOnline = false;
  // Declared last: it goes first, before anything its delivery touches.
  web::TOnlineLyricsLoader Online;

  bool active() const { return !Found.Lyrics.Lines.empty(); }
  std::int64_t now() const { return Clock.isValid() ? Clock.elapsed() : 0; }
};

}  // namespace varlo::player::ui
