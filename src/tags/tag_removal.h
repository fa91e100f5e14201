// Free routines that cut an ID3 tag out of an audio file on disk. Each returns
// a result code and never raises. The file is rebuilt in a temporary copy
// beside it and replaced in one rename, so on any failure it stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "streams.h"

namespace varlo::tags {

// Result codes; a code not listed is the system's error code (errno) of a
// failed replacement of the audio file.
constexpr std::int32_t kStripDone = 0;
constexpr std::int32_t kStripNoTagChunk = 1;
constexpr std::int32_t kStripNoTag = 2;
constexpr std::int32_t kStripV1CannotOpen = 3;
constexpr std::int32_t kStripCannotOpen = 4;
constexpr std::int32_t kStripV1CopyFailed = 5;
constexpr std::int32_t kStripChunkTempFailed = 6;
constexpr std::int32_t kStripWrongContainer = 9;
constexpr std::int32_t kStripTagPastEnd = 10;
constexpr std::int32_t kStripFailed = 0xFFFF;

// The system's error code (errno) behind the last failure of one of these
// routines on the calling thread, for a message that says why; 0 when the last
// call succeeded or failed for no reason of the system's (no tag, say).
int StripSystemError();

// Removes the 128-byte ID3v1 tag at the end of the file.
// 0, 3 (cannot open the file or create the temporary file), 5 (copy failed),
// 65535 (no such file, no ID3v1 tag, unexpected error), or errno.
std::int32_t StripTrailingID3v1Tag(const std::string& fileName);

// Removes the ID3v2 tag at the start of an MPEG file (without one, the tag
// appended to its end: StripAppendedID3v2Tag), or the tag chunk of a RIFF
// WAVE, RF64 WAVE or AIFF/AIFC file (the chunk routine's code then).
// 0, 2 (no tag), 4 (cannot open the file or create the temporary file),
// 10 (an ID3v2 tag that claims more bytes than the file holds: the file is
// left as it is), 65535 (no such file, unexpected error), or errno.
std::int32_t StripID3v2Tag(const std::string& fileName);

// Removes a version 2.4 tag appended to a file that has none at its start
// (see LocateAppendedTag), with its footer; an ID3v1 tag after it stays.
// 0, 2 (no such tag), 4 (cannot open the file or create the temporary file),
// 65535 (no such file, unexpected error), or errno.
std::int32_t StripAppendedID3v2Tag(const std::string& fileName);

// Remove the first "id3 " (RIFF, RF64) or "ID3 " (FORM) chunk and shrink the
// container size by what was removed. 0, 1 (no tag chunk), 4 (cannot open for
// reading and writing), 6 (the temporary copy cannot be made or put in place),
// 9 (another container), 65535 (unexpected error).
std::int32_t StripWaveID3Chunk(const std::string& fileName);
std::int32_t StripRF64ID3Chunk(const std::string& fileName);
std::int32_t StripAiffID3Chunk(const std::string& fileName);

// Given a stream positioned right after the 4-byte container identifier,
// return the size of the first tag chunk, or 0 (none, or a read error).
std::uint32_t FindWaveID3Chunk(TStream& stream);
std::uint32_t FindRF64ID3Chunk(TStream& stream);
std::uint32_t FindAiffID3Chunk(TStream& stream);

// Where the tag of a WAVE (RIFF, RF64) or AIFF/AIFC file lies.
struct TTagChunkPlace {
  bool container = false;  // the file is one of these containers
  bool littleEndian = true;
  bool rf64 = false;            // whose largest 32-bit size is the mark of wide
  bool wide = false;            // RF64 whose sizes are in its ds64 chunk
  bool ds64Missing = false;     // wide, but the ds64 chunk that holds its size is not there
  bool found = false;           // it holds a tag chunk
  std::int64_t chunksEnd = -1;  // without a tag chunk: where the last whole chunk
                                // ends; -1 when a chunk that does not fit hides it
  std::int64_t start = 0;       // of the chunk's identifier
  std::uint32_t size = 0;       // of its body, as declared
  std::int64_t cutEnd = 0;      // past its body and pad byte, never past the file's end
  char id[4] = {'i', 'd', '3', ' '};
};

// Reads the container's head and walks its chunks; never raises.
TTagChunkPlace LocateTagChunk(TStream& stream) noexcept;

}  // namespace varlo::tags
