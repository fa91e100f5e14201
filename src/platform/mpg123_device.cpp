#include "mpg123_device.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "mpeg_header.h"
#include "sdl_audio.h"

namespace varlo::platform {
namespace {

constexpr int kChannels = 2;

[[noreturn]] void fail(const std::string& text) { throw EMediaError(text); }

std::string systemText(int error) { return std::generic_category().message(error); }

// How much audio the check reads at most: a few hundred frames tell audio
// from anything else, in the same time for a file of any length.
constexpr std::int64_t kCheckBytes = 256 * 1024;

// The scan of the whole file waits this long after the open: the sound has
// started by then, and a user who presses Next again and again starts none.
constexpr int kScanDelayMs = 500;

// Until the scan has indexed every frame, a seek reads every frame from the
// last one the decoder knows up to its place; one further than this goes by the
// Xing header's table of contents (or the bit rate) instead, to the nearest
// frame, so that no seek into a long track keeps the user waiting.
constexpr std::int64_t kReadingSeekSeconds = 120;

// The decoder finds "frames" in almost anything given enough bytes (ELF files
// do), so beyond one frame the data must either parse to a clean end or be
// mostly frames, over the first kCheckBytes of it.
bool holdsMpegAudio(mpg123_handle* mh, std::int64_t tagBytes, std::int64_t payload) {
  const std::int64_t window = std::min(payload, kCheckBytes);
  std::int64_t frames = 0;
  std::int64_t frameBytes = 0;
  std::int64_t walked = 0;
  int result = MPG123_OK;
  while (walked < window &&
         ((result = mpg123_framebyframe_next(mh)) == MPG123_OK || result == MPG123_NEW_FORMAT)) {
    unsigned long header;
    unsigned char* body;
    size_t bodyBytes;
    if (mpg123_framedata(mh, &header, &body, &bodyBytes) == MPG123_OK) {
      ++frames;
      frameBytes += static_cast<std::int64_t>(bodyBytes) + 4;
    }
    walked = mpg123_tell_stream(mh) - tagBytes;
  }
  return frames > 0 && (result == MPG123_DONE || 2 * frameBytes >= window);
}

// The tag's TLEN in milliseconds, 0 without one.
std::int64_t tagLengthMs(mpg123_handle* mh) {
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  if ((mpg123_meta_check(mh) & MPG123_ID3) == 0 || mpg123_id3(mh, &v1, &v2) != MPG123_OK || !v2)
    return 0;
  for (size_t i = 0; i < v2->texts; ++i) {
    const mpg123_text& t = v2->text[i];
    if (std::memcmp(t.id, "TLEN", 4) != 0 || !t.text.p) continue;
    char* end = nullptr;
    const long long ms = std::strtoll(t.text.p, &end, 10);
    return end != t.text.p && ms > 0 ? ms : 0;
  }
  return 0;
}

// The length the first bytes tell: the encoder's frame count (libmpg123 reads
// the Xing/Info header with the LAME delay and padding; VBRI it leaves to us),
// in proportion for a file cut short of the header's byte count; else the
// tag's TLEN; else libmpg123's guess from the bit rate and the file's size.
std::int64_t firstLength(mpg123_handle* mh, const TMpegHeader& header, long rate) {
  if (header.HasFrameCount()) {
    const std::int64_t length =
        header.Vbri ? header.Frames * header.SamplesPerFrame : mpg123_length(mh);
    return header.Truncated() ? length * header.AudioBytes / header.Bytes : length;
  }
  // Rounded up, so that the length reads back as the tag's.
  if (const std::int64_t ms = tagLengthMs(mh); ms > 0) return (ms * rate + 999) / 1000;
  return mpg123_length(mh);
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
    const TMpegHeader header = ReadMpegHeader(FFile, st.st_size);
    openDecoder(FHandle, FFile, fileName);
    if (!holdsMpegAudio(FHandle, header.TagBytes, st.st_size - header.TagBytes))
      fail(fileName + " holds no MPEG audio");
    openDecoder(FHandle, FFile, fileName);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(FHandle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
      fail(fileName + " holds no MPEG audio");
    const std::int64_t length = firstLength(FHandle, header, rate);
    if (length <= 0) fail(fileName + " holds no MPEG audio");
    FRate = rate;
    FOpenedSize = st.st_size;
    FDecoded.assign(std::max<size_t>(mpg123_outblock(FHandle), 4096) / sizeof(std::int16_t), 0);
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FLengthSamples = length;
      FLengthFinal = false;
      FMode = mpStopped;
      FEnded = false;
      FAtEnd = false;
      FConsumed = 0;
      FVolume = kMaxVolume;
      FDecodedPos = FDecodedEnd = 0;
    }
    std::string outputError;
    FOutput =
        OpenAudioOutput(static_cast<int>(rate), kChannels, &AudioCallback, this, &outputError);
    if (FOutput == 0) fail("No sound output: " + outputError);
    FScan = std::make_unique<TMpegScan>(FFile, kScanDelayMs,
                                        [this](const TMpegScanResult& r) { OnScanned(r); });
  } catch (...) {
    Close();
    throw;
  }
}

void TMpg123Device::Close() {
  // First the scan and the output, so that neither touches the decoder after.
  FScan.reset();
  CloseAudioOutput(FOutput);
  FOutput = 0;
  FOutputRunning = false;
  if (FHandle) mpg123_delete(FHandle);
  FHandle = nullptr;
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
  FRate = 0;
  std::lock_guard<std::mutex> lock(FMutex);
  FLengthSamples = 0;
  FLengthFinal = false;
  FMode = mpNotReady;
  FEnded = false;
  FAtEnd = false;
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
    if (FAtEnd || (FLengthFinal && ToMs(FConsumed) >= ToMs(FLengthSamples))) SeekSample(0);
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
  // The callback waits for the lock, so it goes on from the new place; a
  // playing track plays on, a paused or stopped one stays so.
  std::lock_guard<std::mutex> lock(FMutex);
  const std::int64_t length = LengthSamples();
  // Rounded up, so that reading the position back gives ms again.
  const std::int64_t sample = ms <= 0 ? 0 : ms >= ToMs(length) ? length : (ms * FRate + 999) / 1000;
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
  std::lock_guard<std::mutex> lock(FMutex);
  return ToMs(LengthSamples());
}

std::int64_t TMpg123Device::LengthSamples() const {
  return FLengthFinal ? FLengthSamples : std::max(FLengthSamples, FConsumed);
}

void TMpg123Device::OnScanned(const TMpegScanResult& result) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // Seeks now go straight to the frame, and stay sample-accurate.
    if (!result.Offsets.empty())
      mpg123_set_index(FHandle, const_cast<off_t*>(result.Offsets.data()), result.Step,
                       result.Offsets.size());
    // A track whose audio has ended knows its length better than the scan.
    if (!FLengthFinal) {
      const std::int64_t before = LengthSamples();
      FLengthSamples = result.Samples;
      FLengthFinal = true;
      if (FConsumed >= FLengthSamples) {
        FConsumed = FLengthSamples;
        FAtEnd = true;
      }
      changed = ToMs(before) != ToMs(FLengthSamples);
    }
  }
  if (changed) NotifyLengthChanged();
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
  bool lengthChanged = false;
  const bool ended = device->Fill(reinterpret_cast<std::int16_t*>(stream),
                                  static_cast<std::size_t>(len) / (2 * kChannels), &lengthChanged);
  // Told outside the lock, so that whoever listens may ask the device at once.
  if (lengthChanged) device->NotifyLengthChanged();
  if (ended) device->NotifyEnded();
}

