// The window over the real decoder and SDL's silent driver, on MP3 files made
// by lame, and bad input for LoadFile.
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/mpg123_device.h"
#include "window_fixture.h"

namespace varlo::player::ui::test {
namespace {

using varlo::test::BytesOf;
using varlo::test::MakeMp3;
using varlo::test::ReadFileBytes;
using varlo::test::RunCommand;
using varlo::test::ShellQuote;
using varlo::test::WriteFileBytes;

// Replaces the fixture's device with the mpg123 one before each test, so loads, ticks and track
// ends run on real decoding.
class RealDevice : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ReopenOn(std::make_unique<platform::TMpg123Device>());
  }

  // Returns an empty string when MakeMp3 fails, and the tests take that as lame being absent and
  // skip.
  QString Mp3(const std::string& name, double seconds = 0.3) {
    const std::string path = dir.File(name);
    if (!MakeMp3(path, seconds)) return {};
    return QString::fromStdString(path);
  }

  // Waits for the sound; the bound only ends a failing test on a loaded machine.
  bool Until(const std::function<bool()>& done) {
    // Events are processed on every poll, so the playback's queued signals, such as the change to
    // the next track, reach the window while waiting.
    return varlo::test::WaitUntil(done, 60000, [] { QApplication::processEvents(); });
  }
};

// The end of a track is the playback's to find, whatever the scroll does: at
// speed 100 the tick stops, and the next track still follows.
TEST_F(RealDevice, TheNextTrackFollowsAtEverySpeed) {
  const QString a = Mp3("a.mp3"), b = Mp3("b b.mp3");
  if (a.isEmpty()) GTEST_SKIP() << "lame is missing";
  for (int speed : {85, 100}) {
    SCOPED_TRACE(speed);
    window->speedBar()->setPosition(speed);
    window->onFilesDropped({a, b});
    ASSERT_TRUE(Messages().isEmpty()) << Messages().join(",").toStdString();
    ASSERT_EQ(playback->state(), Playback::Playing);
    EXPECT_GT(window->positionBar()->max(), 0);
    EXPECT_EQ(window->tickTimer()->running(), speed < 100);
    // current() becoming 1 means the second dropped file, "b b.mp3", has started.
    ASSERT_TRUE(Until([&] { return playback->current() == 1; }));
    EXPECT_EQ(window->windowTitle(), "VarloPlayer - b b.mp3");
    EXPECT_EQ(playback->fileIndex(), 1);
    // The last entry ends, and play stops there.
    ASSERT_TRUE(Until([&] { return playback->state() == Playback::Stopped; }));
    // At the stop, the position and the position bar must both sit at the full length.
    EXPECT_EQ(playback->position(), playback->length());
    EXPECT_EQ(window->positionBar()->position(), playback->length());
  }
}

