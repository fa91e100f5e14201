#include "mpeg_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <system_error>

#include "media_device.h"
#include "tags/content_frames.h"
#include "tags/controller.h"
#include "tags/text_codec.h"
#include "tags/user_url_frames.h"

namespace varlo::platform {
namespace {

// The layer III decoder's own delay, which an iTunSMPB delay leaves out
// (libmpg123 adds it to a LAME header's delay the same way).
constexpr std::int64_t kDecoderDelay = 529;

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

void configure(mpg123_handle* mh, TDecodedSamples samples) {
  const long stereo = samples == dsStereo16 ? MPG123_FORCE_STEREO : 0;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | stereo, 0);
  // On by default; the check of the frames wants every one of them.
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(mh);
  const long* rates;
  size_t count;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) {
    if (samples == dsStereo16)
      mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    else
      mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
}

// Opens the decoder on fd from its first byte.
void openDecoder(mpg123_handle* mh, int fd, const std::string& fileName) {
  mpg123_close(mh);
  if (lseek(fd, 0, SEEK_SET) != 0 || mpg123_open_fd(mh, fd) != MPG123_OK)
    fail("Cannot read " + fileName + ": " + mpg123_strerror(mh));
}

// The iTunSMPB comment (COMM, or TXXX as some taggers copy it) of the file's
// tag; false when it has none or it says nothing usable.
bool readITunesGapless(const std::string& fileName, TITunesGapless& out) {
  try {
    tags::TID3Controller tag;
    tag.SetFileName(fileName);
    tag.Open();
    for (int i = 0; i < tag.FrameCount(); ++i) {
      const tags::TID3Frame* f = tag.Frames()[i];
      std::u16string text;
      if (const auto* c = dynamic_cast<const tags::TID3ContentFrame*>(f);
          c && f->FrameID() == tags::fiComment && c->Description() == u"iTunSMPB")
        text = c->Text();
      else if (const auto* u = dynamic_cast<const tags::TID3UserFrame*>(f);
               u && u->Description() == u"iTunSMPB")
        text = u->Value();
      if (!text.empty() && ParseITunesGapless(tags::ToUtf8(text), out)) return true;
    }
  } catch (const std::exception&) {
    // A tag that cannot be read gives no trim; the audio still plays.
  }
  return false;
}

}  // namespace

bool ParseITunesGapless(const std::string& text, TITunesGapless& out) {
  std::istringstream in(text);
  std::string fields[4];
  for (std::string& f : fields)
    if (!(in >> f) || f.size() > 16 || f.find_first_not_of("0123456789abcdefABCDEF") != f.npos)
      return false;
  const auto hex = [](const std::string& f) {
    return static_cast<std::int64_t>(std::stoull(f, nullptr, 16) & 0x7fffffffffffffffULL);
  };
  TITunesGapless g{hex(fields[1]), hex(fields[2]), hex(fields[3])};
  // Delay and padding below a few frames' worth; the length a real one.
  constexpr std::int64_t kMaxTrim = 1 << 16;
  if (g.Delay >= kMaxTrim || g.Padding >= kMaxTrim || g.Length <= 0) return false;
  out = g;
  return true;
}

