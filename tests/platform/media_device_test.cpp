// The contract shared by the real and the fake media-control player.
#include "platform/media_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/mpg123_device.h"
#include "support/fake_media_device.h"
#include "support/test_files.h"

using namespace varlo::platform;
using varlo::test::TempDir;

namespace {

// Before SDL starts: tests must not need a sound card.
const int kDummyAudio = setenv("SDL_AUDIODRIVER", "dummy", 1);

// Names one implementation of the contract and builds a new instance of it for each test.
struct DeviceKind {
  const char* name;
  // Makes a device on which `playable` opens as a 1000 ms track and nothing else does.
  std::function<std::unique_ptr<TMediaDevice>(const std::string& playable)> make;
};

// The real device ignores the path and decodes whatever file it is given. The fake knows only the
// path passed to AddTrack, so on both, the text file fails to open.
const DeviceKind kKinds[] = {
    {"Mpg123", [](const std::string&) { return std::make_unique<TMpg123Device>(); }},
    {"Fake",
     [](const std::string& playable) {
       auto fake = std::make_unique<TFakeMediaDevice>();
       fake->AddTrack(playable, 1000);
       return fake;
     }},
};

class MediaDeviceContract : public ::testing::TestWithParam<DeviceKind> {
 protected:
  // Stops the test if the dummy driver could not be set, since the real device would then need
  // audio hardware.
  void SetUp() override {
    ASSERT_EQ(kDummyAudio, 0);
    ASSERT_TRUE(varlo::test::MakeMp3(FPlayable, 1.0));
    varlo::test::WriteFileBytes(FUnplayable, varlo::test::BytesOf("not audio at all\n"));
    FDevice = GetParam().make(FPlayable);
  }

  // FDir must be declared before the two paths, because members are initialised in declaration
  // order and the paths are built from it.
  TempDir FDir;
  std::string FPlayable = FDir.File("one second.mp3");
  std::string FUnplayable = FDir.File("text.mp3");
  std::unique_ptr<TMediaDevice> FDevice;
};

// Checks the closed state. Every call that needs an open track throws EMediaError with exactly
// this message, while the queries, SetVolume and Close do not throw.
void expectClosed(TMediaDevice& d) {
  const std::pair<const char*, std::function<void()>> needOpen[] = {
      {"Play", [&] { d.Play(); }},     {"Pause", [&] { d.Pause(); }},
      {"Resume", [&] { d.Resume(); }}, {"Stop", [&] { d.Stop(); }},
      {"Seek", [&] { d.Seek(10); }},   {"Position", [&] { d.Position(); }},
      {"Length", [&] { d.Length(); }},
  };
  for (const auto& [name, call] : needOpen) {
    try {
      call();
      ADD_FAILURE() << name << " did not raise";
    } catch (const EMediaError& e) {
      EXPECT_STREQ(e.what(), "No MCI device open") << name;
    }
  }
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.Mode(), mpNotReady);
  EXPECT_NO_THROW(d.SetVolume(500));
  // A volume set while closed is not kept: it still reads 0.
  EXPECT_EQ(d.Volume(), 0);
  EXPECT_NO_THROW(d.Close());
}

TEST_P(MediaDeviceContract, NothingOpenRaisesNoDeviceOpen) {
  expectClosed(*FDevice);
  FDevice->Open(FPlayable);
  FDevice->Close();
  expectClosed(*FDevice);
}

TEST_P(MediaDeviceContract, OpenStartsStoppedAtZeroWithFullVolume) {
  FDevice->Open(FPlayable);
  EXPECT_TRUE(FDevice->IsOpen());
  EXPECT_EQ(FDevice->Mode(), mpStopped);
  EXPECT_EQ(FDevice->Position(), 0);
  EXPECT_EQ(FDevice->Length(), 1000);
  EXPECT_EQ(FDevice->Volume(), 1000);
}

TEST_P(MediaDeviceContract, UnplayableFileRaisesAndClosesThePreviousDevice) {
  FDevice->Open(FPlayable);
  // A failed open also closes the track opened before it, and a later good open works again.
  EXPECT_THROW(FDevice->Open(FUnplayable), EMediaError);
  expectClosed(*FDevice);
  FDevice->Open(FPlayable);
  EXPECT_EQ(FDevice->Length(), 1000);
}

