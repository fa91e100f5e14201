#include "mpeg_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varlo::platform {

namespace {

// How far past the tag the first frame is looked for: encoders put it at once,
// a few leave some padding.
constexpr std::size_t kLookBytes = 8192;
// Bytes of the largest frame (layer II at 384 kbit/s and 32 kHz): a file short
// of its header's byte count by less than that is whole.
constexpr std::int64_t kLargestFrame = 1441;

std::uint32_t bigEndian(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}

bool readAt(int fd, unsigned char* to, std::size_t size, std::int64_t at, std::size_t* got) {
  ssize_t n;
  do n = ::pread(fd, to, size, static_cast<off_t>(at));
  while (n < 0 && errno == EINTR);
  *got = n > 0 ? static_cast<std::size_t>(n) : 0;
  return n > 0;
}

std::int64_t leadingTagBytes(int fd) {
  unsigned char h[10];
  std::size_t got = 0;
  if (!readAt(fd, h, sizeof h, 0, &got) || got != sizeof h) return 0;
  if (std::memcmp(h, "ID3", 3) != 0 || ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0) return 0;
  const std::int64_t size = (h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
  return size + 10 + ((h[5] & 0x10) ? 10 : 0);
}

bool endsWithID3v1(int fd, std::int64_t fileSize) {
  unsigned char t[3];
  std::size_t got = 0;
  return fileSize >= 128 && readAt(fd, t, sizeof t, fileSize - 128, &got) && got == 3 &&
         std::memcmp(t, "TAG", 3) == 0;
}

// A frame header's fields, enough to find the encoder's header in its body.
struct FrameHeader {
  bool Mpeg1 = false;
  int Layer = 0;
  bool Mono = false;
};

bool parseFrameHeader(const unsigned char* p, FrameHeader& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;  // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
  const int layer = 4 - ((p[1] >> 1) & 3);
  const int bitrate = p[2] >> 4;
  const int rate = (p[2] >> 2) & 3;
  if (version == 1 || layer == 4 || bitrate == 0 || bitrate == 15 || rate == 3) return false;
  h.Mpeg1 = version == 3;
  h.Layer = layer;
  h.Mono = (p[3] >> 6) == 3;
  return true;
}

int samplesPerFrame(const FrameHeader& h) {
  if (h.Layer == 1) return 384;
  return h.Layer == 2 || h.Mpeg1 ? 1152 : 576;
}

// The Xing/Info header follows the layer III side information, whose size
// depends on the version and the channels.
std::size_t xingOffset(const FrameHeader& h) {
  if (h.Mpeg1) return h.Mono ? 4 + 17 : 4 + 32;
  return h.Mono ? 4 + 9 : 4 + 17;
}

// The VBRI header sits at a fixed place after the frame header.
constexpr std::size_t kVbriOffset = 4 + 32;

}  // namespace

bool TMpegHeader::Truncated() const { return Bytes > 0 && AudioBytes + kLargestFrame < Bytes; }

TMpegHeader ReadMpegHeader(int fd, std::int64_t fileSize) {
  TMpegHeader out;
  const std::int64_t tag = leadingTagBytes(fd);
  out.TagBytes = tag;
  if (tag >= fileSize) return out;
  unsigned char buf[kLookBytes];
  std::size_t got = 0;
  if (!readAt(fd, buf, sizeof buf, tag, &got) || got < 4) return out;
  std::size_t at = 0;
  FrameHeader h;
  while (at + 4 <= got && !parseFrameHeader(buf + at, h)) ++at;
  if (at + 4 > got) return out;
  out.AudioStart = tag + static_cast<std::int64_t>(at);
  out.AudioBytes = fileSize - out.AudioStart - (endsWithID3v1(fd, fileSize) ? 128 : 0);
  out.SamplesPerFrame = samplesPerFrame(h);
  if (h.Layer != 3) return out;
  const unsigned char* frame = buf + at;
  const std::size_t room = got - at;
  const std::size_t xing = xingOffset(h);
  if (xing + 16 <= room &&
      (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
    const std::uint32_t flags = bigEndian(frame + xing + 4);
    std::size_t field = xing + 8;
    if (flags & 1) {
      out.Frames = bigEndian(frame + field);
      field += 4;
    }
    if (flags & 2) out.Bytes = bigEndian(frame + field);
  } else if (kVbriOffset + 18 <= room && std::memcmp(frame + kVbriOffset, "VBRI", 4) == 0) {
    // Version, delay and quality (two bytes each), then the byte and frame counts.
    out.Vbri = true;
    out.Bytes = bigEndian(frame + kVbriOffset + 10);
    out.Frames = bigEndian(frame + kVbriOffset + 14);
  }
  return out;
}

}  // namespace varlo::platform