bool TMpg123Device::Fill(std::int16_t* out, std::size_t frames, bool* lengthChanged) {
  std::lock_guard<std::mutex> lock(FMutex);
  std::size_t written = 0;
  bool ended = false;
  while (FMode == mpPlaying && written < frames) {
    if (FAtEnd || (FLengthFinal && FConsumed >= FLengthSamples)) {
      FAtEnd = true;
      FMode = mpStopped;
      FEnded = true;
      ended = true;
      break;
    }
    if (FDecodedPos >= FDecodedEnd && !DecodeMore()) {
      if (FLengthFinal || !PositionIsExact() || FileShrank()) {
        // The data ended before the length known (a file damaged or shrunk
        // meanwhile), or where the position is not exact: the track is over.
        FConsumed = std::max(FConsumed, FLengthSamples);
      } else {
        // Where the audio ends the track does: that is its length, whatever
        // the header said.
        *lengthChanged = ToMs(FConsumed) != ToMs(FLengthSamples);
      }
      FLengthSamples = FConsumed;
      FLengthFinal = true;
      FAtEnd = true;
      continue;
    }
    std::size_t n = std::min(frames - written, (FDecodedEnd - FDecodedPos) / kChannels);
    if (FLengthFinal) n = std::min(n, static_cast<std::size_t>(FLengthSamples - FConsumed));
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
  const std::int64_t length = LengthSamples();
  FDecodedPos = FDecodedEnd = 0;
  FConsumed = std::min(sample, length);
  FAtEnd = sample >= length;
  if (FAtEnd) return;
  off_t* offsets = nullptr;
  off_t step = 0;
  size_t fill = 0;
  const std::int64_t indexed =
      mpg123_index(FHandle, &offsets, &step, &fill) == MPG123_OK && fill > 0
          ? static_cast<std::int64_t>(fill - 1) * step * mpg123_spf(FHandle)
          : 0;
  mpg123_param(
      FHandle,
      sample - indexed > kReadingSeekSeconds * FRate ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS,
      MPG123_FUZZY, 0);
  // A failed seek (past the audio's end) leaves the track at its end.
  if (mpg123_seek(FHandle, static_cast<off_t>(sample), SEEK_SET) != static_cast<off_t>(sample)) {
    FConsumed = LengthSamples();
    FAtEnd = true;
  }
}

bool TMpg123Device::PositionIsExact() const {
  long exact = 0;
  double unused = 0;
  return mpg123_getstate(FHandle, MPG123_ACCURATE, &exact, &unused) == MPG123_OK && exact != 0;
}

bool TMpg123Device::FileShrank() const {
  struct stat st {};
  return fstat(FFile, &st) == 0 && st.st_size < FOpenedSize;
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
