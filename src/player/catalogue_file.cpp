/*
 * Reads and writes the player's catalogue: a header, a list of field descriptors, then rows of
 * values in descriptor order. ReadCatalogue parses the bytes through TReader. An optional "Ver"
 * signature with a version number decides which values carry presence bytes and how texts end.
 * Each descriptor is checked and matched by name to a known field, and rows are read until the
 * data runs out. Data that ends early returns the rows read so far with Complete false, while data
 * no reader can follow throws ECatalogueError. WriteCatalogue sizes the whole file first and fills
 * it through TWriter, always in the newest layout.
 */
#include "catalogue_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "tags/atomic_file.h"
#include "tags/id3_error.h"
#include "tags/streams.h"
#include "tags/text_codec.h"
#include "whole_file.h"

namespace varlo::player {

const char* const kCatalogueFileName = "VarloPlayer.dat";
const char* const kDataIncorrect = "The data is incorrect";
const char* const kCatalogueTooLarge = "The catalogue file is too large";

namespace {

using tags::TCodePage;

// Written as a little-endian double after "Ver". On reading, 1 and above means presence bytes
// before integers and booleans, and 1.85 and above means presence bytes before texts.
constexpr double kWrittenVersion = 1.91;
constexpr std::int16_t kTypeText = 1;
constexpr std::int16_t kTypeInteger = 3;
constexpr std::int16_t kTypeBoolean = 5;
// A descriptor name longer than this marks the data incorrect.
constexpr int kMaxNameLength = 255;

enum TField : int { fdChecked, fdName, fdFrameID, fdFrameType, fdOrder, fdHebName, fdCount };

struct TFieldDef {
  const char* Name;
  std::int16_t Type;
  std::int32_t Size;
};

// WriteCatalogue writes the descriptors and each row's values in this order. The text sizes cap
// how many bytes of a text are kept on reading and written.
constexpr TFieldDef kFields[fdCount] = {
    {"Checked", kTypeBoolean, 2}, {"Name", kTypeText, kNameWidth},
    {"FrameID", kTypeInteger, 4}, {"FrameType", kTypeInteger, 4},
    {"Order", kTypeInteger, 4},   {"HebName", kTypeText, kHebNameWidth},
};

// A descriptor as read: its stored type, which fixes how many bytes each value takes, and the
// known field it fills.
struct TDescriptor {
  std::int16_t Type = 0;
  int Field = -1;  // index into kFields, or -1 when the table has no such field
};

// Reads within the buffer only; a read that would pass its end fails and
// leaves the position where it was.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Correct only while pos_ never passes size_, which Bytes keeps.
  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  void Rewind() { pos_ = 0; }

  // Comparing against Remaining rather than adding n to pos_ keeps a huge n from wrapping past the
  // check.
  bool Bytes(std::size_t n, const std::uint8_t** out) {
    if (n > Remaining()) return false;
    *out = data_ + pos_;
    pos_ += n;
    return true;
  }
  bool U8(std::uint8_t& v) {
    const std::uint8_t* p;
    if (!Bytes(1, &p)) return false;
    v = p[0];
    return true;
  }
  bool I16(std::int16_t& v) {
    const std::uint8_t* p;
    if (!Bytes(2, &p)) return false;
    // Little-endian; the cast makes raw values above 0x7fff negative.
    v = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    return true;
  }
  bool I32(std::int32_t& v) {
    const std::uint8_t* p;
    if (!Bytes(4, &p)) return false;
    v = static_cast<std::int32_t>(little32(p));
    return true;
  }
  bool F64(double& v) {
    const std::uint8_t* p;
    if (!Bytes(8, &p)) return false;
    // Two little-endian halves, low first, put together and reinterpreted as a double, which
    // matches how WriteCatalogue writes the version.
    const std::uint64_t u = little32(p) | std::uint64_t{little32(p + 4)} << 32;
    std::memcpy(&v, &u, sizeof v);
    return true;
  }

