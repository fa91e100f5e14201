#include "mpg123_device.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "sdl_audio.h"

namespace varlo::platform {
namespace {

constexpr int kChannels = 2;

[[noreturn]] void fail(const std::string& text) { throw EMediaError(text); }

std::string systemText(int error) { return std::generic_category().message(error); }

// Bytes taken by a leading ID3v2 tag, which is not audio but belongs to the file.
std::int64_t leadingTagSize(int fd) {
  unsigned char h[10];
  if (pread(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return 0;
  if (std::memcmp(h, "ID3", 3) != 0 || ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0) return 0;
  std::int64_t size = (h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
  return size + 10 + ((h[5] & 0x10) ? 10 : 0);
}

// The decoder finds "frames" in almost anything given enough bytes (ELF files
// do), so beyond one frame the data must either parse to a clean end or be
// mostly frames.
bool holdsMpegAudio(mpg123_handle* mh, std::int64_t payload) {
  std::int64_t frames = 0;
  std::int64_t frameBytes = 0;
  int result;
  while ((result = mpg123_framebyframe_next(mh)) == MPG123_OK || result == MPG123_NEW_FORMAT) {
    unsigned long header;
    unsigned char* body;
    size_t bodyBytes;
    if (mpg123_framedata(mh, &header, &body, &bodyBytes) == MPG123_OK) {
      ++frames;
      frameBytes += static_cast<std::int64_t>(bodyBytes) + 4;
    }
  }
  return frames > 0 && (result == MPG123_DONE || 2 * frameBytes >= payload);
}

void configure(mpg123_handle* mh) {
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_STEREO, 0);
  mpg123_format_none(mh);
  const long* rates;
  size_t count;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

// Opens the decoder on fd from its first byte.
void openDecoder(mpg123_handle* mh, int fd, const std::string& fileName) {
  mpg123_close(mh);
  if (lseek(fd, 0, SEEK_SET) != 0 || mpg123_open_fd(mh, fd) != MPG123_OK)
    fail("Cannot read " + fileName + ": " + mpg123_strerror(mh));
}

}  // namespace

TMpg123Device::~TMpg123Device() { Close(); }

void TMpg123Device::Open(const std::string& fileName) {
  Close();
  try {
    // Non-blocking so that a FIFO cannot hang the caller; regular files ignore it.
    FFile = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FFile < 0) fail("Cannot open " + fileName + ": " + systemText(errno));
    struct stat st;
    if (fstat(FFile, &st) != 0) fail("Cannot open " + fileName + ": " + systemText(errno));
    if (S_ISDIR(st.st_mode)) fail(fileName + ": Is a directory");
    if (!S_ISREG(st.st_mode)) fail(fileName + ": Not a regular file");
    if (st.st_size == 0) fail(fileName + " is empty");
    fcntl(FFile, F_SETFL, fcntl(FFile, F_GETFL) & ~O_NONBLOCK);

    int error = MPG123_OK;
    FHandle = mpg123_new(nullptr, &error);
    if (!FHandle) fail(std::string("Cannot decode: ") + mpg123_plain_strerror(error));
    configure(FHandle);
    openDecoder(FHandle, FFile, fileName);
    if (!holdsMpegAudio(FHandle, st.st_size - leadingTagSize(FFile)))
      fail(fileName + " holds no MPEG audio");
    openDecoder(FHandle, FFile, fileName);
    // A full scan makes the length exact and the seeks sample-accurate.
    mpg123_scan(FHandle);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(FHandle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
      fail(fileName + " holds no MPEG audio");
    off_t length = mpg123_length(FHandle);
    if (length <= 0) fail(fileName + " holds no MPEG audio");
    FRate = rate;
    FLengthSamples = length;
    FDecoded.assign(std::max<size_t>(mpg123_outblock(FHandle), 4096) / sizeof(std::int16_t), 0);
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FMode = mpStopped;
      FEnded = false;
      FConsumed = 0;
      FVolume = kMaxVolume;
      FDecodedPos = FDecodedEnd = 0;
    }
    std::string outputError;
    FOutput =
        OpenAudioOutput(static_cast<int>(rate), kChannels, &AudioCallback, this, &outputError);
    if (FOutput == 0) fail("No sound output: " + outputError);
  } catch (...) {
    Close();
    throw;
  }
}

void TMpg123Device::Close() {
  // First the output, so that the callback is gone before the decoder.
  CloseAudioOutput(FOutput);
  FOutput = 0;
  FOutputRunning = false;
  if (FHandle) mpg123_delete(FHandle);
  FHandle = nullptr;
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
  FRate = 0;
  FLengthSamples = 0;
  std::lock_guard<std::mutex> lock(FMutex);
  FMode = mpNotReady;
  FEnded = false;
  FConsumed = 0;
  FDecodedPos = FDecodedEnd = 0;
}

TMPModes TMpg123Device::Mode() const {
  if (!IsOpen()) return mpNotReady;
  SettleEnd();
  std::lock_guard<std::mutex> lock(FMutex);
  return FMode;
}

void TMpg123Device::Play() {
  RequireOpen();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (ToMs(FConsumed) >= ToMs(FLengthSamples)) SeekSample(0);
    FMode = mpPlaying;
    FEnded = false;
  }
  PauseAudioOutput(FOutput, false);
  FOutputRunning = true;
}

void TMpg123Device::Pause() {
  RequireOpen();
  PauseAudioOutput(FOutput, true);
  FOutputRunning = false;
  std::lock_guard<std::mutex> lock(FMutex);
  if (FMode == mpPlaying) FMode = mpPaused;
}

void TMpg123Device::Resume() {
  RequireOpen();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FMode != mpPaused) return;
    FMode = mpPlaying;
  }
  PauseAudioOutput(FOutput, false);
  FOutputRunning = true;
}

