#include "platform/mpg123_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"
#include "support/test_files.h"

using namespace varlo::platform;
using namespace std::chrono_literals;
using varlo::test::Bytes;
using varlo::test::TempDir;

namespace {

// Before SDL starts: tests must not need a sound card.
const int kDummyAudio = setenv("SDL_AUDIODRIVER", "dummy", 1);

using Clock = std::chrono::steady_clock;

// Encodes `frames` frames of a square wave given as raw PCM, so the exact
// sample count of the track is known independently of the decoder.
void makeRawMp3(const std::string& path, int rate, int channels, int frames, int kbps,
                const std::string& lameOptions = "") {
  std::string raw = path + ".raw";
  Bytes pcm;
  for (int i = 0; i < frames * channels; ++i) {
    std::int16_t s = (i / 40) % 2 ? 6000 : -6000;
    pcm.push_back(static_cast<std::uint8_t>(s & 0xff));
    pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xff));
  }
  varlo::test::WriteFileBytes(raw, pcm);
  std::string cmd = "lame --quiet -r --little-endian --bitwidth 16 -s " +
                    std::to_string(rate / 1000.0) + " -b " + std::to_string(kbps) +
                    (channels == 1 ? " -m m " : " -m j ") + lameOptions + " " +
                    varlo::test::ShellQuote(raw) + " " + varlo::test::ShellQuote(path);
  ASSERT_EQ(varlo::test::RunCommand(cmd + " 2>/dev/null"), 0) << cmd;
}

// Waits for real playback: polls for the condition, and the generous bound only
// ends a failing test (a loaded machine may run audio late, never early).
constexpr auto kPatience = 30s;

bool waitFor(const std::function<bool()>& done) {
  return varlo::test::WaitUntil(done, std::chrono::milliseconds(kPatience).count());
}

// Polls until the device stops by itself; returns the positions seen on the way.
std::vector<std::int64_t> playToEnd(TMediaDevice& d, std::chrono::seconds limit = kPatience) {
  std::vector<std::int64_t> seen;
  auto deadline = Clock::now() + limit;
  while (d.Mode() == mpPlaying && Clock::now() < deadline) {
    seen.push_back(d.Position());
    std::this_thread::sleep_for(5ms);
  }
  return seen;
}

class Mpg123DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kDummyAudio, 0);
    ASSERT_TRUE(varlo::test::MakeMp3(FSong, 1.0));
  }

  TempDir FDir;
  std::string FSong = FDir.File("song.mp3");
  TMpg123Device FDevice;
};

TEST_F(Mpg123DeviceTest, LengthIsTheExactSampleCount) {
  struct Case {
    int rate, channels, frames, kbps;
    std::int64_t ms;
    // With the encoder's header the length is known at the open; without it,
    // once the file has been read through.
    bool header;
  };
  const Case cases[] = {
      {44100, 2, 44100, 128, 1000, true},
      {44100, 2, 22050, 128, 500, true},
      {44100, 2, 110250, 128, 2500, true},
      {44100, 2, 44101, 128, 1000, true},
      {22050, 1, 11025, 128, 500, true},
      {48000, 2, 36000, 128, 750, true},
      {32000, 1, 1, 128, 0, true},
      // Frames too small for the encoder's gapless header: every frame plays
      // whole, 22 frames of 576 samples.
      {22050, 1, 11025, 32, 22 * 576 * 1000 / 22050, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = FDir.File("len" + std::to_string(n++) + ".mp3");
    makeRawMp3(path, c.rate, c.channels, c.frames, c.kbps);
    FDevice.Open(path);
    if (c.header) {
      EXPECT_EQ(FDevice.Length(), c.ms) << c.rate << " Hz, " << c.frames << " frames";
    } else {
      EXPECT_TRUE(waitFor([&] { return FDevice.Length() == c.ms; })) << FDevice.Length();
    }
    FDevice.Seek(c.ms);
    EXPECT_EQ(FDevice.Position(), c.ms);
  }
}

// The frames of an MP3 without tags: where each starts.
std::vector<std::size_t> frameStarts(const Bytes& mp3) {
  static const int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= mp3.size();) {
    // MPEG 1 layer III at 44.1 kHz, as the files below are.
    if (mp3[at] != 0xFF || (mp3[at + 1] & 0xFE) != 0xFA || (mp3[at + 2] >> 4) == 0) break;
    starts.push_back(at);
    at += 144 * 1000 * kKbps[mp3[at + 2] >> 4] / 44100 + ((mp3[at + 2] >> 1) & 1);
  }
  return starts;
}

void putBigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A file whose length the first frame or the tag tells (truly or not), and the
// length it truly has: known at once where the header is honest, and in every
// case exact by the end, where the track ends on its last sample.
struct LengthCase {
  const char* name;
  // lame's options for 1.5 s of sound at 44.1 kHz.
  const char* lame;
  // Changes the file; returns the length it says, or -1 where it says none.
  std::function<std::int64_t(Bytes& mp3)> edit;
};

std::size_t xingFrames(const Bytes& mp3) {
  for (std::size_t at = 0; at + 12 < mp3.size() && at < 200; ++at)
    if (std::equal(mp3.begin() + at, mp3.begin() + at + 4, "Xing") ||
        std::equal(mp3.begin() + at, mp3.begin() + at + 4, "Info"))
      return at + 8;
  ADD_FAILURE() << "no Xing header";
  return 0;
}

const LengthCase kLengthCases[] = {
    {"HonestXing", "-b 128", [](Bytes&) { return 1500; }},
    {"XingCountsTooFewFrames", "-b 128",
     [](Bytes& b) {
       const std::size_t at = xingFrames(b);
       putBigEndian(b, at, 20);
       return -1;
     }},
    {"XingCountsTooManyFrames", "-b 128",
     [](Bytes& b) {
       const std::size_t at = xingFrames(b);
       putBigEndian(b, at, 400);
       return -1;
     }},
    {"VbrWithoutHeader", "-V 2 -t", [](Bytes&) { return -1; }},
    {"VbriHeader", "-b 128 -t",
     [](Bytes& b) {
       // Fraunhofer's header, in a first frame of its own that plays as silence.
       const std::size_t frames = frameStarts(b).size();
       std::fill(b.begin() + 4, b.begin() + 417, 0);
       const Bytes vbri = varlo::test::BytesOf("VBRI");
       std::copy(vbri.begin(), vbri.end(), b.begin() + 36);
       b[41] = 1;  // version
       putBigEndian(b, 46, static_cast<std::uint32_t>(b.size()));
       putBigEndian(b, 50, static_cast<std::uint32_t>(frames));
       return static_cast<std::int64_t>(frames * 1152 * 1000 / 44100);
     }},
    {"TlenWithoutHeader", "-V 2 -t",
     [](Bytes& b) {
       Bytes tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
       const Bytes frame = {'T', 'L', 'E', 'N', 0, 0, 0, 5, 0, 0, 0, '1', '4', '9', '9'};
       tag.insert(tag.end(), frame.begin(), frame.end());
       tag[9] = static_cast<std::uint8_t>(frame.size());
       b.insert(b.begin(), tag.begin(), tag.end());
       return 1499;
     }},
};

class Mpg123LengthTest : public Mpg123DeviceTest,
                         public ::testing::WithParamInterface<LengthCase> {};