 private:
  static std::uint32_t little32(const std::uint8_t* p) {
    // p[3] is widened first so that a byte of 0x80 or more does not shift into the sign bit of an
    // int.
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// One value as read; when Present is false, the row keeps that field unset.
struct TValue {
  bool Present = false;
  std::int32_t Integer = 0;
  std::u16string Text;
};

int matchField(const std::string& name) {
  // The known names are converted once, on the first call.
  static const auto fieldNames = [] {
    std::array<std::u16string, fdCount> names;
    for (int f = 0; f < fdCount; ++f) names[std::size_t(f)] = tags::FromUtf8(kFields[f].Name);
    return names;
  }();
  // The name is decoded from cpWindows1255 and compared with SameText against each known name; -1
  // means the column's values are skipped.
  const std::u16string wide = tags::CodePageToUnicode(TCodePage::cpWindows1255, name);
  for (int f = 0; f < fdCount; ++f)
    if (tags::SameText(wide, fieldNames[std::size_t(f)])) return f;
  return -1;
}

// Returns false when the value runs past the end of the bytes.
bool readValue(TReader& in, const TDescriptor& d, bool hasPresenceBytes, bool textHasPresence,
               TValue& out) {
  // Cleared on each call because ReadCatalogue reuses one TValue for every value.
  out.Present = false;
  out.Integer = 0;
  out.Text.clear();
  if (d.Type == kTypeText) {
    std::uint8_t presence = 1;
    if (textHasPresence) {
      if (!in.U8(presence)) return false;
      // An absent text has no length and no bytes after its presence byte.
      if (presence == 0) return true;
    }
    std::int32_t length;
    if (!in.I32(length)) return false;
    // A negative length cannot be a byte count, so it throws instead of counting as data that ends
    // early.
    if (length < 0) throw ECatalogueError(kDataIncorrect);
    const std::uint8_t* chars;
    if (!in.Bytes(static_cast<std::size_t>(length), &chars)) return false;
    std::size_t kept = static_cast<std::size_t>(length);
    if (!textHasPresence) {
      // Older files end each text with a zero byte and count it.
      out.Present = length > 1;
      // Example: length 4 with "abc" and a zero keeps 3 bytes. Length 1, the zero alone, counts as
      // absent, and length 0 keeps nothing.
      kept = length > 0 ? kept - 1 : 0;
    } else {
      out.Present = true;
    }
    // Text of an unknown column is skipped without decoding. A longer text is cut to the field's
    // width in bytes before decoding.
    if (out.Present && d.Field >= 0) {
      kept = std::min(kept, static_cast<std::size_t>(kFields[d.Field].Size));
      out.Text = tags::CodePageToUnicode(TCodePage::cpWindows1255, chars, kept);
    }
    return true;
  }
  std::uint8_t presence = 1;
  // Files of version 1 or more put a presence byte before each integer and boolean. In older files
  // there is none, and every such value counts as present.
  if (hasPresenceBytes && !in.U8(presence)) return false;
  if (d.Type == kTypeBoolean) {
    std::int16_t v;
    if (!in.I16(v)) return false;
    // Any nonzero 16-bit value is stored as 1.
    out.Integer = v != 0;
  } else if (!in.I32(out.Integer)) {
    return false;
  }
  out.Present = presence != 0;
  return true;
}

// Takes the text out of v.
void store(TCatalogueRow& row, int field, TValue& v) {
  // An absent value leaves the row's field as it was.
  if (!v.Present) return;
  switch (field) {
    case fdChecked:
      row.Checked = v.Integer != 0;
      break;
    case fdName:
      row.Name = std::move(v.Text);
      break;
    case fdFrameID:
      row.FrameID = v.Integer;
      break;
    case fdFrameType:
      row.FrameType = v.Integer;
      break;
    case fdOrder:
      row.Order = v.Integer;
      break;
    case fdHebName:
      row.HebName = std::move(v.Text);
      break;
    // -1, an unknown column, stores nothing.
    default:
      break;
  }
}

// Throws for descriptors that no value reader can follow safely.
TDescriptor checkDescriptor(std::int32_t size, std::int16_t type, const std::string& name,
                            const bool (&matched)[fdCount]) {
  TDescriptor d;
  d.Type = type;
  // Sizes are checked because readValue reads 4 and 2 bytes whatever the descriptor claims; any
  // other size would shift every later value.
  if (type == kTypeInteger) {
    if (size != 4) throw ECatalogueError(kDataIncorrect);
  } else if (type == kTypeBoolean) {
    if (size != 2) throw ECatalogueError(kDataIncorrect);
  } else if (type != kTypeText) {
    throw ECatalogueError(kDataIncorrect);
  }
  // Unknown names are allowed and their values skipped. A known name must have the expected type
  // and appear only once, so no column can fill a field twice.
  d.Field = matchField(name);
  if (d.Field >= 0) {
    if (kFields[d.Field].Type != type || matched[d.Field]) throw ECatalogueError(kDataIncorrect);
  }
  return d;
}

// Writes into bytes sized beforehand.
class TWriter {
 public:
  // Does no bounds checks: WriteCatalogue allocates exactly the bytes its writes take.
  explicit TWriter(std::uint8_t* at) : at_(at) {}
  void U8(std::uint8_t v) { *at_++ = v; }
  // Takes an int32 and writes only its low 16 bits, so the int16 type codes and name lengths pass
  // unchanged.
  void I16(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    at_[0] = static_cast<std::uint8_t>(u);
    at_[1] = static_cast<std::uint8_t>(u >> 8);
    at_ += 2;
  }
  void I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    at_[0] = static_cast<std::uint8_t>(u);
    at_[1] = static_cast<std::uint8_t>(u >> 8);
    at_[2] = static_cast<std::uint8_t>(u >> 16);
    at_[3] = static_cast<std::uint8_t>(u >> 24);
    at_ += 4;
  }
  void Bytes(const void* p, std::size_t n) {
    if (n) std::memcpy(at_, p, n);
    at_ += n;
  }

 private:
  std::uint8_t* at_;
};

// The code page form holds one byte per unit.
std::size_t textSize(const std::optional<std::u16string>& text, int width) {
  // Example: "abc" with width 40 takes 1 + 4 + 3 = 8 bytes, and an absent text takes 1.
  return text ? 1 + 4 + std::min(text->size(), static_cast<std::size_t>(width)) : 1;
}

void putText(TWriter& out, const std::optional<std::u16string>& text, int width) {
  out.U8(text ? 1 : 0);
  if (!text) return;
  // The cut counts UTF-16 units against the width before conversion.
  const std::size_t n = std::min(text->size(), static_cast<std::size_t>(width));
  std::string bytes = tags::UnicodeToCodePage(TCodePage::cpWindows1255,
                                              n == text->size() ? *text : text->substr(0, n));
  bytes.resize(n, '?');  // what textSize counted, whatever the conversion gave
  out.I32(static_cast<std::int32_t>(bytes.size()));
  out.Bytes(bytes.data(), bytes.size());
}

void putInteger(TWriter& out, const std::optional<int>& v) {
  out.U8(v ? 1 : 0);
  // An absent integer still writes 4 zero bytes, so every integer takes the 5 bytes WriteCatalogue
  // counts.
  out.I32(v.value_or(0));
}

}  // namespace

TCatalogueReadResult ReadCatalogue(const std::uint8_t* data, std::size_t size) {
  TCatalogueReadResult result;
  TReader in(data, size);
  // Complete stays false on each early return, where the data ends inside the header, a descriptor
  // or a row.
  result.Complete = false;

  const std::uint8_t* signature;
  if (!in.Bytes(3, &signature)) return result;
  double version = 0;
  if (std::memcmp(signature, "Ver", 3) != 0) {
    // Without a signature the data is read from the start as version 0: no presence bytes, and
    // each text ends in a counted zero.
    in.Rewind();
  } else {
    if (!in.F64(version)) return result;
    // A signed file whose version reads below 1 is treated as version 1.
    if (!(version >= 1)) version = 1;  // NaN too
  }
  const bool hasPresenceBytes = version >= 1;
  const bool textHasPresence = version >= 1.85;

  std::int32_t count;
  if (!in.I32(count)) return result;
  std::vector<TDescriptor> descriptors;
  bool matched[fdCount] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t fieldSize;
    std::int16_t type, nameLength;
    if (!in.I32(fieldSize) || !in.I16(type) || !in.I16(nameLength)) return result;
    // A negative or over-long name length throws; a valid length that runs past the end only ends
    // the read.
    if (nameLength > kMaxNameLength || nameLength < 0) throw ECatalogueError(kDataIncorrect);
    const std::uint8_t* nameBytes;
    if (!in.Bytes(static_cast<std::size_t>(nameLength), &nameBytes)) return result;
    // Names may be zero-padded; strnlen stops at the first zero within the stored length.
    std::string name(
        reinterpret_cast<const char*>(nameBytes),
        ::strnlen(reinterpret_cast<const char*>(nameBytes), static_cast<std::size_t>(nameLength)));
    descriptors.push_back(checkDescriptor(fieldSize, type, name, matched));
    // Marking only after the check makes a later descriptor with the same known name throw.
    if (descriptors.back().Field >= 0) matched[descriptors.back().Field] = true;
  }
  if (descriptors.empty()) {
    // With no descriptors a row would take no bytes and the loop below would never end, so any
    // bytes after the count make the result incomplete.
    result.Complete = in.AtEnd();
    return result;
  }

