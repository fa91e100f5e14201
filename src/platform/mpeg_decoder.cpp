#include "mpeg_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

#include "media_device.h"
#include "mpeg_header.h"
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

// How much audio the check reads at most: a few hundred frames tell audio
// from anything else, in the same time for a file of any length.
constexpr std::int64_t kCheckBytes = 256 * 1024;

// Until a scan has indexed every frame, a seek reads every frame from the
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
    const TMpegHeader header = ReadMpegHeader(FFile, st.st_size);
    openDecoder(FHandle, FFile, fileName);
    if (!holdsMpegAudio(FHandle, header.TagBytes, st.st_size - header.TagBytes))
      fail(fileName + " holds no MPEG audio");
    // Trimmed by the LAME header from here on; the check above counts every frame.
    mpg123_param(FHandle, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0);
    openDecoder(FHandle, FFile, fileName);
    const auto lengthAtOnce = [&] {
      int encoding = 0;
      return mpg123_getformat(FHandle, &FRate, &FChannels, &encoding) == MPG123_OK && FRate > 0
                 ? firstLength(FHandle, header, FRate)
                 : 0;
    };
    std::int64_t length = lengthAtOnce();
    if (length <= 0) {
      // A LAME header whose delay and padding leave nothing lies: all of the
      // audio plays instead.
      mpg123_param(FHandle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
      openDecoder(FHandle, FFile, fileName);
      FTrimmed = false;
      length = lengthAtOnce();
    }
    if (length <= 0) fail(fileName + " holds no MPEG audio");
    FLength = length;
    FOpenedSize = st.st_size;

    // Without a LAME header libmpg123 trims nothing; iTunes says in a comment
    // what to trim.
    long lameDelay = -1;
    double unused = 0;
    mpg123_frameinfo info{};
    TITunesGapless itunes;
    if (mpg123_getstate(FHandle, MPG123_ENC_DELAY, &lameDelay, &unused) == MPG123_OK &&
        lameDelay < 0 && mpg123_info(FHandle, &info) == MPG123_OK && info.layer == 3 &&
        readITunesGapless(fileName, itunes)) {
      // Without a frame count the length is a guess from the bit rate, too
      // rough to judge the comment by: the frames are counted first.
      if (!header.HasFrameCount()) ScanNow();
    }
    if (itunes.Length > 0 && itunes.Delay + kDecoderDelay < FLength) {
      FSkip = itunes.Delay + kDecoderDelay;
      FMostLength = itunes.Length;
      FLength = std::min(FMostLength, FLength - FSkip);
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

std::int64_t TMpegDecoder::Length() const {
  return FLengthExact ? FLength : std::max(FLength, FPosition);
}

bool TMpegDecoder::TakeScan(const TMpegScanResult& scan) {
  // Seeks now go straight to the frame, and stay sample-accurate.
  if (!scan.Offsets.empty())
    mpg123_set_index(FHandle, const_cast<off_t*>(scan.Offsets.data()), scan.Step,
                     scan.Offsets.size());
  // A track whose audio has ended knows its length better than the scan, and
  // the scan counts by the LAME header's trim, which this file's lies about.
  if (FLengthExact || !FTrimmed || scan.Samples - FSkip <= 0) return false;
  const std::int64_t before = FLength;
  FLength = std::min(FMostLength, scan.Samples - FSkip);
  FLengthExact = true;
  if (FPosition >= FLength) {
    FPosition = FLength;
    FAtEnd = true;
  }
  return before != FLength;
}

void TMpegDecoder::ScanNow() {
  if (FLengthExact) return;
  const std::int64_t position = FPosition;
  if (mpg123_scan(FHandle) == MPG123_OK) {
    const std::int64_t scanned = mpg123_length(FHandle);
    if (scanned - FSkip > 0) {
      FLength = std::min(FMostLength, scanned - FSkip);
      FLengthExact = true;
    }
  }
  Seek(position);
}

void TMpegDecoder::Prime() {
  if (FBlockPos >= FBlockEnd && !AtEnd() && !decodeMore()) audioEnded();
}

void TMpegDecoder::audioEnded() {
  if (!FLengthExact && FTrimmed && positionIsExact() && !fileShrank()) {
    // Where the audio ends the track does: that is its length, whatever the
    // header said.
    FLength = FPosition;
  } else {
    // The data ended before the length known (a file damaged or shrunk
    // meanwhile), or where the position is not exact: the track is over.
    FPosition = std::max(FPosition, FLength);
    FLength = FPosition;
  }
  FLengthExact = true;
  FAtEnd = true;
}

bool TMpegDecoder::positionIsExact() const {
  long exact = 0;
  double unused = 0;
  return mpg123_getstate(FHandle, MPG123_ACCURATE, &exact, &unused) == MPG123_OK && exact != 0;
}

bool TMpegDecoder::fileShrank() const {
  struct stat st {};
  return fstat(FFile, &st) == 0 && st.st_size < FOpenedSize;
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
    audioEnded();
    return 0;
  }
  const std::int64_t most = FLengthExact ? FLength : FMostLength;
  const std::size_t n = std::min({frames, (FBlockEnd - FBlockPos) / FFrameBytes,
                                  static_cast<std::size_t>(most - FPosition)});
  if (n == 0) {
    audioEnded();
    return 0;
  }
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
  const std::int64_t length = Length();
  FBlockPos = FBlockEnd = 0;
  FPosition = std::clamp<std::int64_t>(frame, 0, length);
  FAtEnd = FPosition >= length;
  if (FAtEnd) return;
  off_t* offsets = nullptr;
  off_t step = 0;
  size_t fill = 0;
  const std::int64_t indexed =
      mpg123_index(FHandle, &offsets, &step, &fill) == MPG123_OK && fill > 0
          ? static_cast<std::int64_t>(fill - 1) * step * mpg123_spf(FHandle)
          : 0;
  mpg123_param(FHandle,
               FPosition + FSkip - indexed > kReadingSeekSeconds * FRate ? MPG123_ADD_FLAGS
                                                                       : MPG123_REMOVE_FLAGS,
               MPG123_FUZZY, 0);
  const off_t to = static_cast<off_t>(FPosition + FSkip);
  // A failed seek (past the audio's end) leaves the track at its end.
  if (mpg123_seek(FHandle, to, SEEK_SET) != to) {
    FPosition = Length();
    FAtEnd = true;
  }
}

}  // namespace varlo::platform