TEST_F(RealDevice, BadInputIsRefusedOrPlayedNeverFatal) {
  const QString good = Mp3("good.mp3");
  if (good.isEmpty()) GTEST_SKIP() << "lame is missing";
  const auto audio = ReadFileBytes(good.toStdString());
  struct Case {
    const char* name;
    varlo::test::Bytes bytes;
    bool mustFail;
  };
  // Text and empty bytes must be refused. The first 700 bytes of good audio may be refused or
  // played. A name with a space and a name made of bytes outside ASCII must play.
  const Case cases[] = {
      {"text.mp3", BytesOf(std::string(4000, 'x')), true},
      {"empty.mp3", {}, true},
      {"cut.mp3", varlo::test::Bytes(audio.begin(), audio.begin() + 700), false},
      {"with space.mp3", audio, false},
      {"\xd7\xa9\xd7\x99\xd7\xa8 \xd7\x90.mp3", audio, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    const std::string path = dir.File(c.name);
    WriteFileBytes(path, c.bytes);
    playback->load(QString::fromStdString(path));
    // Each load gives at most one message, whichever way it goes.
    ASSERT_LE(Messages().size(), 1);
    // Any message must be the "Can not play file!" text followed by the path, and playback must
    // then not be Playing.
    if (c.mustFail || !Messages().isEmpty()) {
      ASSERT_EQ(Messages().size(), 1);
      EXPECT_TRUE(
          Messages().front().startsWith("Can not play file!\n" + QString::fromStdString(path)))
          << Messages().front();
      EXPECT_FALSE((playback->state() == Playback::Playing));
    } else {
      EXPECT_TRUE((playback->state() == Playback::Playing));
    }
    // The tick copes with whatever state the load left.
    for (int i = 0; i < 3; ++i) window->onTick();
  }
}

TEST_F(RealDevice, UnreadableFileCannotBePlayed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const QString locked = Mp3("locked.mp3");
  if (locked.isEmpty()) GTEST_SKIP() << "lame is missing";
  // Clearing every permission bit makes the open fail, and the expected message carries the
  // system's "Permission denied" text after the path.
  std::filesystem::permissions(locked.toStdString(), std::filesystem::perms::none);
  playback->load(locked);
  EXPECT_EQ(Messages(),
            QStringList({"Can not play file!\nCannot open " + locked + ": Permission denied"}));
  EXPECT_FALSE((playback->state() == Playback::Playing));
}

// Three pictures (one empty) and an ID3v1 tag, written by mutagen.
const char* kPictures = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2
t = ID3()
t.add(TIT2(encoding=3, text=["T"]))
t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="a", data=b"\xff\xd8\xff" + b"j" * 900))
t.add(APIC(encoding=0, mime="image/png", type=4, desc="b", data=b"\x89PNG" + b"p" * 300))
t.add(APIC(encoding=0, mime="", type=0, desc="", data=b""))
t.save(sys.argv[1], v1=2)
)";

// The script tags the file with an ID3v2 title, three APIC pictures and, through v1=2, an ID3v1
// tag at the end.
TEST_F(RealDevice, DeleteImagesFramesStripsPicturesBeforePlaying) {
  const QString withPictures = Mp3("pics.mp3");
  const QString plain = Mp3("plain.mp3");
  if (withPictures.isEmpty()) GTEST_SKIP() << "lame is missing";
  // A non-zero exit from the Python run is taken as mutagen being absent.
  if (RunCommand(std::string(varlo::test::kPython) + " -c " + ShellQuote(kPictures) + " " +
                 ShellQuote(withPictures.toStdString())) != 0)
    GTEST_SKIP() << "mutagen is missing";
  StrippingAnsweredBefore();
  window->catalogue().EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  ASSERT_TRUE(window->catalogue().IsPropertyChecked(kDeleteImagesFrames));

  // A file with nothing to strip must keep both its bytes and its modification time, so the load
  // must not rewrite it.
  const auto plainBefore = ReadFileBytes(plain.toStdString());
  const auto mtime = std::filesystem::last_write_time(plain.toStdString());
  playback->load(plain);
  EXPECT_EQ(ReadFileBytes(plain.toStdString()), plainBefore);
  EXPECT_EQ(std::filesystem::last_write_time(plain.toStdString()), mtime);

  playback->load(withPictures);
  EXPECT_TRUE((playback->state() == Playback::Playing));
  const auto bytes = ReadFileBytes(withPictures.toStdString());
  const std::string text(bytes.begin(), bytes.end());
  // The picture frames are gone while the title frame stays.
  EXPECT_EQ(text.find("APIC"), std::string::npos);
  EXPECT_NE(text.find("TIT2"), std::string::npos);
  ASSERT_GE(bytes.size(), 128u);
  // The last 128 bytes no longer begin with "TAG", so the ID3v1 tag written by the script is gone
  // as well.
  EXPECT_NE(text.substr(bytes.size() - 128, 3), "TAG");
}

}  // namespace
}  // namespace varlo::player::ui::test
