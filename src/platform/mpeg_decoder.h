// One MPEG audio file decoded by libmpg123: opened and checked from its first
// frames, the encoder's delay and padding trimmed, handed out block by block.
// The length comes from the encoder's header (or the tag's TLEN, or the bit
// rate) until a scan of the whole file, or the end of its audio, makes it
// exact. The media device keeps one for the track that plays and one for the
// track that follows it; the loudness meter reads one to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpeg_scan.h"

struct mpg123_handle_struct;

namespace varlo::platform {

// What the samples are: 16-bit stereo for the sound output (a mono file plays
// on both sides), or 32-bit float in the file's own channels for measuring.
enum TDecodedSamples : std::uint8_t { dsStereo16 = 0, dsFloat = 1 };

// Delay and padding as an iTunes iTunSMPB comment gives them (" 00000000
// 00000240 000003C0 000000000000AD70 ..."), in sample frames: the encoder's
// delay, the padding at the end and the original length.
struct TITunesGapless {
  std::int64_t Delay = 0;
  std::int64_t Padding = 0;
  std::int64_t Length = 0;
};
// False when the text is not such a comment or its figures make no sense.
bool ParseITunesGapless(const std::string& text, TITunesGapless& out);

// Not thread-safe: whoever shares one locks around it.
class TMpegDecoder {
 public:
  // Raises EMediaError naming the file and the reason when it cannot be played.
  explicit TMpegDecoder(const std::string& fileName, TDecodedSamples samples = dsStereo16);
  ~TMpegDecoder();
  TMpegDecoder(const TMpegDecoder&) = delete;
  TMpegDecoder& operator=(const TMpegDecoder&) = delete;

  long Rate() const { return FRate; }
  int Channels() const { return FChannels; }
  // In sample frames, without the encoder's delay and padding: what is known
  // so far, never short of the position.
  std::int64_t Length() const;
  // The length is exact: scanned, or the audio has ended.
  bool LengthIsExact() const { return FLengthExact; }
  // Sample frames handed out since the start (or the place sought).
  std::int64_t Position() const { return FPosition; }
  // The end is reached, or the data ended early (a damaged or shrunk file).
  bool AtEnd() const { return FAtEnd || (FLengthExact && FPosition >= FLength); }
  // The open file, for a scan on a thread of its own (which keeps its own descriptor).
  int File() const { return FFile; }
  // What such a scan found: an index for the seeks, and the exact length
  // unless it is known already. True when it differs from what was said.
  bool TakeScan(const TMpegScanResult& scan);
  // Reads every frame now, for a caller that may wait: the length is exact
  // and the seeks go straight to their frame.
  void ScanNow();

  // Decodes the first block now, so that the first Take has it ready.
  void Prime();
  // Up to `frames` sample frames, interleaved, valid until the next call;
  // their number, 0 at the end. The form must match the samples opened.
  std::size_t Take(const std::int16_t*& samples, std::size_t frames);
  std::size_t Take(const float*& samples, std::size_t frames);
  // To a sample frame, clamped to the length. A seek that fails ends the track.
  void Seek(std::int64_t frame);

 private:
  std::size_t take(const std::uint8_t*& bytes, std::size_t frames);
  bool decodeMore();
  // The audio ended where no more could be decoded.
  void audioEnded();
  bool positionIsExact() const;
  bool fileShrank() const;

  int FFile = -1;
  mpg123_handle_struct* FHandle = nullptr;
  TDecodedSamples FSamples;
  long FRate = 0;
  int FChannels = 2;
  std::size_t FFrameBytes = 4;
  std::int64_t FOpenedSize = 0;
  std::int64_t FLength = 0;
  bool FLengthExact = false;
  // What an iTunSMPB comment says the length is: the most that plays.
  std::int64_t FMostLength = INT64_MAX;
  bool FAtEnd = false;
  // libmpg123 trims a LAME header's delay and padding (not when they lie).
  bool FTrimmed = true;
  // Decoded frames to drop at the start: the delay an iTunSMPB comment gives
  // (libmpg123 trims what a LAME header gives itself).
  std::int64_t FSkip = 0;
  std::int64_t FPosition = 0;
  std::vector<std::uint8_t> FBlock;
  std::size_t FBlockPos = 0;
  std::size_t FBlockEnd = 0;
};

}  // namespace varlo::platform
