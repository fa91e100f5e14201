/*
 * Checks that player options survive a write and a read through the settings storage, and how
 * hand-edited INI values are read. The first test reads defaults from a file that does not exist
 * yet, writes every option, compares the exact bytes, then reads them back. The second feeds CRLF
 * text with odd values and checks that each one falls back to its default or is clamped.
 */
#include "player/player_options_setting.h"

#include <gtest/gtest.h>

#include "player/settings_storage.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

TEST(PlayerOptionsSetting, RoundTripAndDefaults) {
  test::TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  {
    // The block ends this storage's lifetime before the file's bytes are read below.
    TSettingsStorage storage(path);
    // Nothing has been written yet, so every field comes back as its default.
    const TPlayerOptions none = ReadPlayerOptions(storage);
    EXPECT_EQ(none.Repeat, rmOff);
    EXPECT_FALSE(none.Shuffle);
    EXPECT_TRUE(none.Notifications);
    EXPECT_EQ(none.TimeReadout, trElapsed);
    EXPECT_TRUE(none.Gapless);
    EXPECT_EQ(none.ReplayGain, TReplayGainSettings());
    EXPECT_EQ(none.ReplayGain.Mode, rgOff);
    EXPECT_TRUE(none.ReplayGain.PreventClipping);
    // Fields in aggregate order: Repeat, Shuffle, Notifications, TimeReadout, Gapless, then
    // ReplayGain as mode, pre-amp, fallback and clipping guard.
    WritePlayerOptions(storage, {rmOne, true, false, trRemaining, false,
                                 TReplayGainSettings{rgAlbumInOrder, -3.5, 6, false}});
  }
  const test::Bytes bytes = test::ReadFileBytes(path);
  // Enums are stored as their numbers (rmOne as 2, trRemaining as 1, rgAlbumInOrder as 3),
  // booleans as TRUE or FALSE, and the fallback 6 as 6.0.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "[frmMP3Player]\nRepeat=2\nShuffle=TRUE\nNotifications=FALSE\nTimeReadout=1\n"
            "Gapless=FALSE\nReplayGain=3\nReplayGainPreamp=-3.5\nReplayGainFallback=6.0\n"
            "ReplayGainPreventClipping=FALSE\n\n");
  TSettingsStorage storage(path);
  const TPlayerOptions back = ReadPlayerOptions(storage);
  EXPECT_EQ(back.Repeat, rmOne);
  EXPECT_TRUE(back.Shuffle);
  EXPECT_FALSE(back.Notifications);
  EXPECT_EQ(back.TimeReadout, trRemaining);
  EXPECT_FALSE(back.Gapless);
  EXPECT_EQ(back.ReplayGain, (TReplayGainSettings{rgAlbumInOrder, -3.5, 6, false}));
}

TEST(PlayerOptionsSetting, HandEditedValues) {
  test::TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  test::WriteFileBytes(path, test::BytesOf("[frmMP3Player]\r\nRepeat=7\r\nShuffle=yes\r\n"
                                           "Notifications=0\r\nTimeReadout=x\r\nReplayGain=4\r\n"
                                           "ReplayGainPreamp=+40 dB\r\nReplayGainFallback=2,5\r\n"));
  TSettingsStorage storage(path);
  const TPlayerOptions read = ReadPlayerOptions(storage);
  EXPECT_EQ(read.Repeat, rmOff);  // out of range: the default
  // "yes" is read as true here, and "0" below as false.
  EXPECT_TRUE(read.Shuffle);
  EXPECT_FALSE(read.Notifications);
  // "x" is no number, so TimeReadout keeps trElapsed; ReplayGain=4 likewise falls back to rgOff.
  EXPECT_EQ(read.TimeReadout, trElapsed);
  EXPECT_EQ(read.ReplayGain.Mode, rgOff);
  // Beyond the pre-amp's reach: held at its end; a decimal comma is no number here.
  EXPECT_EQ(read.ReplayGain.PreampDb, kMaxPreampDb);
  EXPECT_EQ(read.ReplayGain.FallbackDb, 0);
}

}  // namespace
}  // namespace varlo::player
