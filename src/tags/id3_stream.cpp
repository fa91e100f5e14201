/*
 * Gives the ID3v2 tag stream its byte-level reading and writing on top of an in-memory buffer,
 * plus free routines for unsynchronisation and text sizes. A frame region is opened with
 * BeginReadFrame or BeginWriteFrame and closed with the matching End call. Between the two,
 * FStartPosition and FCurrentFrameSize bound what CanRead, scanLimit and the string readers may
 * touch. Text goes through three shared fields: FSourceEncoding is the encoding being read,
 * FAllowedEncodings is what the tag version permits, and FDestEncoding is derived from both for
 * writing. InitAllowedEncodings must therefore run before anything sets a new source encoding,
 * because deriving from an empty allowed set raises.
 */
#include "id3_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "id3_error.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// Misuse of the stream by calling code raises std::logic_error, kept apart from EID3Error, which
// the data-driven failures raise.
[[noreturn]] void programmingError(const char* what) { throw std::logic_error(what); }

bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

// ---- frame region ---------------------------------------------------------

void TID3Stream::BeginReadFrame(std::int32_t size) {
  // Only one region may be open at a time, and it starts at the current position.
  if (FReadingFrame || FWritingFrame) throw EID3Error("Already reading/writing frame");
  FStartPosition = static_cast<std::int32_t>(Position());
  FCurrentFrameSize = size;
  FReadingFrame = true;
}

void TID3Stream::BeginWriteFrame(std::int32_t size) {
  if (FReadingFrame || FWritingFrame) throw EID3Error("Already reading/writing frame");
  FStartPosition = static_cast<std::int32_t>(Position());
  FCurrentFrameSize = size;
  FWritingFrame = true;
}

void TID3Stream::EndReadFrame() {
  if (!FReadingFrame) throw EID3Error("Not reading frame");
  // Jumps to the region's end however much was read, so a reader that stopped early still lands on
  // the next frame: start 10, size 20 leaves the position at 30.
  SetPosition(static_cast<std::int64_t>(FStartPosition) + FCurrentFrameSize);
  FReadingFrame = false;
}

void TID3Stream::EndWriteFrame() {
  if (!FWritingFrame) throw EID3Error("Not writing frame");
  // A written frame must fill exactly its announced size: with start 10 and size 20, the position
  // must be exactly 30 here.
  if (Position() != static_cast<std::int64_t>(FStartPosition) + FCurrentFrameSize)
    throw EID3Error("Frame size differs from actually amount of data written");
  FWritingFrame = false;
}

std::int32_t TID3Stream::BytesTillEndOfFrame() {
  // Negative once the position has passed the region's end.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(FStartPosition) + FCurrentFrameSize -
                                   Position());
}

std::int32_t TID3Stream::BytesTillEndOfTag() {
  return static_cast<std::int32_t>(Size() - Position());
}

bool TID3Stream::CanRead(std::uint32_t count) {
  if (FWritingFrame) programmingError("Cannot call CanRead while writing");
  // Measured against the region's end while reading a frame, else against the stream's end. A
  // negative remainder (an overrun) always gives false, and 3 bytes left with count 4 gives false.
  std::int64_t remaining = FReadingFrame ? BytesTillEndOfFrame() : BytesTillEndOfTag();
  return remaining >= 0 && static_cast<std::int64_t>(count) <= remaining;
}

bool TID3Stream::InFrame(std::int64_t offset) const {
  if (!FReadingFrame) return true;
  return offset < static_cast<std::int64_t>(FStartPosition) + FCurrentFrameSize;
}

std::int64_t TID3Stream::scanLimit() const {
  std::int64_t limit = static_cast<std::int64_t>(bytes().size());
  if (FReadingFrame)
    limit = std::min(limit, static_cast<std::int64_t>(FStartPosition) + FCurrentFrameSize);
  // Raised to pos_, so a position already past the limit gives an empty scan rather than a
  // negative length.
  return std::max(limit, pos_);
}

