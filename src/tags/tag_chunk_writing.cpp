#include "tag_chunk_writing.h"

#include <algorithm>
#include <cstring>

#include "atomic_file.h"
#include "id3_error.h"
#include "tag_removal.h"

namespace varlo::tags {

namespace {

// Offsets of the container size, and of the 64-bit one in an RF64 ds64 chunk.
constexpr std::int64_t kContainerSizeAt = 4;
constexpr std::int64_t kWideSizeAt = 20;

std::uint64_t numberAt(TStream& s, std::int64_t at, int bytes, bool littleEndian) {
  std::uint8_t b[8] = {};
  s.SetPosition(at);
  s.ReadBuffer(b, bytes);
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= std::uint64_t{b[littleEndian ? i : bytes - 1 - i]} << (8 * i);
  return v;
}

void putNumber(TStream& s, std::int64_t at, std::uint64_t v, int bytes, bool littleEndian) {
  std::uint8_t b[8] = {};
  for (int i = 0; i < bytes; ++i)
    b[littleEndian ? i : bytes - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
  s.SetPosition(at);
  s.WriteBuffer(b, bytes);
}

void copyRange(TStream& from, TStream& to, std::int64_t offset, std::int64_t count) {
  if (count <= 0) return;
  from.SetPosition(offset);
  to.CopyFrom(from, count);
}

}  // namespace

void WriteTagChunk(const std::string& path, const std::uint8_t* tag, std::int64_t size) {
  if (size < 0 || size > 0xFFFFFFFELL) throw EID3Error("Tag is too big for a chunk");
  TFileStream source(path, TFileStream::fmOpenRead);
  const TTagChunkPlace place = LocateTagChunk(source);
  if (!place.container) throw EID3Error("\"" + path + "\" is not a WAVE or AIFF file");
  // Its size would go where the ds64 chunk's should be, over other bytes.
  if (place.wide && place.ds64Missing)
    throw EID3Error(
        "\"" + path +
        "\" is an RF64 file without the ds64 chunk that holds its size; it is left as it is");
  // A broken chunk hides whatever follows it, a tag chunk too: a new one
  // would be one more each time.
  if (!place.found && place.chunksEnd < 0)
    throw EID3Error("The chunks of \"" + path +
                    "\" cannot be followed to its end; it is left as it is");
  const std::int64_t fileSize = source.Size();
  // A new chunk follows the last whole chunk (bytes after it stay after it),
  // after the pad byte a last odd chunk lacks.
  const std::int64_t cutStart = place.found ? place.start : std::min(place.chunksEnd, fileSize);
  const std::int64_t cutEnd = place.found ? place.cutEnd : cutStart;
  const bool padBefore = !place.found && (cutStart & 1);
  const std::int64_t span = 8 + size + (size & 1);
  const std::int64_t delta = span + (padBefore ? 1 : 0) - (cutEnd - cutStart);

  AtomicFile out(path);
  TFileStream& dest = out.Stream();
  const std::uint8_t zero = 0;
  copyRange(source, dest, 0, cutStart);
  if (padBefore) dest.WriteBuffer(&zero, 1);
  dest.WriteBuffer(place.id, 4);
  putNumber(dest, dest.Position(), static_cast<std::uint64_t>(size), 4, place.littleEndian);
  if (size > 0) dest.WriteBuffer(tag, size);
  if (size & 1) dest.WriteBuffer(&zero, 1);
  copyRange(source, dest, cutEnd, fileSize - cutEnd);

  const std::int64_t at = place.wide ? kWideSizeAt : kContainerSizeAt;
  const int bytes = place.wide ? 8 : 4;
  const auto old = static_cast<std::int64_t>(numberAt(source, at, bytes, place.littleEndian));
  std::int64_t updated = old + delta;
  if (updated < 0) updated = 0;
  // In RF64 the largest 32-bit size says that the size is in a ds64 chunk.
  const std::int64_t largest = place.rf64 ? 0xFFFFFFFELL : 0xFFFFFFFFLL;
  if (!place.wide && updated > largest) throw EID3Error("File is too big for its container");
  putNumber(dest, at, static_cast<std::uint64_t>(updated), bytes, place.littleEndian);
  if (int e = out.Commit())
    throw EID3Error("Cannot replace file \"" + path + "\". " + std::strerror(e));
}

}  // namespace varlo::tags
