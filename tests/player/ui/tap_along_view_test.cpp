// Timing plain lyrics by tapping along in the window: the keys stamp lines
// and words at the playing time, nothing is written until Save, and the
// result plays at once, from an .lrc beside the track or from the file's own
// synchronised lyrics frame.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "player/lrc_lyrics.h"
#include "player/timed_lyrics_source.h"
#include "support/stored_tag.h"
#include "tags/content_frames.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

// Non-ASCII UTF-16 text used as the third lyrics line, so that such text goes through tapping,
// saving and LRC parsing unchanged.
const std::u16string kShalomOlam = u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";

class TapAlong : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Hides the bars, as while the pointer is away.
    CursorInside(false);
    window->updatePanelsVisibility();
  }

  // "Time the lyrics…" on the track playing, the view's window active.
  TapAlongView* Open() {
    window->timeTheLyrics();
    TapAlongView* view = window->tapAlongView();
    // Null when no view was opened, which the tests catch with ASSERT_NE.
    if (!view) return nullptr;
    view->activateWindow();
    // The keys are sent to this window, so it must be active before the first tap.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view));
    return view;
  }

  void Key(TapAlongView* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view, key, modifiers);
  }

  // The device plays on to ms.
  void To(std::int64_t ms) { Advance(ms - device->Position()); }

  // Gives the file name as local 8-bit bytes for the tag and file helpers.
  std::string Path(const QString& track) { return QFile::encodeName(track).toStdString(); }
};