// ---- numbers --------------------------------------------------------------

int TID3Stream::ReadByte(std::uint8_t& value) {
  // Zeroed first so a read at the end (0 bytes) leaves 0, not an old value.
  value = 0;
  return static_cast<int>(Read(&value, 1));
}

int TID3Stream::WriteByte(std::uint8_t value) { return static_cast<int>(Write(&value, 1)); }

int TID3Stream::ReadFixedNumber(std::uint32_t& value) {
  // Big-endian, with unread bytes left at 0: 00 00 01 02 gives 258. The return is the count
  // actually read, so callers can compare it with 4.
  std::uint8_t b[4] = {0, 0, 0, 0};
  int n = static_cast<int>(Read(b, 4));
  value =
      (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  return n;
}

int TID3Stream::ReadFixedNumber3(std::uint32_t& value) {
  std::uint8_t b[3] = {0, 0, 0};
  int n = static_cast<int>(Read(b, 3));
  value = (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
  return n;
}

int TID3Stream::ReadNumber(std::uint32_t& value) {
  if (!FReadingFrame) throw EID3Error("Not reading frame");
  // A number is read only when exactly four bytes remain in the frame; otherwise nothing is
  // consumed and both the value and the result are 0.
  if (BytesTillEndOfFrame() != 4) {
    value = 0;
    return 0;
  }
  return ReadFixedNumber(value);
}

int TID3Stream::WriteFixedNumber(std::uint32_t value) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(value >> 24),
                       static_cast<std::uint8_t>(value >> 16),
                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return static_cast<int>(Write(b, 4));
}

int TID3Stream::WriteFixedNumber3(std::uint32_t value) {
  // Three bytes hold at most 0xFFFFFF (16777215).
  if (value > 0xFFFFFF) programmingError("Cannot write value in v2.2; too big");
  std::uint8_t b[3] = {static_cast<std::uint8_t>(value >> 16),
                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return static_cast<int>(Write(b, 3));
}

std::uint64_t DecodeSyncSafe(const std::uint8_t* bytes, int width) {
  std::uint64_t v = 0;
  // Seven bits per byte, top bit dropped: 00 00 02 01 gives 2*128+1 = 257, and width 4 carries 28
  // bits.
  for (int i = 0; i < width; ++i) v = (v << 7) | (bytes[i] & 0x7F);
  return v;
}

void EncodeSyncSafe(std::uint64_t value, std::uint8_t* bytes, int width) {
  // Fills from the last byte up, so bits above 7*width are dropped: 257 at width 4 gives 00 00 02
  // 01.
  for (int i = width - 1; i >= 0; --i) {
    bytes[i] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  }
}

int TID3Stream::ReadSyncSafeInteger(std::uint32_t& value, std::uint8_t width) {
  std::uint64_t v = 0;
  int n = ReadSyncSafeInteger(v, width);
  value = static_cast<std::uint32_t>(v);  // the 32-bit forms keep the low bits
  return n;
}

int TID3Stream::ReadSyncSafeInteger(std::uint64_t& value, std::uint8_t width) {
  std::uint8_t b[255];
  // Width is at most 255 as a uint8_t, so it fits the buffer; bytes a short read leaves are zero.
  std::memset(b, 0, width);
  int n = static_cast<int>(Read(b, width));
  value = DecodeSyncSafe(b, width);
  return n;
}

int TID3Stream::WriteSyncSafeInteger(std::uint64_t value, std::uint8_t width) {
  std::uint8_t b[255];
  EncodeSyncSafe(value, b, width);
  return static_cast<int>(Write(b, width));
}

int TID3Stream::WriteSyncSafeInteger(std::uint32_t value, std::uint8_t width) {
  return WriteSyncSafeInteger(static_cast<std::uint64_t>(value), width);
}

// ---- encodings ------------------------------------------------------------

void TID3Stream::InitAllowedEncodings(TID3Version version, TID3ForceEncoding forced) {
  // For v2.2 and v2.3 only ISO-8859-1 and UTF-16 exist, so a forced UTF-16BE or UTF-8 falls back
  // to UTF-16 there.
  bool old = version == ive2_2 || version == ive2_3;
  switch (forced) {
    case ifeDontCare:
    case ifeAuto:
      if (old)
        FAllowedEncodings = {ienISO_8859_1, ienUTF_16};
      else if (version == ive2_4)
        FAllowedEncodings = {ienISO_8859_1, ienUTF_16, ienUTF_16BE, ienUTF_8};
      else
        throw EID3Error("Unknown version");
      break;
    case ifeISO_8859_1:
      FAllowedEncodings = {ienISO_8859_1};
      break;
    case ifeUTF_16:
      FAllowedEncodings = {ienUTF_16};
      break;
    case ifeUTF_16BE:
      FAllowedEncodings = old ? TID3Encodings{ienUTF_16} : TID3Encodings{ienUTF_16BE};
      break;
    case ifeUTF_8:
      FAllowedEncodings = old ? TID3Encodings{ienUTF_16} : TID3Encodings{ienUTF_8};
      break;
  }
  // The allowed set changed, so the destination is derived again.
  deriveDestEncoding();
}

void TID3Stream::SetSourceEncoding(TID3Encoding value) {
  // An unchanged source skips re-derivation, and with it the empty-set check.
  if (value == FSourceEncoding) return;
  FSourceEncoding = value;
  deriveDestEncoding();
}

void TID3Stream::CopyEncodingsFrom(const TID3Stream& other) {
  // Copied as they are, with no re-derivation, so the two streams agree exactly.
  FSourceEncoding = other.FSourceEncoding;
  FDestEncoding = other.FDestEncoding;
  FAllowedEncodings = other.FAllowedEncodings;
}

void TID3Stream::deriveDestEncoding() {
  if (FAllowedEncodings.Empty()) programmingError("FAllowedEncodings is empty");
  // The source encoding is kept when allowed; otherwise the first allowed in the order UTF-16,
  // UTF-16BE, UTF-8, ISO-8859-1 is taken. Source UTF-8 under {ISO-8859-1, UTF-16} gives UTF-16.
  if (FAllowedEncodings.Contains(FSourceEncoding)) {
    FDestEncoding = FSourceEncoding;
    return;
  }
  for (TID3Encoding e : {ienUTF_16, ienUTF_16BE, ienUTF_8, ienISO_8859_1}) {
    if (FAllowedEncodings.Contains(e)) {
      FDestEncoding = e;
      return;
    }
  }
  throw EID3Error("Could not find allowable encoding");
}

int TID3Stream::ReadEnc(TID3Encoding& encoding) {
  std::uint8_t b = 0;
  int n = ReadByte(b);
  // Bytes 0 to 3 map onto TID3Encoding directly. The caller gets the encoding the text will be
  // written in, which may differ from the byte read.
  if (b > 3) throw EID3Error("Unknown encoding");
  SetSourceEncoding(static_cast<TID3Encoding>(b));
  encoding = FDestEncoding;
  return n;
}

int TID3Stream::WriteEnc() { return WriteByte(static_cast<std::uint8_t>(FDestEncoding)); }

// ---- strings --------------------------------------------------------------

int TID3Stream::readStringAt(TID3Encoding encoding, std::u16string& text) {
  // The text ends at the first terminator inside scanLimit or at the limit itself. Only a
  // terminator that is found is consumed.
  text.clear();
  const std::int64_t limit = scanLimit();
  const std::uint8_t* base = bytes().data();
  switch (encoding) {
    case ienISO_8859_1:
    case ienUTF_8: {
      std::int64_t end = limit;
      if (pos_ < limit) {
        if (const void* nul = std::memchr(base + pos_, 0, static_cast<std::size_t>(limit - pos_)))
          end = static_cast<const std::uint8_t*>(nul) - base;
      }
      const bool found = end < limit;
      const std::size_t len = static_cast<std::size_t>(end - pos_);
      text = encoding == ienUTF_8 ? DecodeUTF8(base + pos_, len) : AnsiToUnicode(base + pos_, len);
      // Raw "ab\0c" yields "ab" with 3 consumed, and "ab" running to the limit yields 2 consumed.
      const int consumed = static_cast<int>(len) + (found ? 1 : 0);
      pos_ += consumed;
      return consumed;
    }
    case ienUTF_16:
    case ienUTF_16BE: {
      int consumed = 0;
      bool bigEndian = encoding == ienUTF_16BE;
      if (encoding == ienUTF_16) {
        // UTF-16 text opens with a byte-order mark; with fewer than two bytes left, nothing moves
        // and 0 is returned.
        if (!CanRead(2) || limit - pos_ < 2) return 0;
        std::uint8_t b0 = base[pos_], b1 = base[pos_ + 1];
        pos_ += 2;
        consumed = 2;
        // A pair that is neither mark is still consumed, and the text comes back empty with 2.
        if (b0 == 0xFF && b1 == 0xFE)
          bigEndian = false;
        else if (b0 == 0xFE && b1 == 0xFF)
          bigEndian = true;
        else
          return consumed;
      }
      // Only whole units are taken; a lone last byte of the frame is left.
      // The terminator is found first, so the text is made at its size.
      std::int64_t p = pos_;
      while (p + 1 < limit && (base[p] | base[p + 1]) != 0) p += 2;
      // Found only when a whole zero unit lies inside the limit. Five bytes with no zero unit give
      // two units, and the fifth byte stays unread.
      const bool found = p + 1 < limit;
      const auto units = static_cast<std::size_t>((p - pos_) / 2);
      text.resize(units);
      const std::uint8_t* in = base + pos_;
      char16_t* out = text.data();
      for (std::size_t i = 0; i < units; ++i, in += 2)
        out[i] = bigEndian ? static_cast<char16_t>((in[0] << 8) | in[1])
                           : static_cast<char16_t>((in[1] << 8) | in[0]);
      consumed += static_cast<int>(units) * 2 + (found ? 2 : 0);
      // The position passes the terminator only when one was found.
      pos_ = found ? p + 2 : p;
      return consumed;
    }
  }
  throw EID3Error("Unknown encoding");
}

int TID3Stream::ReadStringEnc(std::u16string& text) { return readStringAt(FSourceEncoding, text); }

int TID3Stream::WriteStringEnc(const std::u16string& text) {
  // Writes no terminator. UTF-16 is written little-endian behind an FF FE mark, while UTF-16BE has
  // no mark.
  switch (FDestEncoding) {
    case ienISO_8859_1: {
      std::string s = UnicodeToAnsi(text);
      return static_cast<int>(Write(s.data(), static_cast<std::int64_t>(s.size())));
    }
    case ienUTF_8: {
      std::string s = EncodeUTF8(text);
      return static_cast<int>(Write(s.data(), static_cast<std::int64_t>(s.size())));
    }
    case ienUTF_16:
    case ienUTF_16BE: {
      // Encoded straight into the stream: a text is written once per check and commit.
      const bool le = FDestEncoding == ienUTF_16;
      const std::size_t units = text.size();
      // "ab" in UTF-16 takes 2*2+2 = 6 bytes: FF FE 61 00 62 00, matching EncodedTextLength.
      const auto count = static_cast<std::int64_t>(units * 2 + (le ? 2 : 0));
      std::uint8_t* out = writeSpace(count);
      // Without space from writeSpace, nothing is written and 0 is returned.
      if (!out) return 0;
      if (le) {
        *out++ = 0xFF;
        *out++ = 0xFE;
      }
      const char16_t* in = text.data();
      for (std::size_t i = 0; i < units; ++i, out += 2) {
        const auto hi = static_cast<std::uint8_t>(in[i] >> 8);
        const auto lo = static_cast<std::uint8_t>(in[i]);
        out[0] = le ? lo : hi;
        out[1] = le ? hi : lo;
      }
      return static_cast<int>(count);
    }
  }
  throw EID3Error("Unknown encoding");
}

int TID3Stream::WriteTerminatorEnc() {
  static const std::uint8_t zeros[2] = {0, 0};
  // One zero byte or two, as TerminatorLength gives for the destination encoding.
  return static_cast<int>(Write(zeros, TerminatorLength(FDestEncoding)));
}

int TID3Stream::ReadUserString(std::u16string& first, std::u16string& second) {
  int n = ReadStringEnc(first);
  second.clear();
  const bool wide = FSourceEncoding == ienUTF_16 || FSourceEncoding == ienUTF_16BE;
  // The second string is read only if at least one terminator's width is left; otherwise it stays
  // empty.
  if (CanRead(wide ? 2 : 1)) n += ReadStringEnc(second);
  return n;
}

int TID3Stream::WriteUserString(const std::u16string& first, const std::u16string& second) {
  // Only the first string is terminated; the second runs to the frame's end.
  return WriteStringEnc(first) + WriteTerminatorEnc() + WriteStringEnc(second);
}

int TID3Stream::ReadLanguage(std::string& language) {
  language.clear();
  // Fewer than three bytes left yields an empty language and 0, with nothing read.
  if (!CanRead(3)) return 0;
  char b[3];
  int n = static_cast<int>(Read(b, 3));
  if (n == 3) language.assign(b, 3);
  return n;
}

int TID3Stream::WriteLanguage(const std::string& language) {
  if (language.size() != 3) throw EID3Error("Language is not of length 3");
  return static_cast<int>(Write(language.data(), 3));
}

int TID3Stream::ReadDate(TDateTime& date) {
  date = 0;
  const std::int64_t limit = scanLimit();
  const std::uint8_t* base = bytes().data();
  int digits = 0;
  while (digits < 8 && pos_ + digits < limit && isDigit(base[pos_ + digits])) ++digits;
  if (digits < 8) return 0;
  auto num = [&](int from, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) v = v * 10 + (base[pos_ + from + i] - '0');
    return v;
  };
  TDateTime d = 0;
  // Digits that form no valid date, such as month 13, are still consumed, with the date left at 0.
  if (TryEncodeDate(num(0, 4), num(4, 2), num(6, 2), d)) date = d;
  pos_ += 8;
  return 8;
}

int TID3Stream::WriteDate(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  // Eight digits whatever the value, so the frame's announced size holds.
  y = std::clamp(y, 0, 9999);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, std::clamp(m, 0, 99), std::clamp(d, 0, 99));
  return static_cast<int>(Write(buf, 8));
}

