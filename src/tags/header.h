// The tag header, the extended header, their common base, and the probe that
// measures the tag at the start of a file.
#pragma once

#include <cstdint>

#include "id3_stream.h"
#include "id3_types.h"

namespace varlo::tags {

class TID3Controller;

// Something a controller reads and writes in its passes.
class TID3Base {
 public:
  explicit TID3Base(TID3Controller* controller) : FController(controller) {}
  virtual ~TID3Base() = default;
  TID3Base(const TID3Base&) = delete;
  TID3Base& operator=(const TID3Base&) = delete;

  TID3Controller* Controller() const { return FController; }

  virtual void Read() = 0;
  virtual void Write() = 0;
  virtual void Reset() = 0;
  virtual void ChangeToVersion(TID3Version version) = 0;

 protected:
  // The controller's temporary stream while it uses it, its main stream otherwise.
  TID3Stream& Stream() const;
  [[noreturn]] void Error(const std::string& message) const;

 private:
  TID3Controller* FController;
};

TID3Version VersionFromMajor(std::uint8_t major);

class TID3Header : public TID3Base {
 public:
  explicit TID3Header(TID3Controller* controller) : TID3Base(controller) { Reset(); }

  void Read() override;
  void Write() override;
  void Reset() override;
  void ChangeToVersion(TID3Version version) override;
  void Assign(const TID3Header& other);

  TID3HeaderFlags Flags() const { return FFlags; }
  void SetFlags(TID3HeaderFlags flags);
  bool HasTag() const { return FHasTag; }
  std::uint8_t MajorVersion() const { return FMajorVersion; }
  std::uint8_t RevisionNumber() const { return FRevisionNumber; }
  std::uint32_t Size() const { return FSize; }
  void SetSize(std::uint32_t size) { FSize = size; }
  TID3Version Version() const { return VersionFromMajor(FMajorVersion); }

 private:
  void decodeFrames();
  TID3HeaderFlags FFlags;
  bool FHasTag = false;
  std::uint8_t FMajorVersion = 0;
  std::uint8_t FRevisionNumber = 0;
  std::uint32_t FSize = 0;
};

class TID3ExtendedHeader : public TID3Base {
 public:
  explicit TID3ExtendedHeader(TID3Controller* controller) : TID3Base(controller) { Reset(); }

  void Read() override;
  void Write() override;
  void Reset() override;
  void ChangeToVersion(TID3Version version) override;
  void Assign(const TID3ExtendedHeader& other);

  TID3HeaderExtendedFlags Flags() const { return FFlags; }
  void SetFlags(TID3HeaderExtendedFlags flags);
  TID3Restrictions& Restrictions() { return FRestrictions; }
  std::uint32_t SizeOfPadding() const { return FSizeOfPadding; }
  // Set by the controller to the padding of the tag it writes.
  void SetSizeOfPadding(std::uint32_t size) { FSizeOfPadding = size; }
  std::uint32_t TotalFrameCRC() const { return FTotalFrameCRC; }
  void SetTotalFrameCRC(std::uint32_t crc) { FTotalFrameCRC = crc; }
  // Encoded size for the header's version.
  std::uint32_t Size() const;
  std::uint32_t SizeFor(TID3Version version) const;

 private:
  TID3HeaderExtendedFlags FFlags;
  TID3Restrictions FRestrictions;
  std::uint32_t FSizeOfPadding = 0;
  std::uint32_t FTotalFrameCRC = 0;
};

// Bytes the tag at the stream's position occupies (header included), or 0.
std::int64_t MeasureExistingTag(TStream& stream);

// A tag appended to the file rather than put at its start: a version 2.4 tag
// whose footer (its header again, "3DI" for "ID3") ends the file or comes
// right before an ID3v1 tag. Some encoders write tags so.
struct TAppendedTag {
  bool found = false;
  std::int64_t start = 0;  // of its header
  std::int64_t size = 0;   // header, body and footer
};

// Looks for it from the end of the stream; never raises. The caller makes
// sure no tag starts the file: a tag there with a footer would be found too.
TAppendedTag LocateAppendedTag(TStream& stream) noexcept;

}  // namespace varlo::tags
