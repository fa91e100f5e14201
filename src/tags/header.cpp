/*
 * Reads and writes the 10-byte ID3v2 tag header and the version-dependent extended header through
 * the controller's stream, and finds tags in raw streams by their header or their 2.4 footer.
 * TID3Base ties each part to a controller, which supplies the stream and is told of each error
 * before EID3Error is thrown. A version change, a switch of unsynchronisation or an Assign that
 * alters either first has the controller decode all frames. MeasureExistingTag reads at the
 * stream's current position. LocateAppendedTag searches back from the end, first before an ID3v1
 * tag in the last 128 bytes and then at the very end.
 */
#include "header.h"

#include <algorithm>
#include <cstring>

#include "controller.h"
#include "id3_error.h"

namespace varlo::tags {

TID3Stream& TID3Base::Stream() const {
  RequireController(FController);
  return FController->CurrentStream();
}

void TID3Base::Error(const std::string& message) const {
  // The controller only hears of the message; the throw always follows, so Error never returns.
  if (FController) FController->Error(message);
  throw EID3Error(message);
}

// For example, major 3 gives ive2_3, 5 gives iveHigherThan2_4, and 0 or 1 gives iveLowerThan2_2.
TID3Version VersionFromMajor(std::uint8_t major) {
  if (major < 2) return iveLowerThan2_2;
  if (major == 2) return ive2_2;
  if (major == 3) return ive2_3;
  if (major == 4) return ive2_4;
  return iveHigherThan2_4;
}

// ---- header ---------------------------------------------------------------

void TID3Header::Reset() {
  FHasTag = false;
  FMajorVersion = 0;
  FRevisionNumber = 0;
  FSize = 0;
  FFlags.Clear();
}

void TID3Header::SetFlags(TID3HeaderFlags flags) {
  // A footer or CRC flag can only be kept when it is already set; turning it on raises.
  if (flags.Contains(hfFooterPresent) && !FFlags.Contains(hfFooterPresent))
    Error("Controller does not support footer");
  // Frames still undecoded are read as the tag said when it was read.
  if (flags.Contains(hfUnsynchronisation) != FFlags.Contains(hfUnsynchronisation)) decodeFrames();
  FFlags = flags;
}

void TID3Header::Read() {
  Reset();
  TID3Stream& s = Stream();
  s.BeginReadFrame(10);
  std::uint8_t b[10];
  // A short read or a missing "ID3" leaves the reset state with HasTag false, and EndReadFrame
  // still runs.
  if (s.Read(b, 10) == 10 && std::memcmp(b, "ID3", 3) == 0) {
    FHasTag = true;
    FMajorVersion = b[3];
    FRevisionNumber = b[4];
    if (b[5] & 0x80) FFlags.Include(hfUnsynchronisation);
    // In a 2.2 tag this bit is not taken as an extended-header flag.
    if ((b[5] & 0x40) && VersionFromMajor(FMajorVersion) != ive2_2)
      FFlags.Include(hfExtendedHeader);
    if (b[5] & 0x20) FFlags.Include(hfExperimentalIndicator);
    if (b[5] & 0x10) FFlags.Include(hfFooterPresent);
    // Four sync-safe bytes of 7 bits each give the size without the 10-byte header; bytes 00 00 02
    // 01 give 2*128+1 = 257.
    FSize = static_cast<std::uint32_t>(DecodeSyncSafe(b + 6, 4));
  }
  s.EndReadFrame();
}

void TID3Header::Write() {
  // 0x0FFFFFFF is the largest 28-bit value that four sync-safe bytes can hold.
  if (FSize > 0x0FFFFFFF) Error("Tag is too big");
  TID3Stream& s = Stream();
  const TID3Version w = Controller()->WriteVersion();
  s.BeginWriteFrame(10);
  std::uint8_t b[10] = {'I', 'D', '3', 0, 0, 0, 0, 0, 0, 0};
  // ive2_3 writes 3, ive2_2 or lower writes 2, and everything else writes 4; the revision byte
  // stays 0.
  b[3] = w == ive2_3 ? 3 : (w == iveLowerThan2_2 || w == ive2_2) ? 2 : 4;
  if (FFlags.Contains(hfUnsynchronisation)) b[5] |= 0x80;
  // This relies on the enum order, so iveHigherThan2_4 also sets these bits; a 2.2 tag keeps only
  // unsynchronisation.
  if (w > ive2_2) {
    if (FFlags.Contains(hfExtendedHeader)) b[5] |= 0x40;
    if (FFlags.Contains(hfExperimentalIndicator)) b[5] |= 0x20;
    // No footer is written (the tag keeps padding instead), so the bit stays clear.
  }
  EncodeSyncSafe(FSize, b + 6, 4);
  s.Write(b, 10);
  s.EndWriteFrame();
}

void TID3Header::decodeFrames() {
  // Without a controller there are no frames to decode.
  if (Controller()) Controller()->Frames().DecodeAll();
}

void TID3Header::ChangeToVersion(TID3Version version) {
  // Decoding runs while the header still holds the old version, because still-encoded frames are
  // parsed against the header as it was.
  if (version != Version()) decodeFrames();
  switch (version) {
    case ive2_2: {
      FRevisionNumber = 0;
      FMajorVersion = 2;
      // Extended header, experimental and footer flags are dropped because 2.2 defines only
      // unsynchronisation.
      TID3HeaderFlags kept;
      if (FFlags.Contains(hfUnsynchronisation)) kept.Include(hfUnsynchronisation);
      FFlags = kept;
      break;
    }
    case ive2_3:
      FRevisionNumber = 0;
      FMajorVersion = 3;
      FFlags.Exclude(hfFooterPresent);
      break;
    case ive2_4:
      FRevisionNumber = 0;
      FMajorVersion = 4;
      break;
    default:
      // This throws directly without telling the controller, unlike Error.
      throw EID3Error("Version not supported");
  }
}

void TID3Header::Assign(const TID3Header& other) {
  // Decoding is triggered by the same two settings that trigger it in SetFlags and
  // ChangeToVersion.
  if (other.FMajorVersion != FMajorVersion ||
      other.FFlags.Contains(hfUnsynchronisation) != FFlags.Contains(hfUnsynchronisation))
    decodeFrames();
  FHasTag = other.FHasTag;
  FRevisionNumber = other.FRevisionNumber;
  FMajorVersion = other.FMajorVersion;
  FSize = other.FSize;
  FFlags = other.FFlags;
}

// ---- extended header ------------------------------------------------------

void TID3ExtendedHeader::Reset() {
  FTotalFrameCRC = 0;
  FSizeOfPadding = 0;
  FFlags.Clear();
}

void TID3ExtendedHeader::SetFlags(TID3HeaderExtendedFlags flags) {
  if (flags.Contains(hefCRCDataPresent) && !FFlags.Contains(hefCRCDataPresent))
    Error("Controller does not support CRC");
  FFlags = flags;
}

// With update and CRC flags, 2.4 gives 6+1+6 = 13; 2.3 with CRC gives 10; 2.2 has no extended
// header.
std::uint32_t TID3ExtendedHeader::SizeFor(TID3Version version) const {
  switch (version) {
    case ive2_2:
      return 0;
    case ive2_3:
      return 6 + (FFlags.Contains(hefCRCDataPresent) ? 4 : 0);
    case ive2_4:
      return 6 + (FFlags.Contains(hefTagIsAnUpdate) ? 1 : 0) +
             (FFlags.Contains(hefCRCDataPresent) ? 6 : 0) +
             (FFlags.Contains(hefTagRestrictions) ? 2 : 0);
    default:
      Error("Unknown version");
  }
}

std::uint32_t TID3ExtendedHeader::Size() const {
  // Without a controller, iveLowerThan2_2 reaches the default case and raises "Unknown version".
  return SizeFor(Controller() ? Controller()->Version() : iveLowerThan2_2);
}

void TID3ExtendedHeader::Read() {
  // The version is fetched before Reset. Versions other than 2.3 and 2.4 read nothing and keep the
  // reset state.
  const TID3Version v = Controller() ? Controller()->Version() : iveLowerThan2_2;
  Reset();
  TID3Stream& s = Stream();
  std::uint8_t b = 0;
  if (v == ive2_3) {
    std::uint32_t size = 0;
    // In 2.3 the size counts the bytes after the size field: two flag bytes, four padding bytes
    // and an optional four-byte CRC, so 6 or 10.
    s.ReadFixedNumber(size);
    // A size beyond the tag leaves the position past its end: no frames then.
    s.BeginReadFrame(static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFF)));
    s.ReadByte(b);
    if (b & 0x80) FFlags.Include(hefCRCDataPresent);
    // The second 2.3 flag byte is read and ignored.
    s.ReadByte(b);
    s.ReadFixedNumber(FSizeOfPadding);
    if (FFlags.Contains(hefCRCDataPresent)) s.ReadFixedNumber(FTotalFrameCRC);
    s.EndReadFrame();
  } else if (v == ive2_4) {
    std::uint32_t size = 0;
    s.ReadSyncSafeInteger(size);
    // A 2.4 size includes its own four bytes. Below 6 there is no room for the count and flag
    // bytes, so reading stops just past the size field.
    if (size < 6) return;
    s.BeginReadFrame(static_cast<std::int32_t>(size - 4));
    s.ReadByte(b);  // flag byte count
    std::uint8_t flags = 0;
    s.ReadByte(flags);
    if (flags & 0x40) FFlags.Include(hefTagIsAnUpdate);
    if (flags & 0x20) FFlags.Include(hefCRCDataPresent);
    if (flags & 0x10) FFlags.Include(hefTagRestrictions);
    // Each flagged item starts with a length byte, which is read and discarded; the update item
    // has no data.
    if (FFlags.Contains(hefTagIsAnUpdate)) s.ReadByte(b);
    if (FFlags.Contains(hefCRCDataPresent)) {
      s.ReadByte(b);
      std::uint64_t crc = 0;
      // The CRC takes five sync-safe bytes (35 bits) and is cut to 32 bits.
      s.ReadSyncSafeInteger(crc, 5);
      FTotalFrameCRC = static_cast<std::uint32_t>(crc);
    }
    if (FFlags.Contains(hefTagRestrictions)) {
      s.ReadByte(b);
      std::uint8_t r = 0;
      s.ReadByte(r);
      // Bits 7–6 hold tag size, bit 5 text encoding, bits 4–3 text field size, bit 2 image
      // encoding and bits 1–0 image size.
      FRestrictions.RTagSize = static_cast<TID3TagSizeRestriction>((r >> 6) & 3);
      FRestrictions.RTextEncoding = static_cast<TID3TextEncodingRestriction>((r >> 5) & 1);
      FRestrictions.RTextFieldsSize = static_cast<TID3TextFieldsSizeRestriction>((r >> 3) & 3);
      FRestrictions.RImageEncoding = static_cast<TID3ImageEncodingRestriction>((r >> 2) & 1);
      FRestrictions.RImageSize = static_cast<TID3ImageSizeRestriction>(r & 3);
    }
    s.EndReadFrame();
  }
}

