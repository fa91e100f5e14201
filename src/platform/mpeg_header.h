// What the first frame of an MPEG audio file says about the whole of it, read
// from a few kilobytes: the encoder's Xing/Info or VBRI header with its frame and
// byte counts, so that a track's length is known without reading it through.
#pragma once

#include <cstdint>

namespace varlo::platform {

struct TMpegHeader {
  // Bytes of the ID3v2 tag at the start, which is not audio but belongs to the file.
  std::int64_t TagBytes = 0;
  // Where the first frame starts (after a leading ID3v2 tag), and the bytes of
  // audio from there to the end of the file or its ID3v1 tag.
  std::int64_t AudioStart = 0;
  std::int64_t AudioBytes = 0;
  int SamplesPerFrame = 0;
  // From a Xing/Info or VBRI header; 0 when the file has none or it leaves them out.
  std::int64_t Frames = 0;
  std::int64_t Bytes = 0;
  bool Vbri = false;

  bool HasFrameCount() const { return Frames > 0; }
  // The header counts more audio than the file holds: the file was cut short.
  bool Truncated() const;
};

// Reads the leading tag's header and the first frame found within a few
// kilobytes after it; a file that starts otherwise gives a header without counts.
TMpegHeader ReadMpegHeader(int fd, std::int64_t fileSize);

}  // namespace varlo::platform
