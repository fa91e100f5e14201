// The decoder of one track: the encoder's delay and padding trimmed from a
// LAME header or an iTunes comment, and headers that lie.
#include "platform/mpeg_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/media_device.h"
#include "support/test_files.h"

using namespace varlo::platform;
using varlo::test::Bytes;
using varlo::test::TempDir;

namespace {

// A stereo tone of `frames` sample frames at 44.1 kHz, as raw PCM.
Bytes tone(int frames) {
  Bytes pcm;
  for (int i = 0; i < frames; ++i) {
    const auto s = static_cast<std::int16_t>(std::lround(9000 * std::sin(i * 0.0627)));
    for (int c = 0; c < 2; ++c) {
      pcm.push_back(static_cast<std::uint8_t>(s & 0xff));
      pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xff));
    }
  }
  return pcm;
}

// Encodes raw PCM with lame; lameHeader false leaves out the header that
// carries the delay and padding, as encoders other than LAME do.
void encode(const std::string& raw, const std::string& mp3, bool lameHeader) {
  const std::string cmd = std::string("lame --quiet -r --little-endian --bitwidth 16 -s 44.1 ") +
                          (lameHeader ? "" : "-t ") + varlo::test::ShellQuote(raw) + " " +
                          varlo::test::ShellQuote(mp3) + " 2>/dev/null";
  ASSERT_EQ(varlo::test::RunCommand(cmd), 0) << cmd;
}

// Gives the file an iTunSMPB comment as iTunes writes it (COMM, Latin-1, "eng").
void addITunesComment(const std::string& mp3, const std::string& text) {
  const std::string cmd =
      std::string(varlo::test::kPython) +
      " -c 'import sys; from mutagen.id3 import ID3, COMM; t = ID3(); "
      "t.add(COMM(encoding=0, lang=\"eng\", desc=\"iTunSMPB\", text=sys.argv[2])); "
      "t.save(sys.argv[1])' " +
      varlo::test::ShellQuote(mp3) + " " + varlo::test::ShellQuote(text);
  ASSERT_EQ(varlo::test::RunCommand(cmd), 0) << cmd;
}

std::string smpb(std::int64_t delay, std::int64_t padding, std::int64_t length) {
  char text[128];
  std::snprintf(text, sizeof text,
                " 00000000 %08llX %08llX %016llX 00000000 00000000 00000000 00000000",
                static_cast<unsigned long long>(delay), static_cast<unsigned long long>(padding),
                static_cast<unsigned long long>(length));
  return text;
}

// The length once every frame is read, as a bare file's header cannot tell it.
std::int64_t scannedLength(const std::string& mp3) {
  TMpegDecoder d(mp3);
  d.ScanNow();
  return d.Length();
}

std::vector<std::int16_t> decodeAll(const std::string& mp3) {
  TMpegDecoder d(mp3);
  std::vector<std::int16_t> out;
  const std::int16_t* samples = nullptr;
  while (std::size_t n = d.Take(samples, 4096)) out.insert(out.end(), samples, samples + 2 * n);
  EXPECT_EQ(static_cast<std::int64_t>(out.size()), 2 * d.Length());
  return out;
}

TEST(ITunesGapless, ReadsTheCommentsFigures) {
  TITunesGapless g;
  ASSERT_TRUE(ParseITunesGapless(
      " 00000000 00000240 000003C0 000000000000AD70 00000000 00000000 00000000", g));
  EXPECT_EQ(g.Delay, 0x240);
  EXPECT_EQ(g.Padding, 0x3C0);
  EXPECT_EQ(g.Length, 0xAD70);
  for (const char* bad :
       {"", "iTunes", " 00000000 00000240", " 0 240 3C0 0",
        " 00000000 FFFFFFFF 000003C0 000000000000AD70", " 0 240 3C0 -5", " 0 240 3C0 AD7G"})
    EXPECT_FALSE(ParseITunesGapless(bad, g)) << bad;
}

class MpegDecoderTest : public ::testing::Test {
 protected:
  // 20,000 sample frames: not a whole number of 1152-frame MPEG frames.
  static constexpr int kFrames = 20000;
  void SetUp() override {
    varlo::test::WriteFileBytes(FRaw, tone(kFrames));
    encode(FRaw, FLame, true);
    encode(FRaw, FBare, false);
  }
  TempDir FDir;
  std::string FRaw = FDir.File("tone.raw");
  std::string FLame = FDir.File("lame.mp3");
  std::string FBare = FDir.File("bare.mp3");
};

TEST_F(MpegDecoderTest, AnITunesCommentTrimsAsTheLameHeaderDoes) {
  const std::vector<std::int16_t> trimmed = decodeAll(FLame);
  ASSERT_EQ(trimmed.size(), 2u * kFrames);
  // Without either, every decoded frame plays: delay and padding included.
  const std::int64_t whole = scannedLength(FBare);
  ASSERT_EQ(whole % 1152, 0);
  ASSERT_GT(whole, kFrames + 576);
  // LAME's delay of 576 frames; the padding is the rest.
  addITunesComment(FBare, smpb(576, whole - 576 - kFrames, kFrames));
  EXPECT_EQ(decodeAll(FBare), trimmed);
  TMpegDecoder d(FBare);
  d.Seek(kFrames - 10);
  const std::int16_t* samples = nullptr;
  ASSERT_EQ(d.Take(samples, 4096), 10u);
  EXPECT_EQ(std::vector<std::int16_t>(samples, samples + 20),
            std::vector<std::int16_t>(trimmed.end() - 20, trimmed.end()));
}

TEST_F(MpegDecoderTest, AnITunesCommentThatLiesIsHeldToTheAudio) {
  const std::int64_t whole = scannedLength(FBare);
  struct Case {
    std::string text;
    std::int64_t length;
  };
  const Case cases[] = {
      // A delay past the end: the comment is no use, and all of it plays.
      {smpb(whole, 0, kFrames), whole},
      // A length past the end: what there is plays.
      {smpb(576, 0, 10 * kFrames), whole - 576 - 529},
      {"not figures at all", whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string mp3 = FDir.File("lies.mp3");
    std::filesystem::copy_file(FBare, mp3, std::filesystem::copy_options::overwrite_existing);
    addITunesComment(mp3, c.text);
    EXPECT_EQ(decodeAll(mp3).size(), 2u * c.length);
  }
  // A LAME header's comment wins: the file is trimmed by the header.
  addITunesComment(FLame, smpb(0, 0, 100));
  EXPECT_EQ(TMpegDecoder(FLame).Length(), kFrames);
}

TEST_F(MpegDecoderTest, ALameHeaderWhoseTrimLeavesNothingPlaysAll) {
  // Two MPEG frames of sound, with a header that claims the most delay and
  // padding it can hold (4095 each).
  varlo::test::WriteFileBytes(FRaw, tone(2000));
  encode(FRaw, FLame, true);
  Bytes bytes = varlo::test::ReadFileBytes(FLame);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t lame = text.find("LAME3");
  ASSERT_NE(lame, std::string::npos);
  bytes[lame + 21] = bytes[lame + 22] = bytes[lame + 23] = 0xff;
  varlo::test::WriteFileBytes(FLame, bytes);
  TMpegDecoder d(FLame);
  EXPECT_EQ(d.Length() % 1152, 0);
  EXPECT_GE(d.Length(), 2000);
  EXPECT_EQ(decodeAll(FLame).size(), 2u * d.Length());
}

}  // namespace