  // Room for as many rows as the bytes left could hold, so the rows are not moved as they come.
  std::size_t smallestRow = 0;
  // Adds the fewest bytes each value can take. Example: with version 1.85 or more and the six
  // written fields, that is 3 + 1 + 5 + 5 + 5 + 1 = 20 bytes, so 2000 bytes left reserve 101 rows.
  // Each descriptor adds at least 1, so the divisor is never 0.
  for (const TDescriptor& d : descriptors) {
    if (d.Type == kTypeText)
      smallestRow += textHasPresence ? 1 : 4;
    else
      smallestRow += (hasPresenceBytes ? 1 : 0) + (d.Type == kTypeBoolean ? 2 : 4);
  }
  result.Rows.reserve(std::min(in.Remaining() / smallestRow + 1, kMaxCatalogueRows));
  TValue value;
  // Rows are read until the data ends on a row boundary; a row cut short returns the earlier rows
  // with Complete false.
  while (!in.AtEnd()) {
    TCatalogueRow row;
    for (const TDescriptor& d : descriptors) {
      if (!readValue(in, d, hasPresenceBytes, textHasPresence, value)) return result;
      store(row, d.Field, value);
    }
    // The limit is checked only after a whole row has been read.
    if (result.Rows.size() >= kMaxCatalogueRows) throw ECatalogueError(kCatalogueTooLarge);
    // RecId numbers rows from 1 in file order.
    row.RecId = static_cast<int>(result.Rows.size()) + 1;
    result.Rows.push_back(std::move(row));
  }
  result.Complete = true;
  return result;
}