TEST_P(Mpg123LengthTest, KnownAtOnceOrExactSoonAndPlayedToTheLastSample) {
  const std::string path = FDir.File("length.mp3");
  makeRawMp3(path, 44100, 2, 66150, 128, GetParam().lame);
  Bytes mp3 = varlo::test::ReadFileBytes(path);
  // What plays: every frame whole without the encoder's header, else the samples given.
  const bool whole = std::string(GetParam().lame).find("-t") != std::string::npos;
  const std::int64_t truth =
      whole ? static_cast<std::int64_t>(frameStarts(mp3).size() * 1152 * 1000 / 44100) : 1500;
  const std::int64_t said = GetParam().edit(mp3);
  varlo::test::WriteFileBytes(path, mp3);

  std::atomic<int> told{0};
  FDevice.SetOnLengthChanged([&] { ++told; });
  FDevice.Open(path);
  if (said >= 0) {
    EXPECT_EQ(FDevice.Length(), said);
  }
  const std::int64_t first = FDevice.Length();
  // Played from near its end at once, before the file is read through.
  FDevice.Seek(std::max<std::int64_t>(0, std::min(first, truth) - 200));
  FDevice.Play();
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Mode(), mpStopped);
  EXPECT_EQ(FDevice.Position(), FDevice.Length());
  // Within a frame of the truth: a header that lies leaves out the encoder's
  // padding, which only it tells.
  EXPECT_NEAR(static_cast<double>(FDevice.Length()), static_cast<double>(truth), 27);
  EXPECT_TRUE(waitFor([&] { return told > 0 || FDevice.Length() == first; }));
  if (FDevice.Length() != first) {
    EXPECT_GE(told, 1);
  }
  FDevice.Close();
  FDevice.SetOnLengthChanged(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Headers, Mpg123LengthTest, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mpg123DeviceTest, PlaysInRealTimeToExactlyTheLength) {
  FDevice.Open(FSong);
  auto start = Clock::now();
  FDevice.Play();
  std::vector<std::int64_t> seen = playToEnd(FDevice);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(FDevice.Mode(), mpStopped);
  EXPECT_EQ(FDevice.Position(), 1000);
  // Real time: a second of sound does not end early. How late it ends
  // depends on the machine's load; benchmarks measure that.
  EXPECT_GT(seconds, 0.5);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.size(), 2u);
}

TEST_F(Mpg123DeviceTest, TellsItsEndOnceFromThePlayingThread) {
  std::atomic<int> told{0};
  std::atomic<bool> stoppedWhenTold{false};
  FDevice.SetOnEnded([&] {
    stoppedWhenTold = FDevice.Mode() == mpStopped && FDevice.Position() == FDevice.Length();
    ++told;
  });
  FDevice.Open(FSong);
  FDevice.Seek(700);
  FDevice.Play();
  ASSERT_TRUE(waitFor([&] { return told > 0; }));
  EXPECT_TRUE(stoppedWhenTold);
  // A stop, a seek or a new track is not an end.
  FDevice.Play();
  FDevice.Seek(100);
  FDevice.Stop();
  FDevice.Open(FSong);
  EXPECT_EQ(told, 1);
  FDevice.SetOnEnded(nullptr);
}

TEST_F(Mpg123DeviceTest, PauseAndStopHoldThePosition) {
  // Long enough that a starved test never sees the end before it holds.
  const std::string song = FDir.File("long.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(song, 10.0));
  FDevice.Open(song);
  for (auto hold : {&TMediaDevice::Pause, &TMediaDevice::Stop}) {
    FDevice.Seek(0);
    FDevice.Play();
    ASSERT_TRUE(waitFor([&] { return FDevice.Position() > 0; }));
    (FDevice.*hold)();
    std::int64_t held = FDevice.Position();
    EXPECT_GT(held, 0);
    // Nothing may move while held; a short look is all a test can take.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(FDevice.Position(), held);
    FDevice.Play();
    EXPECT_TRUE(waitFor([&] { return FDevice.Position() > held; }));
  }
}

TEST_F(Mpg123DeviceTest, OpeningAnotherFileReplacesAPlayingOne) {
  std::string other = FDir.File("other.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(other, 0.5));
  FDevice.Open(FSong);
  FDevice.Play();
  FDevice.Open(other);
  EXPECT_EQ(FDevice.Mode(), mpStopped);
  EXPECT_EQ(FDevice.Position(), 0);
  EXPECT_EQ(FDevice.Length(), 500);
}

TEST_F(Mpg123DeviceTest, DestroyedWhilePlaying) {
  for (int i = 0; i < 3; ++i) {
    TMpg123Device device;
    device.Open(FSong);
    device.Play();
    ASSERT_TRUE(waitFor([&] { return device.Position() > 0; }));
  }
}

TEST_F(Mpg123DeviceTest, KeepsPlayingAFileDeletedMeanwhile) {
  FDevice.Open(FSong);
  FDevice.Play();
  ASSERT_TRUE(waitFor([&] { return FDevice.Position() > 0; }));
  ASSERT_EQ(unlink(FSong.c_str()), 0);
  FDevice.Seek(700);
  FDevice.Play();
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Position(), 1000);
  FDevice.Play();
  EXPECT_EQ(FDevice.Mode(), mpPlaying);
}

TEST_F(Mpg123DeviceTest, EndsAFileEmptiedMeanwhile) {
  FDevice.Open(FSong);
  FDevice.Play();
  ASSERT_TRUE(waitFor([&] { return FDevice.Position() > 0; }));
  ASSERT_EQ(truncate(FSong.c_str(), 0), 0);
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Position(), 1000);
  FDevice.Seek(300);
  FDevice.Play();
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Mode(), mpStopped);
  EXPECT_EQ(FDevice.Position(), 1000);
}

