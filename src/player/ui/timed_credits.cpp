// The credits in time with the song: with timed lyrics the roll follows the
// playing position instead of the speed tick, the line being sung stands at
// the reading height in full colour and the others are dimmed. A drag moves
// the text for a while, a click on a line seeks there, "[" and "]" fix the
// timing of badly timed lyrics for that file.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeySequence>
#include <algorithm>
#include <climits>
#include <cmath>

#include "player/ui/line_images.h"
#include "player/ui/player_window.h"
#include "player/ui/scroller_surface.h"
#include "tags/text_codec.h"

namespace varlo::player::ui {

namespace {

// Often enough that the text glides; a step that moves no pixel draws nothing.
constexpr int kFollowIntervalMs = 33;
constexpr int kShiftNoteMs = 2000;

QString shiftText(std::int64_t ms) {
  // A true minus sign: a hyphen reads as a dash beside the number.
  const QString sign =
      ms > 0 ? QStringLiteral("+") : (ms < 0 ? QStringLiteral("\u2212") : QString());
  return PlayerWindow::tr("Lyrics %1%2 s")
      .arg(sign, QString::number(std::abs(static_cast<double>(ms)) / 1000.0, 'f', 1));
}

}  // namespace

void PlayerWindow::setUpTimedLyrics() {
  timed_ = std::make_unique<TimedCredits>();
  timed_->Clock.start();
  timed_->Timer.setInterval(kFollowIntervalMs);
  connect(&timed_->Timer, &QTimer::timeout, this, [this] { followLyrics(); });
  timed_->ClickTimer.setSingleShot(true);
  connect(&timed_->ClickTimer, &QTimer::timeout, this, [this] {
    const int line = timed_->ClickedLine;
    timed_->ClickedLine = -1;
    if (line < 0 || !isLyricsTimed() || !playback_->isOpen()) return;
    playback_->seek(std::max<std::int64_t>(0, timed_->Roll.LineTime(line)));
    playback_->play();
    followLyrics();
  });

  auto* sooner = new QAction(tr("Lyrics 0.1 s sooner"), this);
  sooner->setShortcut(QKeySequence(Qt::Key_BracketLeft));
  sooner->setShortcutContext(Qt::WindowShortcut);
  addAction(sooner);
  connect(sooner, &QAction::triggered, this, [this] { shiftLyrics(-1); });
  auto* later = new QAction(tr("Lyrics 0.1 s later"), this);
  later->setShortcut(QKeySequence(Qt::Key_BracketRight));
  later->setShortcutContext(Qt::WindowShortcut);
  addAction(later);
  connect(later, &QAction::triggered, this, [this] { shiftLyrics(1); });

  timed_->ShiftNote = new QLabel(this);
  timed_->ShiftNote->setObjectName(QStringLiteral("lyricsShiftNote"));
  // Over the scroll area, which on X is a window of its own: the note needs
  // one too, or it would be drawn under it, out of sight.
  if (scrollArea_->testAttribute(Qt::WA_NativeWindow))
    timed_->ShiftNote->setAttribute(Qt::WA_NativeWindow);
  if (auto* surface = qobject_cast<ScrollerSurface*>(scrollArea_))
    surface->addOverlay(timed_->ShiftNote);
  timed_->ShiftNote->setStyleSheet(
      QStringLiteral("QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 6px; "
                     "border-radius: 4px; }"));
  timed_->ShiftNote->hide();
  timed_->ShiftNoteTimer.setSingleShot(true);
  connect(&timed_->ShiftNoteTimer, &QTimer::timeout, timed_->ShiftNote, &QWidget::hide);
}

void PlayerWindow::findTrackLyrics() {
  const std::string path = tags::ToUtf8(details_.FileName());
  if (!timed_->ShiftStore) {
    const std::string folder =
        QFile::encodeName(stateFolder_.isEmpty() ? appFolder_ : stateFolder_).toStdString();
    timed_->ShiftStore = std::make_unique<TLyricsShiftStore>(folder);
    timed_->VersionStore = std::make_unique<TLyricsVersionStore>(folder);
  }
  TLyricsPreference preference;
  preference.Pick = timed_->VersionStore->Pick(path);
  timed_->Found = FindTimedLyrics(*id3v2_, path, preference);
  timed_->WordsLine = TimedCredits::kNoWordsLine;
  const bool newTrack = path != timed_->trackPath;
  if (newTrack) {
    timed_->trackPath = path;
    timed_->Online.Stop();
    timed_->OnlineText.clear();
    timed_->OnlineSynced = false;
    timed_->Roll.SetShift(timed_->ShiftStore->Shift(path));
  }
  const bool ownLyrics = timed_->Found.Origin != tloNone ||
                         !QString::fromStdU16String(details_.Lyrics()).trimmed().isEmpty();
  timed_->ShownOnline = !ownLyrics && !timed_->OnlineText.empty();
  if (timed_->ShownOnline && timed_->OnlineSynced)
    timed_->Found.Lyrics = ParseLrc(timed_->OnlineText);
  if (newTrack && !ownLyrics) askOnlineLyrics();
  // A lyrics file that cannot be used is said once, not kept quiet.
  if (newTrack && !timed_->Found.Message.empty())
    showLyricsNote(QString::fromStdString(timed_->Found.Message));
  timed_->Placed = false;
  const bool timed = isLyricsTimed();
  if (timed && timed_->SpeedHint.isNull()) timed_->SpeedHint = speedBar_->toolTip();
  speedBar_->setEnabled(!timed);
  if (timed) {
    speedBar_->setToolTip(tr("The lyrics are timed: the text follows the song, not this speed"));
    timed_->Timer.start();
  } else {
    if (!timed_->SpeedHint.isNull()) speedBar_->setToolTip(timed_->SpeedHint);
    timed_->Timer.stop();
    timed_->ClickTimer.stop();
    credits_->setHighlightLine(-1);
    slideshowCredits_->setHighlightLine(-1);
  }
}

QString PlayerWindow::timedScrollText(const QString& scroll, const QString& untimedLyrics) {
  timed_->Placed = false;
  if (!isLyricsTimed() && !timed_->ShownOnline) return scroll;
  // The details lines come first and keep their places; the lyrics after
  // them are the timed lines.
  const QString details = scroll.endsWith(untimedLyrics)
                              ? scroll.left(scroll.size() - untimedLyrics.size())
                              : QString();
  if (!isLyricsTimed()) {
    QString plain = QString::fromStdU16String(timed_->OnlineText);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return details + QStringLiteral("\r\n") + plain;
  }
  timed_->FirstLine = details.isEmpty() ? 0 : static_cast<int>(splitLines(details).size()) - 1;
  QStringList lines;
  for (const TTimedLine& line : timed_->Found.Lyrics.Lines)
    lines << QString::fromStdU16String(line.Text);
  return details + lines.join(QStringLiteral("\r\n"));
}

void PlayerWindow::placeLyricsLines() {
  const auto& source = timed_->Found.Lyrics.Lines;
  std::vector<TRollLine> lines;
  lines.reserve(source.size());
  const double pitch = credits_->linePitch();
  // A wrapped line is one line of the song however many rows it takes.
  for (std::size_t i = 0; i < source.size(); ++i) {
    const int line = timed_->FirstLine + static_cast<int>(i);
    lines.push_back(
        {source[i].TimeMs, credits_->lineTop(line), pitch * std::max(1, credits_->lineRows(line))});
  }
  // The reading height is the scroll area's: the bars and the details panel
  // above it would hide a line placed by the window's height.
  const double area = scrollArea_->height();
  // The text starts where a load puts it, unless the first line already lies
  // above the reading height: then it waits there instead of moving down.
  const double firstAtReading =
      lines.empty() ? 0 : lines.front().Top + lines.front().Height / 2 - kReadingHeight * area;
  timed_->Roll.SetLines(lines);
  timed_->Roll.SetArea(area, std::min(0.0, firstAtReading));
  timed_->PlacedFontSize = credits_->fontSize();
  timed_->PlacedHeight = scrollArea_->height();
  timed_->PlacedLabelHeight = credits_->height();
  timed_->PlacedWidth = credits_->width();
  timed_->Placed = true;
}

void PlayerWindow::followLyrics() {
  if (!isLyricsTimed()) return;
  if (!timed_->Placed || timed_->PlacedFontSize != credits_->fontSize() ||
      timed_->PlacedHeight != scrollArea_->height() ||
      timed_->PlacedLabelHeight != credits_->height() || timed_->PlacedWidth != credits_->width())
    placeLyricsLines();
  const std::int64_t position = playback_->position();
  const TRollPosition at = timed_->Roll.At(position, timed_->now());
  int top = static_cast<int>(std::lround(scrollArea_->y() - at.Offset));
  if (creditsAtRest()) top = wholeRowsTopOfCredits(top);
  if (credits_->top() != top) {
    credits_->setTop(top);
    slideshowCredits_->setTop(top);
  }
  const std::vector<TTimedLine>& lines = timed_->Found.Lyrics.Lines;
  const int current = at.CurrentLine;
  if (current != timed_->WordsLine) {
    timed_->WordsLine = current;
    timed_->Words.clear();
    if (current >= 0)
      for (const TTimedWord& w : lines[static_cast<std::size_t>(current)].Words)
        timed_->Words.push_back({static_cast<int>(w.Start), static_cast<int>(w.Length)});
  }
  const int line = current >= 0 ? timed_->FirstLine + current : -1;
  credits_->setHighlightLine(line, timed_->Words);
  slideshowCredits_->setHighlightLine(line, timed_->Words);
  if (timed_->Words.empty()) return;
  // The words are lit as they are sung, by the lyrics' own times.
  const TWordFill fill =
      WordFillAt(lines[static_cast<std::size_t>(current)], position - timed_->Roll.Shift());
  credits_->setSung(fill.Word, fill.Fraction);
  slideshowCredits_->setSung(fill.Word, fill.Fraction);
}

QString PlayerWindow::shownLyricsText() const {
  if (isLyricsTimed()) {
    QStringList lines;
    for (const TTimedLine& line : timed_->Found.Lyrics.Lines)
      lines << QString::fromStdU16String(line.Text);
    return lines.join(u'\n');
  }
  if (timed_ && timed_->ShownOnline) return QString::fromStdU16String(timed_->OnlineText);
  return QString::fromStdU16String(details_.Lyrics());
}

int PlayerWindow::currentLyricsLine() const {
  return isLyricsTimed() ? credits_->highlightLine() : -1;
}

void PlayerWindow::shiftLyrics(int steps) {
  if (!isLyricsTimed()) return;
  const std::int64_t shift = std::clamp<std::int64_t>(
      timed_->Roll.Shift() + steps * kLyricsShiftStepMs, -kMaxLyricsShiftMs, kMaxLyricsShiftMs);
  timed_->Roll.SetShift(shift);
  QString note = shiftText(shift);
  std::string error;
  if (timed_->ShiftStore && !timed_->ShiftStore->SetShift(timed_->trackPath, shift, error))
    note += QLatin1Char('\n') +
            tr("(not kept for the next start: %1)").arg(QString::fromStdString(error));
  showLyricsNote(note);
  followLyrics();
}

void PlayerWindow::showLyricsNote(const QString& text) {
  QLabel* label = timed_->ShiftNote;
  label->setText(text);
  label->adjustSize();
  label->move((width() - label->width()) / 2, height() * 2 / 3);
  label->raise();
  label->show();
  timed_->ShiftNoteTimer.start(kShiftNoteMs);
}

bool PlayerWindow::timedMouseDown(Qt::MouseButton button, const QPoint& windowPos) {
  if (!isLyricsTimed() || button != Qt::LeftButton) return false;
  // The roll counts from the scroll area's top.
  const int y = windowPos.y() - scrollArea_->y();
  timed_->Roll.Press(y, timed_->now());
  timed_->LastY = y;
  return true;
}

bool PlayerWindow::timedMouseMove(const QPoint& windowPos) {
  if (!isLyricsTimed() || !timed_->Roll.Dragging()) return false;
  const int y = windowPos.y() - scrollArea_->y();
  timed_->Roll.Move(y, timed_->now());
  timed_->LastY = y;
  followLyrics();
  return true;
}

bool PlayerWindow::timedMouseUp() {
  if (!isLyricsTimed() || !timed_->Roll.Dragging()) return false;
  const int line = timed_->Roll.Release(timed_->LastY, timed_->now());
  if (line >= 0) {
    // A second click makes it a double-click, which has its own meaning.
    timed_->ClickedLine = line;
    timed_->ClickTimer.start(QApplication::doubleClickInterval());
  }
  followLyrics();
  return true;
}

bool PlayerWindow::timedDoubleClick() {
  if (!isLyricsTimed()) return false;
  timed_->ClickTimer.stop();
  timed_->ClickedLine = -1;
  // The top of the text, as untimed: held there as a drag leaves it, then
  // back to the song.
  const double offset = -credits_->top();
  const std::int64_t now = timed_->now();
  timed_->Roll.Press(0, now);
  timed_->Roll.Move(offset, now);
  timed_->Roll.Release(offset, now);
  followLyrics();
  return true;
}

}  // namespace varlo::player::ui