void TID3ExtendedHeader::Write() {
  const TID3Version w = Controller()->WriteVersion();
  TID3Stream& s = Stream();
  if (w == ive2_3) {
    const std::uint32_t z = SizeFor(w);
    // The value written leaves out its own four bytes, which keeps it consistent with Read.
    s.WriteFixedNumber(z);
    s.BeginWriteFrame(static_cast<std::int32_t>(z));
    s.WriteByte(FFlags.Contains(hefCRCDataPresent) ? 0x80 : 0);
    s.WriteByte(0);
    s.WriteFixedNumber(FSizeOfPadding);
    if (FFlags.Contains(hefCRCDataPresent)) s.WriteFixedNumber(FTotalFrameCRC);
    s.EndWriteFrame();
  } else if (w == ive2_4) {
    const std::uint32_t z = SizeFor(w);
    s.WriteSyncSafeInteger(z);
    // With restrictions only, z = 8 and the frame holds 4 bytes: count 1, flags, length 1 and the
    // restrictions byte.
    s.BeginWriteFrame(static_cast<std::int32_t>(z - 4));
    s.WriteByte(1);
    std::uint8_t flags = 0;
    if (FFlags.Contains(hefTagIsAnUpdate)) flags |= 0x40;
    if (FFlags.Contains(hefCRCDataPresent)) flags |= 0x20;
    if (FFlags.Contains(hefTagRestrictions)) flags |= 0x10;
    s.WriteByte(flags);
    if (FFlags.Contains(hefTagIsAnUpdate)) s.WriteByte(0);
    if (FFlags.Contains(hefCRCDataPresent)) {
      // A length of 5 plus five CRC bytes makes the 6 that SizeFor counts.
      s.WriteByte(5);
      s.WriteSyncSafeInteger(static_cast<std::uint64_t>(FTotalFrameCRC), 5);
    }
    if (FFlags.Contains(hefTagRestrictions)) {
      s.WriteByte(1);
      const TID3Restrictions& r = FRestrictions;
      s.WriteByte(static_cast<std::uint8_t>(((r.RTagSize & 3) << 6) | ((r.RTextEncoding & 1) << 5) |
                                            ((r.RTextFieldsSize & 3) << 3) |
                                            ((r.RImageEncoding & 1) << 2) | (r.RImageSize & 3)));
    }
    s.EndWriteFrame();
  }
}