TEST_F(Mpg123DeviceTest, APreparedTrackTakesOverAtTheEndAndIsToldOnce) {
  const std::string next = FDir.File("next.mp3");
  ASSERT_TRUE(varlo::test::MakeMp3(next, 0.5));
  std::atomic<int> followed{0}, ended{0};
  std::atomic<std::int64_t> lengthWhenTold{-1};
  FDevice.SetOnFollowed([&] {
    lengthWhenTold = FDevice.Length();
    ++followed;
  });
  FDevice.SetOnEnded([&] { ++ended; });
  FDevice.Open(FSong);
  FDevice.SetGain(-6);
  ASSERT_TRUE(FDevice.SetNext(next, 3));
  FDevice.Seek(800);
  FDevice.Play();
  ASSERT_TRUE(waitFor([&] { return followed > 0; }));
  // The new track plays from its start: no end, no stop between the two.
  EXPECT_EQ(lengthWhenTold, 500);
  EXPECT_EQ(FDevice.Followed(), 1u);
  EXPECT_EQ(ended, 0);
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Position(), 500);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(followed, 1);
  // A new file opened starts the count over.
  FDevice.Open(FSong);
  EXPECT_EQ(FDevice.Followed(), 0u);
  FDevice.SetOnFollowed(nullptr);
  FDevice.SetOnEnded(nullptr);
}

TEST_F(Mpg123DeviceTest, WhatCannotFollowIsNotPreparedAndTheTrackEndsAsUsual) {
  const std::string other = FDir.File("48k.mp3"), text = FDir.File("text.mp3");
  makeRawMp3(other, 48000, 2, 4800, 128);
  varlo::test::WriteFileBytes(text, varlo::test::BytesOf("no sound here\n"));
  std::atomic<int> followed{0};
  FDevice.SetOnFollowed([&] { ++followed; });
  FDevice.Open(FSong);
  EXPECT_FALSE(FDevice.SetNext(other, 0));
  EXPECT_THROW(FDevice.SetNext(text, 0), EMediaError);
  // Prepared and dropped again.
  ASSERT_TRUE(FDevice.SetNext(FSong, 0));
  FDevice.ClearNext();
  FDevice.Seek(850);
  FDevice.Play();
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Mode(), mpStopped);
  EXPECT_EQ(FDevice.Position(), 1000);
  EXPECT_EQ(followed, 0);
  FDevice.SetOnFollowed(nullptr);
}

struct BadInput {
  const char* name;
  // Makes the file at path from a good MP3 `song`; returns false to skip.
  std::function<bool(const std::string& path, const std::string& song)> make;
};

