#include "tag_removal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "atomic_file.h"
#include "header.h"
#include "id3_error.h"

namespace varlo::tags {

namespace {

enum class Container { kRiff, kRf64, kForm };

struct Layout {
  const char* id;
  bool littleEndian;
};

Layout layoutOf(Container c) {
  switch (c) {
    case Container::kRiff:
      return {"RIFF", true};
    case Container::kRf64:
      return {"RF64", true};
    case Container::kForm:
      break;
  }
  return {"FORM", false};
}

// The 32-bit container size that means "see the ds64 chunk".
constexpr std::uint32_t kWideSize = 0xFFFFFFFF;
// A ds64 body: RIFF size, data size, sample count (64-bit each), table length.
constexpr std::uint32_t kDs64MinSize = 28;

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::uint64_t le64(const std::uint8_t* p) { return le32(p) | (std::uint64_t{le32(p + 4)} << 32); }

void putLe(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

bool same(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The header of a ds64 chunk large enough to hold the 64-bit sizes.
bool isDs64Header(const std::uint8_t* h) { return same(h, "ds64") && le32(h + 4) >= kDs64MinSize; }

// Taggers name the chunk either way, in every container.
bool isTagChunk(const std::uint8_t* p) { return same(p, "id3 ") || same(p, "ID3 "); }

bool readExact(TStream& s, void* buffer, std::int64_t count) {
  return s.Read(buffer, count) == count;
}

bool seekTo(TStream& s, std::int64_t pos) { return s.Seek(pos, TSeekOrigin::soBeginning) == pos; }

thread_local int lastSystemError = 0;

// Keeps the system's reason for a failure that the result code only names.
void noteFailure(int err) { lastSystemError = err; }
void noteFailure(const EID3Error& e) { lastSystemError = e.SystemError(); }

// Also keeps a FIFO or a device from being opened (and blocking) at all.
bool isRegularFile(const std::string& path) {
  lastSystemError = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    noteFailure(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  noteFailure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  return false;
}

bool formTypeFits(Container c, const std::uint8_t* type) {
  return c == Container::kForm ? same(type, "AIFF") || same(type, "AIFC") : same(type, "WAVE");
}

struct TagChunk {
  std::int64_t start = 0;   // position of its identifier
  std::uint32_t size = 0;   // as declared
  std::uint64_t span = 0;   // header, body and the pad byte that is there
  std::int64_t cutEnd = 0;  // end of what is removed, never past the file's end
};

// Walks the chunks from the stream's position (right after the form type) to
// the first tag chunk. Sizes come from the file: an odd body is followed by
// a pad byte, and nothing is read past the file's end. Without a tag chunk,
// chunksEnd is where the last whole chunk ends, or -1 when a chunk that does
// not fit hides the rest.
bool walkToTagChunk(TStream& s, Container c, TagChunk* hit, std::int64_t* chunksEnd = nullptr) {
  const Layout layout = layoutOf(c);
  const std::int64_t fileSize = s.Size();
  std::int64_t pos = s.Position();
  bool haveDataSize = false;
  std::uint64_t dataSize = 0;
  while (pos >= 0 && pos + 8 < fileSize) {
    std::uint8_t h[8];
    if (!seekTo(s, pos) || !readExact(s, h, 8)) return false;
    const std::uint32_t size = layout.littleEndian ? le32(h + 4) : be32(h + 4);
    const auto left = static_cast<std::uint64_t>(fileSize - pos - 8);
    if (isTagChunk(h)) {
      std::uint64_t span = 8 + std::uint64_t{size};
      if ((size & 1) && size < left) ++span;
      hit->start = pos;
      hit->size = size;
      hit->span = span;
      hit->cutEnd = pos + static_cast<std::int64_t>(std::min<std::uint64_t>(span, left + 8));
      return true;
    }
    std::uint64_t body = size;
    if (c == Container::kRf64) {
      if (isDs64Header(h)) {
        std::uint8_t d[kDs64MinSize];
        if (!readExact(s, d, sizeof d)) return false;
        dataSize = le64(d + 8);
        haveDataSize = true;
      } else if (same(h, "data") && size == kWideSize && haveDataSize) {
        body = dataSize;
      }
    }
    if (body >= left) {
      if (chunksEnd) *chunksEnd = body == left ? fileSize : -1;
      return false;
    }
    pos += 8 + static_cast<std::int64_t>(body) + static_cast<std::int64_t>(body & 1);
  }
  if (chunksEnd) *chunksEnd = pos;
  return false;
}

std::uint32_t findTagChunk(TStream& s, Container c) noexcept {
  try {
    std::uint8_t h[8];  // container size (not used), form type
    if (!readExact(s, h, 8) || !formTypeFits(c, h + 4)) return 0;
    TagChunk hit;
    return walkToTagChunk(s, c, &hit) ? hit.size : 0;
  } catch (...) {
    return 0;
  }
}

// Raises EID3Error when a byte cannot be read or written.
void copyRange(TStream& from, TStream& to, std::int64_t offset, std::int64_t count) {
  if (count <= 0) return;
  if (!seekTo(from, offset)) throw EID3Error("Stream read error");
  to.CopyFrom(from, count);
}

// The file opened for reading, or null with the system's reason noted.
std::unique_ptr<TFileStream> openToRead(const std::string& fileName) {
  try {
    return std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead);
  } catch (const EID3Error& e) {
    noteFailure(e);
    return nullptr;
  }
}

// Replaces the file by itself without the bytes from cutFrom to cutTo.
std::int32_t replaceWithout(const std::string& fileName, TFileStream& file, std::int64_t cutFrom,
                            std::int64_t cutTo, std::int32_t createFailed,
                            std::int32_t copyFailed) {
  std::unique_ptr<AtomicFile> temp;
  try {
    temp = std::make_unique<AtomicFile>(fileName);
  } catch (const EID3Error& e) {
    noteFailure(e);
    return createFailed;
  }
  try {
    copyRange(file, temp->Stream(), 0, cutFrom);
    copyRange(file, temp->Stream(), cutTo, file.Size() - cutTo);
  } catch (const EID3Error& e) {
    noteFailure(e);
    return copyFailed;
  }
  const int err = temp->Commit();
  noteFailure(err);
  return err;
}

std::int32_t stripChunk(const std::string& fileName, Container c) noexcept {
  try {
    if (!isRegularFile(fileName)) return kStripCannotOpen;
    std::unique_ptr<TFileStream> file;
    try {
      // Read and write access is asked for although only the copy is written:
      // a file the user may not change keeps its tag.
      file = std::make_unique<TFileStream>(fileName, TFileStream::fmOpenReadWrite);
    } catch (const EID3Error& e) {
      noteFailure(e);
      return kStripCannotOpen;
    }
    const Layout layout = layoutOf(c);
    std::uint8_t head[12] = {};  // identifier, container size, form type
    const std::int64_t got = file->Read(head, sizeof head);
    if (got < 4 || !same(head, layout.id)) return kStripWrongContainer;
    if (!seekTo(*file, 4) || findTagChunk(*file, c) == 0) return kStripNoTagChunk;
    if (got < 12) return kStripFailed;

    const std::uint32_t size32 = layout.littleEndian ? le32(head + 4) : be32(head + 4);
    const bool wide = c == Container::kRf64 && size32 == kWideSize;
    std::uint8_t ds64[16] = {};  // identifier, size, 64-bit RIFF size
    if (wide) {
      if (!same(head + 8, "WAVE")) return kStripWrongContainer;
      if (!seekTo(*file, 12) || !readExact(*file, ds64, sizeof ds64) || !isDs64Header(ds64))
        return kStripFailed;
    }
    if (!formTypeFits(c, head + 8)) return kStripFailed;
    TagChunk hit;
    if (!seekTo(*file, 12) || !walkToTagChunk(*file, c, &hit)) return kStripFailed;

    // A size too small to have counted the chunk is left as it is.
    std::uint8_t patch[8];
    std::int64_t patchAt;
    int patchBytes;
    if (wide) {
      std::uint64_t riffSize = le64(ds64 + 8);
      if (riffSize >= hit.span) {
        riffSize -= hit.span;
        riffSize += riffSize & 1;
      }
      putLe(patch, riffSize, 8);
      patchAt = 20;
      patchBytes = 8;
    } else {
      const std::uint32_t n =
          size32 >= hit.span ? size32 - static_cast<std::uint32_t>(hit.span) : size32;
      if (layout.littleEndian)
        putLe(patch, n, 4);
      else
        putBe32(patch, n);
      patchAt = 4;
      patchBytes = 4;
    }

    const std::int64_t fileSize = file->Size();
    std::unique_ptr<AtomicFile> temp;
    try {
      temp = std::make_unique<AtomicFile>(fileName);
      TStream& out = temp->Stream();
      copyRange(*file, out, 0, hit.start);
      copyRange(*file, out, hit.cutEnd, fileSize - hit.cutEnd);
      if (!seekTo(out, patchAt)) throw EID3Error("Stream write error");
      out.WriteBuffer(patch, patchBytes);
    } catch (const EID3Error& e) {
      noteFailure(e);
      return kStripChunkTempFailed;
    }
    file.reset();
    const int err = temp->Commit();
    noteFailure(err);
    return err == 0 ? kStripDone : kStripChunkTempFailed;
  } catch (...) {
    return kStripFailed;
  }
}

}  // namespace

int StripSystemError() { return lastSystemError; }

std::int32_t StripTrailingID3v1Tag(const std::string& fileName) {
  try {
    if (!isRegularFile(fileName)) return kStripFailed;
    const std::unique_ptr<TFileStream> file = openToRead(fileName);
    if (!file) return kStripV1CannotOpen;
    const std::int64_t size = file->Size();
    std::uint8_t mark[3];
    if (size < 128 || !seekTo(*file, size - 128) || !readExact(*file, mark, 3) ||
        std::memcmp(mark, "TAG", 3) != 0)
      return kStripFailed;
    // A file that is nothing but the tag is left empty, as the tag is all it held.
    return replaceWithout(fileName, *file, size - 128, size, kStripV1CannotOpen,
                          kStripV1CopyFailed);
  } catch (...) {
    return kStripFailed;
  }
}

std::int32_t StripID3v2Tag(const std::string& fileName) {
  try {
    if (!isRegularFile(fileName)) return kStripFailed;
    std::unique_ptr<TFileStream> file = openToRead(fileName);
    if (!file) return kStripCannotOpen;
    std::uint8_t h[10];
    const std::int64_t got = file->Read(h, sizeof h);
    if (got >= 3 && std::memcmp(h, "ID3", 3) == 0) {
      if (got < 10) return kStripFailed;
      // Sync-safe: 7 bits a byte, the top bit ignored; a 2.4 footer is part of the tag.
      const std::int64_t length =
          10 + ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F)) +
          (h[3] == 4 && (h[5] & 0x10) ? 10 : 0);
      const std::int64_t size = file->Size();
      // A tag that fills the file (an .id3 sidecar) leaves it empty; one that
      // overruns it may be a cut-off copy, whose end the caller must hear about.
      if (length <= size)
        return replaceWithout(fileName, *file, 0, length, kStripCannotOpen, kStripFailed);
      return kStripTagPastEnd;
    }
    if (got < 4 || !seekTo(*file, 4)) return kStripNoTag;
    std::int32_t (*strip)(const std::string&) = nullptr;
    if (same(h, "RIFF")) {
      if (FindWaveID3Chunk(*file) > 0) strip = StripWaveID3Chunk;
    } else if (same(h, "RF64")) {
      if (FindRF64ID3Chunk(*file) > 0) strip = StripRF64ID3Chunk;
    } else if (same(h, "FORM")) {
      if (FindAiffID3Chunk(*file) > 0) strip = StripAiffID3Chunk;
    }
    file.reset();
    if (strip) return strip(fileName);
    if (same(h, "RIFF") || same(h, "RF64") || same(h, "FORM")) return kStripNoTag;
    return StripAppendedID3v2Tag(fileName);
  } catch (...) {
    return kStripFailed;
  }
}

std::int32_t StripAppendedID3v2Tag(const std::string& fileName) {
  try {
    if (!isRegularFile(fileName)) return kStripFailed;
    const std::unique_ptr<TFileStream> file = openToRead(fileName);
    if (!file) return kStripCannotOpen;
    // A tag at the start with a footer would pass for one at the end too.
    if (MeasureExistingTag(*file) > 0) return kStripNoTag;
    const TAppendedTag tag = LocateAppendedTag(*file);
    if (!tag.found) return kStripNoTag;
    return replaceWithout(fileName, *file, tag.start, tag.start + tag.size, kStripCannotOpen,
                          kStripFailed);
  } catch (...) {
    return kStripFailed;
  }
}

std::int32_t StripWaveID3Chunk(const std::string& fileName) {
  return stripChunk(fileName, Container::kRiff);
}

std::int32_t StripRF64ID3Chunk(const std::string& fileName) {
  return stripChunk(fileName, Container::kRf64);
}

std::int32_t StripAiffID3Chunk(const std::string& fileName) {
  return stripChunk(fileName, Container::kForm);
}

std::uint32_t FindWaveID3Chunk(TStream& stream) { return findTagChunk(stream, Container::kRiff); }

std::uint32_t FindRF64ID3Chunk(TStream& stream) { return findTagChunk(stream, Container::kRf64); }

std::uint32_t FindAiffID3Chunk(TStream& stream) { return findTagChunk(stream, Container::kForm); }

TTagChunkPlace LocateTagChunk(TStream& stream) noexcept {
  TTagChunkPlace place;
  try {
    std::uint8_t h[12];
    if (!seekTo(stream, 0) || !readExact(stream, h, sizeof h)) return place;
    Container c;
    if (same(h, "RIFF"))
      c = Container::kRiff;
    else if (same(h, "RF64"))
      c = Container::kRf64;
    else if (same(h, "FORM"))
      c = Container::kForm;
    else
      return place;
    if (!formTypeFits(c, h + 8)) return place;
    place.container = true;
    place.littleEndian = layoutOf(c).littleEndian;
    place.rf64 = c == Container::kRf64;
    place.wide = place.rf64 && le32(h + 4) == kWideSize;
    if (place.wide) {
      std::uint8_t d[8];
      place.ds64Missing = !readExact(stream, d, sizeof d) || !isDs64Header(d);
      if (!seekTo(stream, sizeof h)) return place;
    }
    if (c == Container::kForm) std::memcpy(place.id, "ID3 ", 4);
    TagChunk hit;
    if (!walkToTagChunk(stream, c, &hit, &place.chunksEnd)) return place;
    place.found = true;
    place.start = hit.start;
    place.size = hit.size;
    place.cutEnd = hit.cutEnd;
    if (seekTo(stream, hit.start)) readExact(stream, place.id, 4);
  } catch (...) {
  }
  return place;
}

}  // namespace varlo::tags
