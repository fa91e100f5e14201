/*
 * A dialog for timing lyric lines while the track plays: it opens on a paste page when the track
 * has no lines, and otherwise goes straight to timing. start() builds a TTapAlong from the lines,
 * enables the keyboard actions and restarts playback from zero. Every stamp, from a key or a
 * button, passes the playback position to TTapAlong, and showTaps() then refreshes the list, the
 * labels and the buttons from its state. If another file starts playing, stamping stops but the
 * lines timed so far can still be saved. save() writes into the track's tag or an .lrc file, and
 * leave() emits saved and closes.
 */
#include "player/ui/tap_along_view.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "player/file_names.h"
#include "player/ui/message_box.h"
#include "tags/text_codec.h"

namespace varlo::player::ui {

namespace {

// These values must match the order in which the constructor adds the pages.
enum Page { pgPaste = 0, pgTiming = 1 };

// "03:07.25", as the lines are stamped.
QString stampText(std::int64_t ms) {
  // Negative times show as zero. For 187250 ms: 187250/60000 = 3, 187 % 60 = 7 and 18725 % 100 =
  // 25, giving "03:07.25". The fields are hundredths of a second, and minutes past 99 take more
  // digits.
  ms = std::max<std::int64_t>(0, ms);
  return QStringLiteral("%1:%2.%3")
      .arg(ms / 60000, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 10 % 100, 2, 10, QLatin1Char('0'));
}

QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  // The keys stamp; Space on a focused button would press it as well.
  b->setFocusPolicy(Qt::NoFocus);
  // Without auto-default, Enter in the dialog presses none of these buttons.
  b->setAutoDefault(false);
  return b;
}

// The line with the words stamped so far in the highlight colour.
QString lineWithStampedWords(const TTapAlong& taps, int line, const QColor& lit) {
  const QString text = QString::fromStdU16String(taps.Line(line));
  const auto& words = taps.Words(line);
  // A line with a line time but no word times still lights its first word. With 4 words and 2 word
  // times, the text up to the start of word 2 is lit; with every word stamped, the whole line is.
  // An untimed line lights nothing.
  const std::size_t stamped =
      taps.LineTime(line) < 0 ? 0 : std::max<std::size_t>(1, taps.WordTimes(line).size());
  // The label shows rich text, so every piece of the line is HTML-escaped.
  if (words.empty() || stamped == 0) return text.toHtmlEscaped();
  const int end = stamped >= words.size() ? static_cast<int>(text.size())
                                          : static_cast<int>(words[stamped].Start);
  return QStringLiteral("<span style=\"color:%1\">%2</span>%3")
      .arg(lit.name(), text.left(end).toHtmlEscaped(), text.mid(end).toHtmlEscaped());
}

}  // namespace

TapAlongView::TapAlongView(Playback* playback, TapAlongTrack track, QWidget* parent)
    : QDialog(parent),
      playback_(playback),
      track_(std::move(track)),
      trackPath_(FileNameBytes(track_.FileName)) {
  setObjectName(QStringLiteral("tapAlongView"));
  setWindowTitle(
      tr("Time the lyrics - %1").arg(ShownFileName(QFileInfo(track_.FileName).fileName())));
  // The dialog deletes itself once closed.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(560, 600);
  auto* root = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->addWidget(buildPastePage());
  pages_->addWidget(buildTimingPage());
  root->addWidget(pages_);

  // The shortcuts stay disabled until start(), so on the paste page Space and Backspace type into
  // the editor instead of stamping.
  const auto key = [this](const QKeySequence& sequence, auto handler) {
    auto* a = new QAction(this);
    a->setShortcut(sequence);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setEnabled(false);
    addAction(a);
    connect(a, &QAction::triggered, this, handler);
    keys_ << a;
  };
  key(QKeySequence(Qt::Key_Space), [this] { stampLine(); });
  key(QKeySequence(Qt::SHIFT | Qt::Key_Space), [this] { stampWord(); });
  key(QKeySequence(Qt::Key_Backspace), [this] { takeBack(); });
  key(QKeySequence(Qt::Key_Left), [this] { seekBy(-kSeekStepMs); });
  key(QKeySequence(Qt::Key_Right), [this] { seekBy(kSeekStepMs); });

  connect(playback_, &Playback::positionChanged, this, [this](std::int64_t ms) { onPosition(ms); });
  connect(playback_, &Playback::trackChanged, this, [this] { onTrackChanged(); });

  // When the track already has lyrics lines, timing and playback from zero begin as soon as the
  // dialog is built.
  if (TapLines(track_.Text).empty()) {
    pages_->setCurrentIndex(pgPaste);
    pasteEdit_->setFocus();
  } else {
    start(track_.Text);
  }
}