void TMpg123Device::Stop() {
  RequireOpen();
  PauseAudioOutput(FOutput, true);
  FOutputRunning = false;
  std::lock_guard<std::mutex> lock(FMutex);
  if (FMode == mpPlaying || FMode == mpPaused) FMode = mpStopped;
}

void TMpg123Device::Seek(std::int64_t ms) {
  RequireOpen();
  // Rounded up, so that reading the position back gives ms again.
  std::int64_t sample = ms <= 0 ? 0 : ms >= Length() ? FLengthSamples : (ms * FRate + 999) / 1000;
  // The callback waits for the lock, so it goes on from the new place; a
  // playing track plays on, a paused or stopped one stays so.
  std::lock_guard<std::mutex> lock(FMutex);
  SeekSample(sample);
  FEnded = false;
}

std::int64_t TMpg123Device::Position() const {
  RequireOpen();
  SettleEnd();
  std::lock_guard<std::mutex> lock(FMutex);
  return ToMs(FConsumed);
}

std::int64_t TMpg123Device::Length() const {
  RequireOpen();
  return ToMs(FLengthSamples);
}

void TMpg123Device::SetVolume(int value) {
  if (!IsOpen()) return;
  std::lock_guard<std::mutex> lock(FMutex);
  FVolume = std::clamp(value, 0, kMaxVolume);
}

int TMpg123Device::Volume() const {
  if (!IsOpen()) return 0;
  std::lock_guard<std::mutex> lock(FMutex);
  return FVolume;
}

void TMpg123Device::AudioCallback(void* user, std::uint8_t* stream, int len) {
  auto* device = static_cast<TMpg123Device*>(user);
  // Told outside the lock, so that whoever listens may ask the device at once.
  if (device->Fill(reinterpret_cast<std::int16_t*>(stream),
                   static_cast<std::size_t>(len) / (2 * kChannels)))
    device->NotifyEnded();
}

bool TMpg123Device::Fill(std::int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> lock(FMutex);
  std::size_t written = 0;
  bool ended = false;
  while (FMode == mpPlaying && written < frames) {
    if (FConsumed >= FLengthSamples) {
      FMode = mpStopped;
      FEnded = true;
      ended = true;
      break;
    }
    if (FDecodedPos >= FDecodedEnd && !DecodeMore()) {
      // The data ended early (a damaged or shrunk file): the track is over.
      FConsumed = FLengthSamples;
      continue;
    }
    std::size_t n = std::min({frames - written, (FDecodedEnd - FDecodedPos) / kChannels,
                              static_cast<std::size_t>(FLengthSamples - FConsumed)});
    const std::int16_t* in = FDecoded.data() + FDecodedPos;
    std::int16_t* to = out + written * kChannels;
    for (std::size_t i = 0; i < n * kChannels; ++i)
      to[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(in[i]) * FVolume / kMaxVolume);
    FDecodedPos += n * kChannels;
    written += n;
    FConsumed += static_cast<std::int64_t>(n);
  }
  std::memset(out + written * kChannels, 0, (frames - written) * kChannels * sizeof(std::int16_t));
  return ended;
}

bool TMpg123Device::DecodeMore() {
  FDecodedPos = FDecodedEnd = 0;
  // A few reads may legitimately return nothing (a format notice, a skipped frame).
  for (int attempt = 0; attempt < 16; ++attempt) {
    size_t done = 0;
    int result =
        mpg123_read(FHandle, FDecoded.data(), FDecoded.size() * sizeof(std::int16_t), &done);
    FDecodedEnd = done / (sizeof(std::int16_t) * kChannels) * kChannels;
    if (FDecodedEnd > 0) return true;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return false;
  }
  return false;
}

void TMpg123Device::SeekSample(std::int64_t sample) {
  FDecodedPos = FDecodedEnd = 0;
  FConsumed = sample;
  if (sample >= FLengthSamples) return;
  // A failed seek leaves the decoder where it was; the next read then ends the track.
  if (mpg123_seek(FHandle, static_cast<off_t>(sample), SEEK_SET) != static_cast<off_t>(sample))
    FConsumed = FLengthSamples;
}

void TMpg123Device::RequireOpen() const {
  if (!IsOpen()) throw EMediaError(kNoDeviceOpen);
}

// An output left running after the track ended only feeds silence; pausing it
// keeps an idle player from waking up.
void TMpg123Device::SettleEnd() const {
  if (!FOutputRunning) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FEnded) return;
  }
  PauseAudioOutput(FOutput, true);
  FOutputRunning = false;
}

std::int64_t TMpg123Device::ToMs(std::int64_t samples) const {
  return FRate > 0 ? samples * 1000 / FRate : 0;
}

}  // namespace varlo::platform