void TID3ExtendedHeader::ChangeToVersion(TID3Version version) {
  switch (version) {
    case ive2_2:
      FFlags.Clear();
      break;
    case ive2_3:
      FFlags.Exclude(hefTagIsAnUpdate);
      FFlags.Exclude(hefTagRestrictions);
      break;
    case ive2_4:
      break;
    default:
      throw EID3Error("Version not supported");
  }
}

void TID3ExtendedHeader::Assign(const TID3ExtendedHeader& other) {
  FTotalFrameCRC = other.FTotalFrameCRC;
  FSizeOfPadding = other.FSizeOfPadding;
  FFlags = other.FFlags;
}

// The read advances the stream by 10. A body of 1000 in a 2.4 tag with the footer bit set gives
// 1000+10+10 = 1020.
std::int64_t MeasureExistingTag(TStream& stream) {
  std::uint8_t b[10];
  if (stream.Read(b, 10) != 10 || std::memcmp(b, "ID3", 3) != 0) return 0;
  // A 2.4 footer is the last 10 bytes of the tag.
  const std::int64_t footer = b[3] == 4 && (b[5] & 0x10) ? 10 : 0;
  return static_cast<std::int64_t>(DecodeSyncSafe(b + 6, 4)) + 10 + footer;
}

namespace {

// The appended tag whose footer ends at end, if one does.
TAppendedTag appendedTagEndingAt(TStream& stream, std::int64_t end) {
  TAppendedTag place;
  // 20 bytes is the space a header and a footer need with an empty body.
  if (end < 20) return place;
  std::uint8_t footer[10], header[10];
  stream.SetPosition(end - 10);
  if (stream.Read(footer, 10) != 10 || std::memcmp(footer, "3DI", 3) != 0 || footer[3] != 4)
    return place;
  // A sync-safe byte never has its high bit set, so such bytes cannot be a footer's size.
  if ((footer[6] | footer[7] | footer[8] | footer[9]) & 0x80) return place;
  const auto body = static_cast<std::int64_t>(DecodeSyncSafe(footer + 6, 4));
  // With end 5000 and body 980, start is 4000: the header is at 4000 and the footer at 4990.
  const std::int64_t start = end - 20 - body;
  if (start < 0) return place;
  stream.SetPosition(start);
  // The footer repeats the header, version, flags and size alike.
  if (stream.Read(header, 10) != 10 || std::memcmp(header, "ID3", 3) != 0 ||
      std::memcmp(header + 3, footer + 3, 7) != 0)
    return place;
  place.found = true;
  place.start = start;
  place.size = end - start;
  return place;
}

}  // namespace

TAppendedTag LocateAppendedTag(TStream& stream) noexcept {
  try {
    const std::int64_t size = stream.Size();
    // An ID3v1 tag is the file's final 128 bytes and begins with "TAG".
    if (size >= 128) {
      char mark[3] = {};
      stream.SetPosition(size - 128);
      if (stream.Read(mark, 3) == 3 && std::memcmp(mark, "TAG", 3) == 0) {
        const TAppendedTag beforeID3v1 = appendedTagEndingAt(stream, size - 128);
        if (beforeID3v1.found) return beforeID3v1;
      }
    }
    // Also when the last 128 bytes only look like an ID3v1 tag.
    return appendedTagEndingAt(stream, size);
  } catch (...) {
    // Any stream exception gives a not-found result, and the stream position is left where the
    // search stopped.
    return TAppendedTag();
  }
}

}  // namespace varlo::tags
