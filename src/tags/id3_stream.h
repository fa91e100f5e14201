// The in-memory tag stream with the byte primitives of the ID3v2 format, and
// the unsynchronisation and sync-safe codecs.
#pragma once

#include <cstdint>
#include <string>

#include "date_time.h"
#include "id3_types.h"
#include "streams.h"

namespace varlo::tags {

class TID3Stream : public TMemoryStream {
 public:
  // Frame region.
  void BeginReadFrame(std::int32_t size);
  void BeginWriteFrame(std::int32_t size);
  void EndReadFrame();
  void EndWriteFrame();
  std::int32_t BytesTillEndOfFrame();
  std::int32_t BytesTillEndOfTag();
  bool CanRead(std::uint32_t count);
  // False only for an offset at or beyond the end of an open read region.
  bool InFrame(std::int64_t offset) const;
  bool ReadingFrame() const { return FReadingFrame; }
  bool WritingFrame() const { return FWritingFrame; }

  // Numbers.
  int ReadFixedNumber(std::uint32_t& value);
  int ReadFixedNumber3(std::uint32_t& value);
  int ReadNumber(std::uint32_t& value);
  int WriteFixedNumber(std::uint32_t value);
  int WriteFixedNumber3(std::uint32_t value);
  int WriteNumber(std::uint32_t value) { return WriteFixedNumber(value); }
  int ReadSyncSafeInteger(std::uint32_t& value, std::uint8_t width);
  int ReadSyncSafeInteger(std::uint64_t& value, std::uint8_t width);
  int ReadSyncSafeInteger(std::uint32_t& value) { return ReadSyncSafeInteger(value, 4); }
  int WriteSyncSafeInteger(std::uint64_t value, std::uint8_t width);
  int WriteSyncSafeInteger(std::uint32_t value, std::uint8_t width);
  int WriteSyncSafeInteger(std::uint32_t value) { return WriteSyncSafeInteger(value, 4); }
  int ReadByte(std::uint8_t& value);
  int WriteByte(std::uint8_t value);

  // Encodings and text.
  void InitAllowedEncodings(TID3Version version, TID3ForceEncoding forced);
  TID3Encoding SourceEncoding() const { return FSourceEncoding; }
  void SetSourceEncoding(TID3Encoding value);
  TID3Encoding DestEncoding() const { return FDestEncoding; }
  TID3Encodings AllowedEncodings() const { return FAllowedEncodings; }
  // Takes over the encoding state of another stream (the temporary stream).
  void CopyEncodingsFrom(const TID3Stream& other);

  int ReadEnc(TID3Encoding& encoding);
  int WriteEnc();
  int ReadStringEnc(std::u16string& text);
  int WriteStringEnc(const std::u16string& text);
  int WriteTerminatorEnc();
  int ReadUserString(std::u16string& first, std::u16string& second);
  int WriteUserString(const std::u16string& first, const std::u16string& second);
  int ReadLanguage(std::string& language);
  int WriteLanguage(const std::string& language);
  int ReadDate(TDateTime& date);
  int WriteDate(TDateTime date);
  int WritePadding(std::int32_t count);
  void ReadFromStream(TStream& source, std::int32_t size);
  int ReadAnsiString(std::string& text);
  int WriteAnsiString(const std::string& text);
  int WriteAnsiTerminator();

 private:
  void deriveDestEncoding();
  // End of what a scan from the position may look at: the region's end while
  // reading a frame, never beyond the buffer.
  std::int64_t scanLimit() const;
  int readStringAt(TID3Encoding encoding, std::u16string& text);

  bool FReadingFrame = false;
  bool FWritingFrame = false;
  TID3Encoding FSourceEncoding = ienISO_8859_1;
  TID3Encoding FDestEncoding = ienISO_8859_1;
  TID3Encodings FAllowedEncodings;
  std::int32_t FStartPosition = 0;
  std::int32_t FCurrentFrameSize = 0;
};

// Reads count bytes from the source's position and appends the decoded or
// encoded bytes to the destination, in bounded chunks.
void DecodeUnsynchronisation(TStream& source, TStream& destination, std::int64_t count);
void EncodeUnsynchronisation(TStream& source, TStream& destination, std::int64_t count);

int EncodedTextLength(const std::u16string& text, TID3Encoding encoding);
int TerminatorLength(TID3Encoding encoding);

std::uint64_t DecodeSyncSafe(const std::uint8_t* bytes, int width);
void EncodeSyncSafe(std::uint64_t value, std::uint8_t* bytes, int width);

}  // namespace varlo::tags
