// varlo-tag loudness: its figures beside loudgain's on the same files, the
// ReplayGain frames it writes, and what it leaves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "support/tag_frames.h"
#include "support/test_files.h"
#include "varlo_tag_runner.h"

using namespace varlo::test;

namespace {

// Seconds of a tone under a wandering noise at a level, as raw PCM, encoded
// by lame (mono with -m m).
bool MakeSong(const std::string& mp3, double seconds, double level, double hz, int channels) {
  // Seeding with hz makes each song the same on every run while songs at different pitches still
  // differ.
  std::mt19937 random(static_cast<unsigned>(hz));
  std::uniform_real_distribution<double> white(-1, 1);
  std::string pcm;
  double noise = 0;
  for (int i = 0; i < static_cast<int>(44100 * seconds); ++i) {
    // The noise is white noise through a one-pole low-pass filter (feedback 0.98). The swell is a
    // sine with a period of 2π·20000 ≈ 125664 samples, about 2.85 s at 44100 Hz.
    noise = 0.98 * noise + 0.2 * white(random);
    const double swell = 0.5 + 0.5 * std::sin(i / 20000.0);
    const double v = level * (0.6 * std::sin(2 * M_PI * hz * i / 44100) * swell + 0.4 * noise);
    for (int c = 0; c < channels; ++c) {
      // The second channel is 0.7 of the first, so the channels of a stereo song differ.
      const auto s = static_cast<std::int16_t>(std::lround(32767 * v * (c == 0 ? 1 : 0.7)));
      pcm.append(reinterpret_cast<const char*>(&s), 2);
    }
  }
  const std::string raw = mp3 + ".raw";
  std::ofstream(raw, std::ios::binary) << pcm;
  // The raw file goes in as headerless 16-bit 44.1 kHz PCM, encoded as mono ("m") or joint stereo
  // ("j"). Success also requires that the raw file is removed afterwards.
  return RunCommand("lame --quiet -r --little-endian --bitwidth 16 -s 44.1 -m " +
                    std::string(channels == 1 ? "m " : "j ") + ShellQuote(raw) + " " +
                    ShellQuote(mp3) + " 2>/dev/null") == 0 &&
         std::filesystem::remove(raw);
}

// The gain is in dB. The peak is a linear sample value, which is why it is compared in log10
// further down.
struct Figures {
  double lufs, gain, peak;
};

// The rows of the table: file (or "FOLDER/ (album of N)") -> figures.
std::map<std::string, Figures> Table(const std::string& out) {
  std::map<std::string, Figures> rows;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream row(line);
    Figures f{};
    std::string db, file;
    row >> f.lufs >> f.gain >> db >> f.peak;
    std::getline(row >> std::ws, file);
    rows[file] = f;
  }
  return rows;
}

// loudgain's figures: file (or "Album") -> figures.
std::map<std::string, Figures> Loudgain(const std::string& args) {
  std::string out;
  if (RunCommand("loudgain -q -O " + args + " 2>/dev/null", &out) != 0) return {};
  std::map<std::string, Figures> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 9 || cells[0] == "File") continue;
    rows[cells[0]] = {std::stod(cells[1]), std::stod(cells[8]), std::stod(cells[3])};
  }
  return rows;
}

class LoudnessCommand : public ::testing::Test {
 protected:
  // Makes two stereo songs in album/ and a mono song beside them, or skips every test when lame is
  // missing. The levels 0.6 and 0.18 lie about 10.5 dB apart, since 20·log10(0.6/0.18) ≈ 10.46.
  void SetUp() override {
    std::filesystem::create_directory(dir.File("album"));
    if (!MakeSong(dir.File("album/loud.mp3"), 6, 0.6, 220, 2) ||
        !MakeSong(dir.File("album/soft.mp3"), 5, 0.18, 330, 2) ||
        !MakeSong(dir.File("mono.mp3"), 4, 0.36, 440, 1))
      GTEST_SKIP() << "no lame";
  }
  // LANG=C makes the tool print its numbers with a point as the decimal mark, which is what
  // Table's stream parsing reads.
  ToolResult Loudness(const std::string& args) {
    return RunVarloTag("loudness " + args, dir, "LANG=C");
  }
  TempDir dir;
};

