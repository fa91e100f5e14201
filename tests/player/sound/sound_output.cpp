/*
 * Reads what SDL's disk driver wrote to the file named by SDL_DISKAUDIOFILE, from the size that
 * file had when the DiskOutput was made, and sets it beside mpg123's decoding of the same files.
 * Since rereads the whole file from that point as interleaved samples, and WaitFor keeps polling
 * it. Align, LargestDifference and Rms compare the two sides. Tone and EncodeWithLame make the mp3
 * inputs. PlayedUntilStopped pumps Qt events while the player runs and records each file it opens.
 */
#include "sound_output.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "player/playback.h"
#include "support/test_env.h"
#include "support/test_files.h"

namespace varlo::test {

namespace {

// Empty when the variable is unset; then fileSize gives 0 and Since reads nothing.
std::string outputFile() {
  const char* path = std::getenv("SDL_DISKAUDIOFILE");
  return path ? path : "";
}

// Size in bytes, or 0 when stat fails, so a look taken before the driver first writes starts at
// byte 0.
std::int64_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Two channels of 2-byte samples.
constexpr std::size_t kFrameBytes = 4;

// Rounds down to the frame's left sample: a first nonzero sample at index 7 (the right channel of
// frame 3) gives 6.
std::ptrdiff_t firstSound(const Samples& s, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (s[i] != 0) return static_cast<std::ptrdiff_t>(i / 2 * 2);
  return -1;
}

}  // namespace

// Rounds down to a whole frame, for example 1002 bytes gives 1000, so that Since starts on a left
// sample.
DiskOutput::DiskOutput() : FStart(fileSize(outputFile()) / kFrameBytes * kFrameBytes) {}

bool DiskOutput::WaitFor(std::size_t frames) {
  // The driver writes a buffer every few tens of milliseconds and its file
  // is buffered, so a second more makes sure the end has reached the file.
  return WaitUntil(
      [&] {
        // Each poll rereads everything written since the start.
        const Samples s = Since();
        const std::ptrdiff_t first = firstSound(s);
        // Needs the frames of sound plus 44100 more (one second at 44.1 kHz), at 2 samples each:
        // 88200 frames with the first sound at 10 needs 10 + 264600 samples. With no sound yet it
        // keeps waiting.
        return first >= 0 && s.size() >= static_cast<std::size_t>(first) + 2 * (frames + 44100);
      },
      120000);
}

Samples DiskOutput::Since() const {
  std::ifstream in(outputFile(), std::ios::binary);
  in.seekg(FStart);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A trailing partial frame is dropped: 10 bytes give 2 frames, 4 samples.
  Samples out(bytes.size() / kFrameBytes * 2);
  std::copy_n(bytes.data(), out.size() * 2, reinterpret_cast<char*>(out.data()));
  return out;
}

std::ptrdiff_t Align(const Samples& out, const Samples& expected) {
  const std::ptrdiff_t inOut = firstSound(out), inExpected = firstSound(expected);
  if (inOut < 0 || inExpected < 0) return -1;
  // With out's first sound at 1000 and expected's at 4, the result is 996. It is negative when
  // expected has more leading silence than out.
  return inOut - inExpected;
}

int LargestDifference(const Samples& out, std::ptrdiff_t at, const Samples& expected) {
  // 65536 is larger than any difference of two int16 values, so any tolerance check fails.
  if (at < 0 || static_cast<std::size_t>(at) + expected.size() > out.size()) return 65536;
  int largest = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    largest = std::max(largest, std::abs(out[static_cast<std::size_t>(at) + i] - expected[i]));
  return largest;
}

Samples DecodedByMpg123(const std::string& mp3) {
  std::string raw;
  // The output is signed 16-bit samples on stdout. A nonzero exit gives an empty result, which the
  // tests take as no mpg123.
  if (RunCommand("mpg123 -q --gapless -e s16 -s " + ShellQuote(mp3) + " 2>/dev/null", &raw) != 0)
    return {};
  Samples out(raw.size() / 2);
  std::copy_n(raw.data(), out.size() * 2, reinterpret_cast<char*>(out.data()));
  return out;
}

Samples Tone(std::int64_t from, std::int64_t frames, double hz, int amplitude) {
  Samples s;
  s.reserve(static_cast<std::size_t>(2 * frames));
  // Sample i is sin(2π·hz·i/44100), so Tone(30000, …) goes on exactly where Tone(0, 30000, …)
  // ended.
  for (std::int64_t i = from; i < from + frames; ++i) {
    const auto v =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 44100)));
    s.push_back(v);
    s.push_back(v);
  }
  return s;
}

bool EncodeWithLame(const Samples& samples, const std::string& mp3) {
  const std::string raw = mp3 + ".raw";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * 2));
  }
  return RunCommand("lame --quiet -r --little-endian --bitwidth 16 -s 44.1 -m j " +
                    ShellQuote(raw) + " " + ShellQuote(mp3) + " 2>/dev/null") == 0;
}

QStringList PlayedUntilStopped(player::Playback& playback,
                               const std::function<void(int changes)>& changed) {
  QStringList played;
  // A track already open counts first, without a call to changed.
  if (playback.isOpen()) played << playback.currentFile();
  const QMetaObject::Connection c =
      QObject::connect(&playback, &player::Playback::trackChanged, [&] {
        // A track change that leaves nothing open, such as the end of the list, is not recorded.
        if (!playback.isOpen()) return;
        played << playback.currentFile();
        // The second track passes 1, so changes counts the tracks after the first.
        if (changed) changed(static_cast<int>(played.size()) - 1);
      });
  WaitUntil([&] { return playback.state() == player::Playback::Stopped; }, 120000,
            [] { QCoreApplication::processEvents(); });
  // The lambda captures locals by reference, so it must be disconnected before they go.
  QObject::disconnect(c);
  return played;
}

double Rms(const Samples& s, std::size_t from, std::size_t count) {
  double sum = 0;
  // Frames past the end of s add nothing, but count stays the divisor.
  for (std::size_t i = from; i < from + count && 2 * i < s.size(); ++i)
    sum += static_cast<double>(s[2 * i]) * s[2 * i];
  return std::sqrt(sum / static_cast<double>(count));
}

}  // namespace varlo::test