int TID3Stream::WritePadding(std::int32_t count) {
  // A count of zero or less writes nothing.
  if (Position() + count <= 0 || count <= 0) return 0;
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(count), 0);
  return static_cast<int>(Write(zeros.data(), count));
}

void TID3Stream::ReadFromStream(TStream& source, std::int32_t size) {
  // Refuse before allocating: a declared size past the end of the source must
  // not cost that much memory.
  if (size < 0 || source.Size() - source.Position() < size) throw EID3Error("Stream read error");
  SetPosition(0);
  setSizeUncleared(size);
  try {
    if (size > 0) source.ReadBuffer(ownBytes().data(), size);
  } catch (...) {
    SetSize(0);  // what a short read left unwritten is never seen
    throw;
  }
}

int TID3Stream::ReadAnsiString(std::string& text) {
  // Raw bytes with no conversion, under the same terminator rule as the ISO-8859-1 case of
  // readStringAt.
  const std::int64_t limit = scanLimit();
  std::int64_t end = limit;
  if (pos_ < limit) {
    const std::uint8_t* from = bytes().data() + pos_;
    if (const void* nul = std::memchr(from, 0, static_cast<std::size_t>(limit - pos_)))
      end = pos_ + (static_cast<const std::uint8_t*>(nul) - from);
  }
  const bool found = end < limit;
  text.assign(reinterpret_cast<const char*>(bytes().data()) + pos_,
              static_cast<std::size_t>(end - pos_));
  const int consumed = static_cast<int>(text.size()) + (found ? 1 : 0);
  pos_ += consumed;
  return consumed;
}