const BadInput kBadInputs[] = {
    {"Text",
     [](const std::string& p, const std::string&) {
       varlo::test::WriteFileBytes(p, varlo::test::BytesOf("Just some words.\n"));
       return true;
     }},
    {"ZeroBytes",
     [](const std::string& p, const std::string&) {
       varlo::test::WriteFileBytes(p, {});
       return true;
     }},
    {"RandomBytes",
     [](const std::string& p, const std::string&) {
       Bytes b(64 * 1024);
       std::uint32_t x = 12345;
       for (auto& c : b) c = static_cast<std::uint8_t>((x = x * 1664525 + 1013904223) >> 24);
       varlo::test::WriteFileBytes(p, b);
       return true;
     }},
    {"Program", [](const std::string& p,
                   const std::string&) { return std::filesystem::copy_file("/proc/self/exe", p); }},
    {"OnlyTheFirstFrameHeader",
     [](const std::string& p, const std::string& song) {
       Bytes b = varlo::test::ReadFileBytes(song);
       b.resize(300);
       varlo::test::WriteFileBytes(p, b);
       return true;
     }},
    {"Missing", [](const std::string&, const std::string&) { return true; }},
    {"Folder",
     [](const std::string& p, const std::string&) { return mkdir(p.c_str(), 0700) == 0; }},
    {"Fifo", [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0600) == 0; }},
    {"NoReadPermission",
     [](const std::string& p, const std::string& song) {
       if (geteuid() == 0) return false;
       std::filesystem::copy_file(song, p);
       return chmod(p.c_str(), 0) == 0;
     }},
};

class Mpg123BadInputTest : public Mpg123DeviceTest,
                           public ::testing::WithParamInterface<BadInput> {};

TEST_P(Mpg123BadInputTest, RaisesAndLeavesNothingOpen) {
  std::string path = FDir.File("bad.mp3");
  if (!GetParam().make(path, FSong)) GTEST_SKIP() << "cannot be made here (root reads anything)";
  FDevice.Open(FSong);
  try {
    FDevice.Open(path);
    FAIL() << "opened";
  } catch (const EMediaError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_FALSE(FDevice.IsOpen());
  EXPECT_THROW(FDevice.Position(), EMediaError);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Mpg123BadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

struct OddInput {
  const char* name;
  const char* file;
  // Makes the file from a good MP3; returns its expected length, or -1 for "shorter".
  std::function<std::int64_t(const std::string& path, const std::string& song)> make;
};

const OddInput kOddInputs[] = {
    {"Spaces", "a song with spaces.mp3",
     [](const std::string& p, const std::string& s) {
       std::filesystem::copy_file(s, p);
       return 1000;
     }},
    {"Hebrew", "שיר אחד.mp3",
     [](const std::string& p, const std::string& s) {
       std::filesystem::copy_file(s, p);
       return 1000;
     }},
    {"HebrewFolder", "תיקייה/song.mp3",
     [](const std::string& p, const std::string& s) {
       std::filesystem::create_directory(std::filesystem::path(p).parent_path());
       std::filesystem::copy_file(s, p);
       return 1000;
     }},
    {"LargeTagInFront", "tagged.mp3",
     [](const std::string& p, const std::string& s) {
       const std::uint32_t pad = 300000;
       Bytes tag = {'I', 'D', '3', 3, 0, 0};
       for (int shift : {21, 14, 7, 0})
         tag.push_back(static_cast<std::uint8_t>((pad >> shift) & 0x7f));
       tag.resize(tag.size() + pad, 0);
       varlo::test::WriteFileBytes(p, varlo::test::Concat({tag, varlo::test::ReadFileBytes(s)}));
       return 1000;
     }},
    {"CutInHalf", "cut.mp3",
     [](const std::string& p, const std::string& s) {
       Bytes b = varlo::test::ReadFileBytes(s);
       b.resize(b.size() / 2);
       varlo::test::WriteFileBytes(p, b);
       return -1;
     }},
};

class Mpg123OddInputTest : public Mpg123DeviceTest,
                           public ::testing::WithParamInterface<OddInput> {};

TEST_P(Mpg123OddInputTest, PlaysToItsEnd) {
  std::string path = FDir.File(GetParam().file);
  std::int64_t expected = GetParam().make(path, FSong);
  FDevice.Open(path);
  if (expected < 0) {
    EXPECT_GT(FDevice.Length(), 100);
    EXPECT_LT(FDevice.Length(), 1000);
  } else {
    EXPECT_EQ(FDevice.Length(), expected);
  }
  FDevice.Seek(FDevice.Length() - 150);
  FDevice.Play();
  playToEnd(FDevice);
  EXPECT_EQ(FDevice.Mode(), mpStopped);
  EXPECT_EQ(FDevice.Position(), FDevice.Length());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Mpg123OddInputTest, ::testing::ValuesIn(kOddInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