std::vector<std::uint8_t> WriteCatalogue(const std::vector<TCatalogueRow>& rows) {
  // "Ver", the 8-byte version and the field count.
  std::size_t size = 3 + 8 + 4;
  // Each descriptor takes its size, its type, its name length, and the name with its zero.
  for (const TFieldDef& f : kFields) size += 4 + 2 + 2 + std::strlen(f.Name) + 1;
  for (const TCatalogueRow& row : rows)
    size +=
        1 + 2 + textSize(row.Name, kNameWidth) + 3 * (1 + 4) + textSize(row.HebName, kHebNameWidth);
  std::vector<std::uint8_t> bytes(size);
  TWriter out(bytes.data());
  out.Bytes("Ver", 3);
  std::uint64_t bits;
  std::memcpy(&bits, &kWrittenVersion, sizeof bits);
  // The version's bits go in two little-endian halves, low first, as F64 reads them.
  out.I32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
  out.I32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
  out.I32(fdCount);
  for (const TFieldDef& f : kFields) {
    out.I32(f.Size);
    out.I16(f.Type);
    const std::size_t length = std::strlen(f.Name) + 1;
    // The written length counts the name's zero, which the reader's strnlen stops at.
    out.I16(static_cast<std::int32_t>(length));
    out.Bytes(f.Name, length);
  }
  for (const TCatalogueRow& row : rows) {
    out.U8(row.Checked ? 1 : 0);
    // The presence byte says that Checked holds a value, and the value is 1 only when that value
    // is true.
    out.I16(row.Checked.value_or(false) ? 1 : 0);
    putText(out, row.Name, kNameWidth);
    putInteger(out, row.FrameID);
    putInteger(out, row.FrameType);
    putInteger(out, row.Order);
    putText(out, row.HebName, kHebNameWidth);
  }
  return bytes;
}

TCatalogueReadResult ReadCatalogueFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    tags::TFileStream in(path, tags::TFileStream::fmOpenRead);
    const std::int64_t size = in.Size();
    // A negative size from the stream is reported as a file that cannot be read.
    if (size < 0) throw ECatalogueError("Cannot read file \"" + path + "\"");
    // The size is checked before allocating, so an oversized file is never loaded.
    if (static_cast<std::uint64_t>(size) > kMaxCatalogueFileSize)
      throw ECatalogueError(kCatalogueTooLarge);
    bytes.resize(static_cast<std::size_t>(size));
    in.ReadBuffer(bytes.data(), size);
  } catch (const tags::EID3Error& e) {
    // Stream errors are turned into ECatalogueError, the one error type callers catch; errors from
    // ReadCatalogue below pass through as thrown.
    throw ECatalogueError(e.what());
  }
  return ReadCatalogue(bytes.data(), bytes.size());
}

void WriteCatalogueFile(const std::string& path, const std::vector<TCatalogueRow>& rows) {
  const std::vector<std::uint8_t> bytes = WriteCatalogue(rows);
  int err = 0;
  try {
    tags::AtomicFile out(path);
    out.Stream().WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // A nonzero result from Commit is reported below through strerror, as an error number.
    err = out.Commit();
  } catch (const std::exception& e) {
    throw ECatalogueError(e.what());
  }
  if (err) throw ECatalogueError("Cannot write file \"" + path + "\". " + std::strerror(err));
}

std::string KeepAsideCatalogueFile(const std::string& path) {
  std::string error;
  // An empty result means the file was not moved aside, and error then holds the reason.
  const std::string kept = KeepAsideFile(path, ".bad", error);
  if (kept.empty()) throw ECatalogueError("Cannot rename file \"" + path + "\". " + error);
  return kept;
}

}  // namespace varlo::player