int TID3Stream::WriteAnsiString(const std::string& text) {
  return static_cast<int>(Write(text.data(), static_cast<std::int64_t>(text.size())));
}

int TID3Stream::WriteAnsiTerminator() { return WriteByte(0); }

// ---- free routines --------------------------------------------------------

void DecodeUnsynchronisation(TStream& source, TStream& destination, std::int64_t count) {
  // Drops each zero byte that follows an FF. lastWasFF carries over between chunks, so a pair
  // split across a chunk boundary is still caught. It is set even from a dropped zero, so FF 00 00
  // gives FF 00.
  constexpr std::int64_t kChunk = 61440;
  std::vector<std::uint8_t> in(static_cast<std::size_t>(std::min(count, kChunk)));
  std::vector<std::uint8_t> out(in.size());
  bool lastWasFF = false;
  while (count > 0) {
    std::int64_t want = std::min(count, kChunk);
    std::int64_t got = source.Read(in.data(), want);
    // A source that runs dry raises; count falls by what was actually read.
    if (got <= 0) throw EID3Error("Could not read data from stream");
    std::size_t n = 0;
    for (std::int64_t i = 0; i < got; ++i) {
      std::uint8_t b = in[static_cast<std::size_t>(i)];
      if (!(b == 0 && lastWasFF)) out[n++] = b;
      lastWasFF = b == 0xFF;
    }
    destination.WriteBuffer(out.data(), static_cast<std::int64_t>(n));
    count -= got;
  }
}