TEST_F(LoudnessCommand, FiguresAgreeWithLoudgain) {
  if (RunCommand("command -v loudgain >/dev/null") != 0) GTEST_SKIP() << "no loudgain";
  const std::string loud = dir.File("album/loud.mp3"), soft = dir.File("album/soft.mp3"),
                    mono = dir.File("mono.mp3");
  const ToolResult r = Loudness("--album --dry-run " + ShellQuote(loud) + " " + ShellQuote(soft) +
                                " " + ShellQuote(mono));
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, Figures> ours = Table(r.out);
  // loudgain -a on the two album songs gives a row for each file plus an "Album" row: 3 in all.
  std::map<std::string, Figures> theirs =
      Loudgain("-a " + ShellQuote(loud) + " " + ShellQuote(soft));
  const std::map<std::string, Figures> alone = Loudgain(ShellQuote(mono));
  ASSERT_EQ(theirs.size(), 3u);
  ASSERT_EQ(alone.size(), 1u);
  theirs.insert(alone.begin(), alone.end());
  // The keys are renamed to the tool's album rows. mono.mp3 on its own forms an album of 1 named
  // after the temp folder, with the same figures as its single track.
  theirs[dir.File("album") + "/ (album of 2)"] = theirs["Album"];
  theirs.erase("Album");
  theirs[dir.Path() + "/ (album of 1)"] = theirs[mono];
  ASSERT_EQ(ours.size(), theirs.size()) << r.out;
  for (const auto& [what, f] : theirs) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(ours.count(what)) << r.out;
    EXPECT_NEAR(ours[what].lufs, f.lufs, 0.1);
    EXPECT_NEAR(ours[what].gain, f.gain, 0.1);
    // The peaks are compared in dB, so the 0.1 tolerance is relative to the peak's size.
    EXPECT_NEAR(20 * std::log10(ours[what].peak), 20 * std::log10(f.peak), 0.1);
    // The gain is -18 minus the loudness, so -14.20 LUFS gives -3.80 dB. The 0.006 tolerance
    // allows for printing to two decimals.
    EXPECT_NEAR(ours[what].gain, -18 - ours[what].lufs, 0.006);
  }
  // A dry run changes nothing.
  EXPECT_EQ(ReadStoredTag(loud).version, 0);
}