TEST_F(TapAlong, KeysStampLinesAndWordsIntoAnLrcBesideTheTrackThatPlaysAtOnce) {
  const QString track = Track("tap.mp3", 20000);
  {
    tags::TID3v2 tag;
    tag.SetFileName(Path(track));
    tag.SetActive(true);
    tag.Texts().SetTitle(u"Tapped");
    auto* lyrics = tags::TID3ContentFrame::FindOrCreate(&tag, tags::fiUnsyncedLyrics);
    lyrics->SetLanguage("eng");
    // The blank line between the first two lines is not counted, so three lines are sung.
    lyrics->SetText(u"First line here\r\n\r\nSecond line\r\n" + kShalomOlam + u"\r\n");
    tag.Commit();
  }
  // A byte copy of the track, which the test uses to show that saving to an .lrc leaves the track
  // untouched.
  const varlo::test::Bytes before = varlo::test::ReadFileBytes(Path(track));
  playback->load(track);
  Advance(7000);
  TapAlongView* view = Open();
  ASSERT_NE(view, nullptr);
  // Opening the view restarts the song from 0 even though it had played 7 s.
  EXPECT_EQ(device->Position(), 0) << "from the start";
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
  ASSERT_EQ(view->taps()->LineCount(), 3) << "the blank line is not sung";

  To(1000);
  // Space stamps the next line. Shift+Space stamps a word within the current line, which gives the
  // first line the words 1000, 1400 and 1700.
  Key(view, Qt::Key_Space);
  To(1400);
  Key(view, Qt::Key_Space, Qt::ShiftModifier);
  To(1700);
  Key(view, Qt::Key_Space, Qt::ShiftModifier);
  To(3000);
  Key(view, Qt::Key_Space);
  // Too soon: taken back, and the song goes 3 s back to tap again.
  To(4000);
  Key(view, Qt::Key_Space);
  // Backspace takes back the line stamped at 4000 and seeks 3 s back, to 1000.
  Key(view, Qt::Key_Backspace);
  EXPECT_EQ(device->Position(), 1000);
  EXPECT_EQ(view->taps()->TimedLines(), 2);
  // Right jumps 5 s ahead (1000 to 6000), and Left jumps 5 s back (6000 to 1000).
  Key(view, Qt::Key_Right);
  EXPECT_EQ(device->Position(), 6000);
  Key(view, Qt::Key_Left);
  EXPECT_EQ(device->Position(), 1000);
  To(5000);
  // The tap button stamps a line just as Space does.
  QTest::mouseClick(view->tapButton(), Qt::LeftButton);
  EXPECT_EQ(view->taps()->TimedLines(), 3);

  EXPECT_EQ(varlo::test::FolderEntries(dir.Path()).count("tap.lrc"), 0u) << "nothing before Save";
  EXPECT_EQ(varlo::test::ReadFileBytes(Path(track)), before);
  QTest::mouseClick(view->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n");

  const varlo::test::Bytes lrc = varlo::test::ReadFileBytes(dir.File("tap.lrc"));
  const TTimedLyrics saved = ParseLrc(DecodeLyricsBytes(std::string(lrc.begin(), lrc.end())));
  EXPECT_EQ(saved.Title, u"Tapped");
  // The frame's three-letter "eng" is saved as the two-letter "en".
  EXPECT_EQ(saved.Language, u"en");
  const struct {
    std::int64_t line;
    std::vector<std::int64_t> words;
    std::u16string text;
  } taps[] = {{1000, {1000, 1400, 1700}, u"First line here"},
              {3000, {}, u"Second line"},
              {5000, {}, kShalomOlam}};
  ASSERT_EQ(saved.Lines.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TTimedLine& line = saved.Lines[i];
    EXPECT_EQ(line.Text, taps[i].text);
    // Stamps may differ from the position by up to one playback clock step.
    EXPECT_LE(std::abs(line.TimeMs - taps[i].line), Playback::kClockMs);
    ASSERT_EQ(line.Words.size(), taps[i].words.size()) << "words where they were stamped";
    for (std::size_t k = 0; k < line.Words.size(); ++k)
      EXPECT_LE(std::abs(line.Words[k].TimeMs - taps[i].words[k]), Playback::kClockMs);
  }
  EXPECT_EQ(varlo::test::ReadFileBytes(Path(track)), before) << "the music file untouched";

  // The view has gone and the result plays, from the start.
  EXPECT_TRUE(WaitUntil([&] { return !window->tapAlongView(); }));
  EXPECT_TRUE(window->isLyricsTimed());
  EXPECT_EQ(window->timedLyrics().Origin, tloLrcFile);
  EXPECT_EQ(device->Position(), 0);
  EXPECT_EQ(device->Mode(), platform::mpPlaying);
}

TEST_F(TapAlong, SaveIntoTheFileWritesTheSyncedFrameAndLeavesEveryOtherFrameAndTheAudio) {
  const std::string mp3 = dir.File("real.mp3");
  // MakeMp3 needs the lame encoder, so the test is skipped when the encoder is absent.
  if (!varlo::test::MakeMp3(mp3, 2.0)) GTEST_SKIP() << "lame is missing";
  // Uses the Python mutagen library to write an ID3v2.3 tag with several kinds of frame, among
  // them plain lyrics with two sung lines.
  const char* tagger = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, PRIV, USLT, COMM
t = ID3()
t.add(TIT2(encoding=3, text=["Song"]))
t.add(TPE1(encoding=1, text=["Band"]))
t.add(PRIV(owner="example.org", data=b"\x00\x01\x02"))
t.add(COMM(encoding=1, lang="eng", desc="", text="a comment"))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n" + b"p" * 300))
t.add(USLT(encoding=1, lang="eng", desc="", text="One more\n\nTwo"))
t.save(sys.argv[1], v2_version=3)
)";
  ASSERT_EQ(
      varlo::test::RunCommand(std::string(varlo::test::kPython) + " -c " +
                              varlo::test::ShellQuote(tagger) + " " + varlo::test::ShellQuote(mp3)),
      0);
  const QString track = QString::fromStdString(mp3);
  device->AddTrack(mp3, 20000);
  const varlo::test::StoredTag before = varlo::test::ReadStoredTag(mp3);
  playback->load(track);
  TapAlongView* view = Open();
  ASSERT_NE(view, nullptr);
  To(500);
  Key(view, Qt::Key_Space);
  To(900);
  Key(view, Qt::Key_Space, Qt::ShiftModifier);
  To(1500);
  Key(view, Qt::Key_Space);
  EXPECT_EQ(varlo::test::ReadStoredTag(mp3).frames, before.frames) << "nothing before Save";
  // Checking the box saves the timing into the file instead of into an .lrc.
  view->saveIntoFileBox()->setChecked(true);
  QTest::mouseClick(view->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n");

  const varlo::test::StoredTag after = varlo::test::ReadStoredTag(mp3);
  EXPECT_EQ(after.audio, before.audio);
  // Every frame that was there before must keep the same body byte for byte.
  for (const auto& [id, body] : before.frames) EXPECT_EQ(after.frames.at(id), body) << id;
  EXPECT_EQ(after.inOrder.size(), before.inOrder.size() + 1) << "one frame more: the SYLT";
  EXPECT_EQ(after.frames.count("SYLT"), 1u);
  EXPECT_FALSE(varlo::test::FolderEntries(dir.Path()).count("real.lrc"));

  tags::TID3v2 tag;
  tag.SetFileName(mp3);
  tag.SetActive(true);
  const TTimedLyricsFound found = TimedLyricsInTag(tag);
  ASSERT_EQ(found.Origin, tloSyncedFrame);
  ASSERT_EQ(found.Versions.size(), 1u);
  // The synced frame takes the language and empty description of the plain lyrics frame.
  EXPECT_EQ(found.Versions[0], (TLyricsFrameKey{"eng", u""})) << "beside the plain lyrics";
  ASSERT_EQ(found.Lyrics.Lines.size(), 2u);
  EXPECT_EQ(found.Lyrics.Lines[0].TimeMs, 500);
  ASSERT_EQ(found.Lyrics.Lines[0].Words.size(), 2u);
  EXPECT_EQ(found.Lyrics.Lines[0].Words[1].TimeMs, 900);
  EXPECT_EQ(found.Lyrics.Lines[1].TimeMs, 1500);
  EXPECT_TRUE(WaitUntil([&] { return !window->tapAlongView(); }));
  EXPECT_EQ(window->timedLyrics().Origin, tloSyncedFrame);
}

TEST_F(TapAlong, PastedLinesAndAnLrcThereAlreadyIsReplacedOnlyWhenTheUserSaysSo) {
  const QString track = Track("bare.mp3", 20000);
  // The user's own .lrc is already beside the track, so saving must ask before replacing it.
  varlo::test::WriteFileBytes(dir.File("bare.lrc"), varlo::test::BytesOf("mine\n"));
  playback->load(track);
  ClearMessages();
  TapAlongView* view = Open();
  ASSERT_NE(view, nullptr);
  // Nothing to time yet: the lines are pasted first.
  ASSERT_TRUE(view->pasteEdit()->isVisible());
  EXPECT_FALSE(view->startButton()->isEnabled());
  view->pasteEdit()->setPlainText("La la\nLa");
  QTest::mouseClick(view->startButton(), Qt::LeftButton);
  EXPECT_EQ(view->taps()->LineCount(), 2);
  To(1000);
  Key(view, Qt::Key_Space);
  // The user's own .lrc: asked about, and the answer here is no.
  QTest::mouseClick(view->saveButton(), Qt::LeftButton);
  // One question names the existing file. It is answered no, so the file is kept and the view
  // stays open.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("bare.lrc")) << Messages()[0];
  EXPECT_EQ(varlo::test::ReadFileBytes(dir.File("bare.lrc")), varlo::test::BytesOf("mine\n"));
  EXPECT_TRUE(window->tapAlongView());
  // Leaving with stamps not saved asks too; no is no.
  ClearMessages();
  // Leaving with stamps that are not saved asks first, and the answer no keeps the view open.
  Key(view, Qt::Key_Escape);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("without saving"));
  EXPECT_TRUE(window->tapAlongView());
}

}  // namespace
}  // namespace varlo::player::ui::test
