// One MPEG audio file decoded by libmpg123: opened and checked, the encoder's
// delay and padding trimmed, handed out block by block. The media device keeps
// one for the track that plays and one for the track that follows it; the
// loudness meter reads one to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // In sample frames, without the encoder's delay and padding.
  std::int64_t Length() const { return FLength; }
  // Sample frames handed out since the start (or the place sought).
  std::int64_t Position() const { return FPosition; }
  // The length is reached, or the data ended early (a damaged or shrunk file).
  bool AtEnd() const { return FPosition >= FLength; }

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

  int FFile = -1;
  mpg123_handle_struct* FHandle = nullptr;
  TDecodedSamples FSamples;
  long FRate = 0;
  int FChannels = 2;
  std::size_t FFrameBytes = 4;
  std::int64_t FLength = 0;
  // Decoded frames to drop at the start: the delay an iTunSMPB comment gives
  // (libmpg123 trims what a LAME header gives itself).
  std::int64_t FSkip = 0;
  std::int64_t FPosition = 0;
  std::vector<std::uint8_t> FBlock;
  std::size_t FBlockPos = 0;
  std::size_t FBlockEnd = 0;
};

}  // namespace varlo::platform