TEST_P(MediaDeviceContract, SeekReadsBackAndClamps) {
  FDevice->Open(FPlayable);
  // Pairs of target and expected position in ms: -5 clamps to 0 and 5000 to the 1000 ms length. A
  // seek while stopped never starts play.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0}, {1, 1}, {333, 333}, {500, 500}, {999, 999}, {1000, 1000}, {-5, 0}, {5000, 1000},
  };
  for (const auto& [target, expected] : cases) {
    FDevice->Seek(target);
    EXPECT_EQ(FDevice->Position(), expected) << target;
    EXPECT_EQ(FDevice->Mode(), mpStopped) << target;
  }
}

TEST_P(MediaDeviceContract, SeekKeepsPlayingOrPausedAsItWas) {
  FDevice->Open(FPlayable);
  FDevice->Play();
  FDevice->Seek(500);
  EXPECT_EQ(FDevice->Mode(), mpPlaying);
  // Play goes on after the seek, so the position may already be past 500; when paused or stopped
  // it is exact.
  EXPECT_GE(FDevice->Position(), 500);
  FDevice->Pause();
  FDevice->Seek(200);
  EXPECT_EQ(FDevice->Mode(), mpPaused);
  EXPECT_EQ(FDevice->Position(), 200);
  FDevice->Stop();
  FDevice->Seek(300);
  EXPECT_EQ(FDevice->Mode(), mpStopped);
  EXPECT_EQ(FDevice->Position(), 300);
}

TEST_P(MediaDeviceContract, PlayAtTheEndStartsOver) {
  FDevice->Open(FPlayable);
  FDevice->Seek(FDevice->Length());
  ASSERT_EQ(FDevice->Position(), FDevice->Length());
  FDevice->Play();
  EXPECT_EQ(FDevice->Mode(), mpPlaying);
  // Play at the end restarts from 0; the bound of 500 ms allows for time played before the check.
  EXPECT_LT(FDevice->Position(), 500);
}

TEST_P(MediaDeviceContract, ModesFollowTheButtons) {
  FDevice->Open(FPlayable);
  // Pause and Resume do nothing while stopped, and Resume does nothing while playing; a repeated
  // Pause or Stop keeps the mode.
  const std::pair<std::function<void(TMediaDevice&)>, TMPModes> steps[] = {
      {[](TMediaDevice& d) { d.Pause(); }, mpStopped},
      {[](TMediaDevice& d) { d.Resume(); }, mpStopped},
      {[](TMediaDevice& d) { d.Play(); }, mpPlaying},
      {[](TMediaDevice& d) { d.Resume(); }, mpPlaying},
      {[](TMediaDevice& d) { d.Pause(); }, mpPaused},
      {[](TMediaDevice& d) { d.Pause(); }, mpPaused},
      {[](TMediaDevice& d) { d.Resume(); }, mpPlaying},
      {[](TMediaDevice& d) { d.Stop(); }, mpStopped},
      {[](TMediaDevice& d) { d.Stop(); }, mpStopped},
  };
  int i = 0;
  for (const auto& [step, mode] : steps) {
    step(*FDevice);
    EXPECT_EQ(FDevice->Mode(), mode) << "step " << i++;
  }
}

TEST_P(MediaDeviceContract, VolumeRoundTripsAndClamps) {
  FDevice->Open(FPlayable);
  const std::pair<int, int> cases[] = {{0, 0},       {1, 1},       {500, 500}, {999, 999},
                                       {1000, 1000}, {1001, 1000}, {-1, 0}};
  for (const auto& [value, expected] : cases) {
    FDevice->SetVolume(value);
    EXPECT_EQ(FDevice->Volume(), expected) << value;
  }
  // Reopening resets the volume to 1000, whatever was set on the track before.
  FDevice->SetVolume(300);
  FDevice->Open(FPlayable);
  EXPECT_EQ(FDevice->Volume(), 1000);
}

// Runs every contract test once per entry of kKinds, named after it, for example
// Kinds/MediaDeviceContract.SeekReadsBackAndClamps/Fake.
INSTANTIATE_TEST_SUITE_P(Kinds, MediaDeviceContract, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