TMpegDecoder::TMpegDecoder(const std::string& fileName, TDecodedSamples samples)
    : FSamples(samples) {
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
    configure(FHandle, samples);
    openDecoder(FHandle, FFile, fileName);
    if (!holdsMpegAudio(FHandle, st.st_size - leadingTagSize(FFile)))
      fail(fileName + " holds no MPEG audio");
    // Trimmed by the LAME header from here on; the check above counts every frame.
    mpg123_param(FHandle, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0);
    openDecoder(FHandle, FFile, fileName);
    // A full scan makes the length exact and the seeks sample-accurate.
    mpg123_scan(FHandle);
    off_t length = mpg123_length(FHandle);
    if (length <= 0) {
      // A LAME header whose delay and padding leave nothing lies: all of the
      // audio plays instead.
      mpg123_param(FHandle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
      openDecoder(FHandle, FFile, fileName);
      mpg123_scan(FHandle);
      length = mpg123_length(FHandle);
    }
    int encoding = 0;
    if (mpg123_getformat(FHandle, &FRate, &FChannels, &encoding) != MPG123_OK || FRate <= 0 ||
        length <= 0)
      fail(fileName + " holds no MPEG audio");
    FLength = length;

    // Without a LAME header libmpg123 trims nothing; iTunes says in a comment
    // what to trim.
    long lameDelay = -1;
    double unused = 0;
    mpg123_frameinfo info{};
    TITunesGapless itunes;
    if (mpg123_getstate(FHandle, MPG123_ENC_DELAY, &lameDelay, &unused) == MPG123_OK &&
        lameDelay < 0 && mpg123_info(FHandle, &info) == MPG123_OK && info.layer == 3 &&
        readITunesGapless(fileName, itunes) && itunes.Delay + kDecoderDelay < FLength) {
      FSkip = itunes.Delay + kDecoderDelay;
      FLength = std::min(itunes.Length, FLength - FSkip);
    }

    const std::size_t sampleBytes = samples == dsStereo16 ? sizeof(std::int16_t) : sizeof(float);
    FFrameBytes = sampleBytes * static_cast<std::size_t>(FChannels);
    FBlock.assign(std::max<std::size_t>(mpg123_outblock(FHandle), 4096 * FFrameBytes), 0);
    Seek(0);
  } catch (...) {
    if (FHandle) mpg123_delete(FHandle);
    if (FFile >= 0) ::close(FFile);
    throw;
  }
}

TMpegDecoder::~TMpegDecoder() {
  mpg123_delete(FHandle);
  ::close(FFile);
}

void TMpegDecoder::Prime() {
  if (FBlockPos >= FBlockEnd && !AtEnd() && !decodeMore()) FPosition = FLength;
}

std::size_t TMpegDecoder::Take(const std::int16_t*& samples, std::size_t frames) {
  const std::uint8_t* bytes = nullptr;
  const std::size_t n = FSamples == dsStereo16 ? take(bytes, frames) : 0;
  samples = reinterpret_cast<const std::int16_t*>(bytes);
  return n;
}

std::size_t TMpegDecoder::Take(const float*& samples, std::size_t frames) {
  const std::uint8_t* bytes = nullptr;
  const std::size_t n = FSamples == dsFloat ? take(bytes, frames) : 0;
  samples = reinterpret_cast<const float*>(bytes);
  return n;
}

std::size_t TMpegDecoder::take(const std::uint8_t*& bytes, std::size_t frames) {
  if (AtEnd()) return 0;
  if (FBlockPos >= FBlockEnd && !decodeMore()) {
    // The data ended early (a damaged or shrunk file): the track is over.
    FPosition = FLength;
    return 0;
  }
  const std::size_t n = std::min({frames, (FBlockEnd - FBlockPos) / FFrameBytes,
                                  static_cast<std::size_t>(FLength - FPosition)});
  bytes = FBlock.data() + FBlockPos;
  FBlockPos += n * FFrameBytes;
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

bool TMpegDecoder::decodeMore() {
  FBlockPos = FBlockEnd = 0;
  // A few reads may legitimately return nothing (a format notice, a skipped frame).
  for (int attempt = 0; attempt < 16; ++attempt) {
    size_t done = 0;
    const int result = mpg123_read(FHandle, FBlock.data(), FBlock.size(), &done);
    FBlockEnd = done / FFrameBytes * FFrameBytes;
    if (FBlockEnd > 0) return true;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return false;
  }
  return false;
}

void TMpegDecoder::Seek(std::int64_t frame) {
  FBlockPos = FBlockEnd = 0;
  FPosition = std::clamp<std::int64_t>(frame, 0, FLength);
  if (FPosition >= FLength) return;
  const off_t to = static_cast<off_t>(FPosition + FSkip);
  if (mpg123_seek(FHandle, to, SEEK_SET) != to) FPosition = FLength;
}

}  // namespace varlo::platform