TEST_F(LoudnessCommand, WritesTheGainsAndLeavesEveryOtherByte) {
  const std::string song = dir.File("album/loud.mp3"), other = dir.File("album/soft.mp3");
  // A tagger's tag with old gains: one in lower case, one twice, and RVA2.
  ASSERT_TRUE(WriteTagFrames(song, {{"TALB", "An album", ""},
                                    {"TXXX", "replaygain_track_gain", "+1.00 dB"},
                                    {"TXXX", "REPLAYGAIN_TRACK_PEAK", "0.5"},
                                    {"TXXX", "replaygain_track_peak", "0.4"},
                                    {"TXXX", "MusicBrainz Album Id", "1234"},
                                    {"RVA2", "track", "1 0.5"}}));
  const StoredTag before = ReadStoredTag(song);
  struct stat st {};
  ASSERT_EQ(stat(song.c_str(), &st), 0);
  // The inode is kept to check below that the file was written in place.
  const ino_t inode = st.st_ino;

  const ToolResult r = Loudness("--album " + ShellQuote(song) + " " + ShellQuote(other));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, Figures> table = Table(r.out);
  const StoredTag after = ReadStoredTag(song);
  EXPECT_EQ(after.audio, before.audio);
  // Rewritten in place: the tag's padding held the new frames.
  ASSERT_EQ(stat(song.c_str(), &st), 0);
  // The same inode means the tool rewrote the existing file rather than putting a new file in its
  // place.
  EXPECT_EQ(st.st_ino, inode);

  const nlohmann::json frames = MutagenFrames(song);
  char gain[32], albumGain[32];
  // "%+.2f dB" always gives a sign and two decimals, as in "+1.00 dB" or "-3.80 dB". The frames
  // must hold exactly these strings.
  std::snprintf(gain, sizeof gain, "%+.2f dB", table.at(song).gain);
  std::snprintf(albumGain, sizeof albumGain, "%+.2f dB",
                table.at(dir.File("album") + "/ (album of 2)").gain);
  // The frame in lower case keeps its name and takes the new value; the
  // second peak goes; the album's gains are new.
  EXPECT_EQ(frames["TXXX:replaygain_track_gain"]["text"][0], gain) << frames.dump();
  EXPECT_FALSE(frames.contains("TXXX:REPLAYGAIN_TRACK_GAIN"));
  // Exactly one of the two peak frames may remain, under either case.
  EXPECT_EQ(frames.count("TXXX:REPLAYGAIN_TRACK_PEAK") + frames.count("TXXX:replaygain_track_peak"),
            1u);
  EXPECT_EQ(frames["TXXX:REPLAYGAIN_ALBUM_GAIN"]["text"][0], albumGain);
  EXPECT_TRUE(frames.contains("TXXX:REPLAYGAIN_ALBUM_PEAK"));
  // Every other frame as it was, byte for byte.
  for (const auto& [id, body] : before.inOrder) {
    if (id == "TXXX") continue;
    EXPECT_EQ(after.frames.at(id), body) << id;
  }
  EXPECT_EQ(frames["TXXX:MusicBrainz Album Id"]["text"][0], "1234");

  // A second run finds the same figures and changes nothing.
  const varlo::test::Bytes once = ReadFileBytes(song);
  // The same figures produce the same strings, so a second run has nothing to rewrite.
  ASSERT_EQ(Loudness("--album " + ShellQuote(song) + " " + ShellQuote(other)).status, 0);
  EXPECT_EQ(ReadFileBytes(song), once);
}

TEST_F(LoudnessCommand, FilesThatCannotBeMeasuredAreNamedAndTheRestIsTagged) {
  const std::string good = dir.File("mono.mp3"), text = dir.File("notes.mp3"),
                    silent = dir.File("silent.mp3");
  WriteFileBytes(text, BytesOf("just words\n"));
  ASSERT_TRUE(MakeSong(silent, 1, 0, 100, 2));
  // The four inputs are text, a file that does not exist, digital silence and one real song. Only
  // the song can be measured.
  const ToolResult r = Loudness(ShellQuote(text) + " " + ShellQuote(dir.File("gone.mp3")) + " " +
                                ShellQuote(silent) + " " + ShellQuote(good));
  // Any failure makes the exit status 1, yet the song that could be measured is still tagged.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("varlo-tag: " + text + ": holds no MPEG audio\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(dir.File("gone.mp3") + ": no such file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(silent + ": only silence"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(text), BytesOf("just words\n"));
  EXPECT_EQ(ReadStoredTag(silent).version, 0);
  EXPECT_TRUE(MutagenFrames(good).contains("TXXX:REPLAYGAIN_TRACK_GAIN"));
  // Only the measured song gets a row in the table.
  EXPECT_EQ(Table(r.out).size(), 1u);
}

TEST_F(LoudnessCommand, AProgressLineOnATerminal) {
  // script gives the tool a terminal for its standard error.
  if (RunCommand("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script";
  std::string out;
  const std::string cmd =
      std::string(VARLO_TAG_BIN) + " loudness --dry-run " + ShellQuote(dir.File("album/loud.mp3")) +
      " " + ShellQuote(dir.File("album/soft.mp3")) + " " + ShellQuote(dir.File("mono.mp3"));
  // script -q runs quietly, -e returns the command's exit status, -c gives the command to run, and
  // /dev/null discards the typescript. What the terminal showed is captured in out.
  ASSERT_EQ(RunCommand("script -qec " + ShellQuote(cmd) + " /dev/null", &out), 0);
  // A carriage return followed by the ANSI erase-to-end-of-line sequence starts each redrawn
  // "[n/3] " progress line.
  EXPECT_NE(out.find("\r\033[K["), std::string::npos) << out;
  EXPECT_NE(out.find("/3] "), std::string::npos) << out;
}

}  // namespace