TapAlongView::~TapAlongView() = default;

QWidget* TapAlongView::buildPastePage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* hint = new QLabel(tr("This track has no lyrics to time. Paste them here, a line as it is "
                             "sung on each line:"),
                          page);
  hint->setWordWrap(true);
  pasteEdit_ = new QPlainTextEdit(page);
  startButton_ = new QPushButton(tr("Start timing"), page);
  startButton_->setEnabled(false);
  connect(pasteEdit_, &QPlainTextEdit::textChanged, this, [this] {
    // Start is enabled only while the pasted text yields at least one line under the same TapLines
    // split that start() uses.
    startButton_->setEnabled(!TapLines(pasteEdit_->toPlainText().toStdU16String()).empty());
  });
  connect(startButton_, &QPushButton::clicked, this, [this] {
    // The pasted text is kept in track_, which is the text handed to SaveTimedLyricsIntoFile on
    // saving.
    track_.Text = pasteEdit_->toPlainText().toStdU16String();
    start(track_.Text);
  });
  layout->addWidget(hint);
  layout->addWidget(pasteEdit_, 1);
  layout->addWidget(startButton_, 0, Qt::AlignRight);
  return page;
}

QWidget* TapAlongView::buildTimingPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  positionLabel_ = new QLabel(page);
  QFont big = positionLabel_->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  positionLabel_->setFont(big);
  nowLabel_ = new QLabel(page);
  nowLabel_->setFont(big);
  nowLabel_->setWordWrap(true);
  nowLabel_->setTextFormat(Qt::RichText);
  nextLabel_ = new QLabel(page);
  nextLabel_->setWordWrap(true);
  // Disabled, the next line is drawn greyed beneath the current one.
  nextLabel_->setEnabled(false);
  linesView_ = new QTreeWidget(page);
  linesView_->setColumnCount(2);
  linesView_->setHeaderLabels({tr("Time"), tr("Line")});
  linesView_->setRootIsDecorated(false);
  // The list never takes focus, so the keys keep reaching the dialog's actions.
  linesView_->setFocusPolicy(Qt::NoFocus);
  linesView_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  linesView_->header()->setStretchLastSection(true);

  tapButton_ = button(tr("Tap: the next line starts now (Space)"), page);
  tapButton_->setMinimumHeight(72);
  tapButton_->setFont(big);
  connect(tapButton_, &QPushButton::clicked, this, [this] { stampLine(); });
  wordButton_ = button(tr("Next word (Shift+Space)"), page);
  connect(wordButton_, &QPushButton::clicked, this, [this] { stampWord(); });
  takeBackButton_ = button(tr("Take back (Backspace)"), page);
  connect(takeBackButton_, &QPushButton::clicked, this, [this] { takeBack(); });
  auto* back = button(tr("5 s back (Left)"), page);
  connect(back, &QPushButton::clicked, this, [this] { seekBy(-kSeekStepMs); });
  auto* on = button(tr("5 s on (Right)"), page);
  connect(on, &QPushButton::clicked, this, [this] { seekBy(kSeekStepMs); });
  auto* tools = new QHBoxLayout();
  for (QPushButton* b : {wordButton_, takeBackButton_, back, on}) tools->addWidget(b);

  statusLabel_ = new QLabel(page);
  saveIntoFileBox_ = new QCheckBox(tr("Save into the file"), page);
  saveIntoFileBox_->setToolTip(
      tr("Into the track's own tag, as synchronised lyrics, instead of an .lrc file beside it"));
  saveButton_ = button(tr("Save"), page);
  saveButton_->setEnabled(false);
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  auto* cancel = button(tr("Cancel"), page);
  // Cancel goes through this class's reject(), which may ask before discarding stamps.
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(saveIntoFileBox_);
  bottom->addWidget(statusLabel_, 1);
  bottom->addWidget(saveButton_);
  bottom->addWidget(cancel);

  layout->addWidget(positionLabel_);
  layout->addWidget(nowLabel_);
  layout->addWidget(nextLabel_);
  layout->addWidget(linesView_, 1);
  layout->addWidget(tapButton_);
  layout->addLayout(tools);
  layout->addLayout(bottom);
  return page;
}

