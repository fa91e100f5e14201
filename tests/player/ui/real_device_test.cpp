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

class RealDevice : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->mediaPlayer()->SetDevice(std::make_unique<platform::TMpg123Device>());
    device = nullptr;
  }

  QString Mp3(const std::string& name, double seconds = 0.3) {
    const std::string path = dir.File(name);
    if (!MakeMp3(path, seconds)) return {};
    return QString::fromStdString(path);
  }

  // Waits, without the window's own tick, until the track has played out; the
  // bound only ends a failing test on a loaded machine.
  bool PlayedOut() {
    window->tickTimer()->SetEnabled(false);
    QElapsedTimer clock;
    clock.start();
    auto& player = *window->mediaPlayer();
    while (player.Position() != player.Length()) {
      if (clock.elapsed() > 60000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
};

TEST_F(RealDevice, PositionReachesTheLengthAndAutoContinueLoadsTheNext) {
  const QString a = Mp3("a.mp3"), b = Mp3("b b.mp3");
  if (a.isEmpty()) GTEST_SKIP() << "lame is missing";
  window->onFilesDropped({a, b});
  ASSERT_TRUE(messages.isEmpty()) << messages.join(",").toStdString();
  ASSERT_TRUE(window->IsPlaying());
  EXPECT_GT(window->positionBar()->Max(), 0);
  ASSERT_TRUE(PlayedOut());
  window->onTick();
  EXPECT_EQ(window->FileIndex(), 1);
  EXPECT_EQ(window->windowTitle(), "VarloPlayer - b b.mp3");
  EXPECT_TRUE(window->IsPlaying());
  EXPECT_EQ(window->positionBar()->Position(), 0);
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
  const Case cases[] = {
      {"text.mp3", BytesOf(std::string(4000, 'x')), true},
      {"empty.mp3", {}, true},
      {"cut.mp3", varlo::test::Bytes(audio.begin(), audio.begin() + 700), false},
      {"with space.mp3", audio, false},
      {"\xd7\xa9\xd7\x99\xd7\xa8 \xd7\x90.mp3", audio, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    const std::string path = dir.File(c.name);
    WriteFileBytes(path, c.bytes);
    window->LoadFile(QString::fromStdString(path));
    ASSERT_LE(messages.size(), 1);
    if (c.mustFail || !messages.isEmpty()) {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(
          messages.front().startsWith("Can not play file!\n" + QString::fromStdString(path)))
          << messages.front().toStdString();
      EXPECT_FALSE(window->IsPlaying());
    } else {
      EXPECT_TRUE(window->IsPlaying());
    }
    // The tick copes with whatever state the load left.
    for (int i = 0; i < 3; ++i) window->onTick();
  }
}

TEST_F(RealDevice, UnreadableFileCannotBePlayed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const QString locked = Mp3("locked.mp3");
  if (locked.isEmpty()) GTEST_SKIP() << "lame is missing";
  std::filesystem::permissions(locked.toStdString(), std::filesystem::perms::none);
  window->LoadFile(locked);
  EXPECT_EQ(messages,
            QStringList({"Can not play file!\nCannot open " + locked + ": Permission denied"}));
  EXPECT_FALSE(window->IsPlaying());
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

TEST_F(RealDevice, DeleteImagesFramesStripsPicturesBeforePlaying) {
  const QString withPictures = Mp3("pics.mp3");
  const QString plain = Mp3("plain.mp3");
  if (withPictures.isEmpty()) GTEST_SKIP() << "lame is missing";
  if (RunCommand(std::string(varlo::test::kPython) + " -c " + ShellQuote(kPictures) + " " +
                 ShellQuote(withPictures.toStdString())) != 0)
    GTEST_SKIP() << "mutagen is missing";
  window->Catalogue().EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  ASSERT_TRUE(window->Catalogue().IsPropertyChecked(kDeleteImagesFrames));

  const auto plainBefore = ReadFileBytes(plain.toStdString());
  const auto mtime = std::filesystem::last_write_time(plain.toStdString());
  window->LoadFile(plain);
  EXPECT_EQ(ReadFileBytes(plain.toStdString()), plainBefore);
  EXPECT_EQ(std::filesystem::last_write_time(plain.toStdString()), mtime);

  window->LoadFile(withPictures);
  EXPECT_TRUE(window->IsPlaying());
  const auto bytes = ReadFileBytes(withPictures.toStdString());
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("APIC"), std::string::npos);
  EXPECT_NE(text.find("TIT2"), std::string::npos);
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_NE(text.substr(bytes.size() - 128, 3), "TAG");
}

}  // namespace
}  // namespace varlo::player::ui::test