void EncodeUnsynchronisation(TStream& source, TStream& destination, std::int64_t count) {
  // Half the decoder's chunk, because the output may double: each byte can gain an inserted zero.
  // FF E0 gives FF 00 E0, and FF 00 gives FF 00 00.
  constexpr std::int64_t kChunk = 30720;
  std::vector<std::uint8_t> in(static_cast<std::size_t>(std::min(count, kChunk)));
  std::vector<std::uint8_t> out(in.size() * 2);
  bool lastWasFF = false;
  while (count > 0) {
    std::int64_t want = std::min(count, kChunk);
    std::int64_t got = source.Read(in.data(), want);
    if (got <= 0) throw EID3Error("Could not read data from stream");
    std::size_t n = 0;
    for (std::int64_t i = 0; i < got; ++i) {
      std::uint8_t b = in[static_cast<std::size_t>(i)];
      if (lastWasFF && (b == 0 || b >= 0xE0)) out[n++] = 0;
      out[n++] = b;
      lastWasFF = b == 0xFF;
    }
    destination.WriteBuffer(out.data(), static_cast<std::int64_t>(n));
    count -= got;
  }
}

// The byte counts WriteStringEnc produces, terminator excluded, with UTF-16's 2-byte mark
// included. "ab" gives 2, 6, 4 and UTF8Length in the four encodings.
int EncodedTextLength(const std::u16string& text, TID3Encoding encoding) {
  switch (encoding) {
    case ienISO_8859_1:
      return static_cast<int>(text.size());
    case ienUTF_16:
      return static_cast<int>(text.size()) * 2 + 2;
    case ienUTF_16BE:
      return static_cast<int>(text.size()) * 2;
    case ienUTF_8:
      return static_cast<int>(UTF8Length(text));
  }
  throw EID3Error("Unknown encoding");
}

int TerminatorLength(TID3Encoding encoding) {
  // One zero byte for the byte encodings, and a zero unit of two bytes for both UTF-16 forms.
  switch (encoding) {
    case ienISO_8859_1:
    case ienUTF_8:
      return 1;
    case ienUTF_16:
    case ienUTF_16BE:
      return 2;
  }
  throw EID3Error("Unknown encoding");
}

}  // namespace varlo::tags