void TapAlongView::start(const std::u16string& text) {
  // A fresh TTapAlong is built on each start, with one list row per line; showTaps depends on row
  // i matching line i.
  taps_ = std::make_unique<TTapAlong>(TapLines(text));
  linesView_->clear();
  for (int i = 0; i < taps_->LineCount(); ++i)
    new QTreeWidgetItem(linesView_, {QString(), QString::fromStdU16String(taps_->Line(i))});
  pages_->setCurrentIndex(pgTiming);
  for (QAction* a : keys_) a->setEnabled(true);
  timing_ = true;
  // Focus moves off the paste editor to the dialog, where the window shortcuts act.
  setFocus();
  playback_->seek(0);
  playback_->play();
  // The position is shown at once instead of waiting for the first positionChanged.
  onPosition(playback_->position());
  showTaps();
}

void TapAlongView::onPosition(std::int64_t ms) {
  if (!timing_) return;
  positionLabel_->setText(
      QStringLiteral("%1 / %2").arg(stampText(ms), stampText(playback_->length())));
}

void TapAlongView::onTrackChanged() {
  // Only a change to a different file counts, and once set, trackGone_ stays set even if the track
  // comes back.
  if (trackGone_ || playback_->currentFile() == track_.FileName) return;
  // Taps would be stamped with another track's time.
  trackGone_ = true;
  for (QAction* a : keys_) a->setEnabled(false);
  for (QPushButton* b : {tapButton_, wordButton_, takeBackButton_}) b->setEnabled(false);
  showTaps();
}

void TapAlongView::stampLine() {
  // Each TTapAlong step returns false when it changed nothing, and then the view is not refreshed.
  if (!timing_ || trackGone_ || !taps_->StampLine(playback_->position())) return;
  showTaps();
}

void TapAlongView::stampWord() {
  if (!timing_ || trackGone_ || !taps_->StampWord(playback_->position())) return;
  showTaps();
}

void TapAlongView::takeBack() {
  if (!timing_ || trackGone_ || !taps_->TakeBack()) return;
  // After a take-back, playback rewinds kTakeBackSeekMs, never below zero, and plays on.
  playback_->seek(std::max<std::int64_t>(0, playback_->position() - kTakeBackSeekMs));
  playback_->play();
  showTaps();
}

void TapAlongView::seekBy(int ms) {
  if (!timing_ || trackGone_) return;
  // Seeks stop at zero; no upper bound is applied here.
  playback_->seek(std::max<std::int64_t>(0, playback_->position() + ms));
  playback_->play();
}

void TapAlongView::showTaps() {
  if (!taps_) return;
  const TTapAlong& taps = *taps_;
  for (int i = 0; i < taps.LineCount(); ++i) {
    QTreeWidgetItem* item = linesView_->topLevelItem(i);
    const std::int64_t time = taps.LineTime(i);
    QString stamp = time < 0 ? QString() : stampText(time);
    // A line with several word stamps shows their count, for example "00:12.40  ·3".
    if (taps.WordTimes(i).size() > 1)
      stamp += QStringLiteral("  \u00b7%1").arg(taps.WordTimes(i).size());
    item->setText(0, stamp);
  }
  const int next = taps.NextLine(), current = taps.CurrentLine();
  // NextLine equals LineCount once every line is timed, so the last row is selected. With no lines
  // the index is -1, no item is returned, and nothing is selected.
  if (QTreeWidgetItem* item = linesView_->topLevelItem(std::min(next, taps.LineCount() - 1))) {
    linesView_->setCurrentItem(item);
    linesView_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
  }
  const QColor lit = palette().color(QPalette::Highlight);
  nowLabel_->setText(current >= 0 ? lineWithStampedWords(taps, current, lit) : QString());
  nextLabel_->setText(next < taps.LineCount()
                          ? tr("Next: %1").arg(QString::fromStdU16String(taps.Line(next)))
                          : tr("Every line is timed."));
  QString status = tr("%1 of %2 lines timed").arg(taps.TimedLines()).arg(taps.LineCount());
  // Once the track is gone, this message replaces the count.
  if (trackGone_) status = tr("Another track plays now; the lines timed can still be saved.");
  statusLabel_->setText(status);
  saveButton_->setEnabled(taps.TimedLines() > 0);
  // Tapping ends after the last line or when another track plays.
  tapButton_->setEnabled(!trackGone_ && next < taps.LineCount());
}

void TapAlongView::save() {
  if (!taps_ || taps_->TimedLines() == 0) return;
  std::string error;
  if (saveIntoFileBox_->isChecked()) {
    // A failed write into the tag shows the error and keeps the dialog open with its stamps.
    if (!SaveTimedLyricsIntoFile(trackPath_, taps_->Result(), track_.Key, track_.Text, error)) {
      showError(this, tr("The lyrics could not be saved into \"%1\"; the file is unchanged.\n\n%2")
                          .arg(ShownFileName(QFileInfo(track_.FileName).fileName()),
                               QString::fromStdString(error)));
      return;
    }
    leave();
    return;
  }
  const std::string path = LrcPathFor(trackPath_);
  std::error_code exists;
  // symlink_status counts a dangling link as an existing file, so it too is asked about. An error
  // while checking gives an unknown status, which counts as no file.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, exists))) {
    // When writing fails, writeLrc has already shown the error, and the dialog stays open.
    if (writeLrc(path)) leave();
    return;
  }
  // Another .lrc is the user's work too: replaced only when they say so.
  auto* box =
      new QMessageBox(QMessageBox::Question, tr("Time the lyrics"),
                      tr("\"%1\" is there already. Replace it with the lyrics as timed now?")
                          .arg(ShownFileName(QFileInfo(FileNameText(path)).fileName())),
                      QMessageBox::Yes | QMessageBox::No, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setDefaultButton(QMessageBox::No);
  // The answer arrives when the box closes; only Yes writes, using the path captured by value.
  connect(box, &QMessageBox::finished, this, [this, path](int answer) {
    if (answer == QMessageBox::Yes && writeLrc(path)) leave();
  });
  box->open();
}

bool TapAlongView::writeLrc(const std::string& path) {
  TTimedLyrics lyrics;
  lyrics.Lines = taps_->Result();
  lyrics.Artist = track_.Artist;
  lyrics.Title = track_.Title;
  lyrics.Album = track_.Album;
  // The .lrc language tag comes from the key's language, converted from UTF-8 to the tag's text
  // type.
  lyrics.Language = tags::FromUtf8(LrcLanguageTag(track_.Key.Language));
  std::string error;
  if (WriteLrcFile(path, lyrics, error)) return true;
  showError(this, tr("The timed lyrics could not be saved as \"%1\".\n\n%2")
                      .arg(FileNameText(path), QString::fromStdString(error)));
  return false;
}

void TapAlongView::leave() {
  // With timing_ cleared, the stamp and seek handlers do nothing, and reject() no longer asks.
  timing_ = false;
  emit saved(track_.FileName);
  accept();
}

void TapAlongView::reject() {
  // There is nothing to lose on the paste page, before the first stamp or after a save, so the
  // dialog closes without asking.
  if (!taps_ || !taps_->HasStamps() || !timing_) {
    QDialog::reject();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Question, tr("Time the lyrics"),
                              tr("Leave without saving? The lines timed so far are lost."),
                              QMessageBox::NoButton, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* leaveButton = box->addButton(tr("Leave"), QMessageBox::DestructiveRole);
  QPushButton* stay = box->addButton(tr("Go on timing"), QMessageBox::RejectRole);
  box->setDefaultButton(stay);
  // Escape chooses to go on timing.
  box->setEscapeButton(stay);
  connect(leaveButton, &QPushButton::clicked, this, [this] {
    timing_ = false;
    // The base reject is called directly, so the question is not asked again.
    QDialog::reject();
  });
  box->open();
}

}  // namespace varlo::player::ui
