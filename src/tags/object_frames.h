// Binary frames with a small header of their own: general encapsulated
// objects (GEOB) and audio encryption (AENC).
#pragma once

#include <cstdint>
#include <string>

#include "binary_frames.h"

namespace varlo::tags {

// GEOB frame: encoding byte, ANSI MIME type, file name and content description in that encoding,
// then the binary data held by TID3BinaryFrame.
class TID3GeneralObjFrame : public TID3BinaryFrame {
 public:
  using TID3BinaryFrame::TID3BinaryFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcGeneralObj; }
  // Lets callers test the class before a static_cast, as IsDuplicateOf and Assign do; it also
  // answers true for every class the binary base reports.
  bool InheritsFrom(TID3FrameClass cls) const override {
    return cls == TID3FrameClass::fcGeneralObj || TID3BinaryFrame::InheritsFrom(cls);
  }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  // Any content passes; no length or value is checked.
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::string& MIMEType() const { return FMIMEType; }
  void SetMIMEType(const std::string& value);
  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(const std::u16string& value);
  const std::u16string& ContentDescription() const { return FContentDescription; }
  void SetContentDescription(const std::u16string& value);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3GeneralObjFrame* Find(TID3Controller* controller);
  static TID3GeneralObjFrame* Find(TID3Controller* controller,
                                   const std::u16string& contentDescription);
  static TID3GeneralObjFrame* FindOrCreate(TID3Controller* controller);
  static TID3GeneralObjFrame* FindOrCreate(TID3Controller* controller,
                                           const std::u16string& contentDescription);

 private:
  // Written in the frame's text encoding, while the MIME type below is always ANSI.
  std::u16string FContentDescription;
  std::string FMIMEType;
  std::u16string FFileName;
};

// AENC frame: ANSI owner ID, preview start and preview length as two big-endian 16-bit values,
// then the data.
class TID3AudioEncryptionFrame : public TID3BinaryFrame {
 public:
  using TID3BinaryFrame::TID3BinaryFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcAudioEncryption; }
  bool InheritsFrom(TID3FrameClass cls) const override {
    return cls == TID3FrameClass::fcAudioEncryption || TID3BinaryFrame::InheritsFrom(cls);
  }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::string& OwnerID() const { return FOwnerID; }
  void SetOwnerID(const std::string& value);
  std::uint16_t PreviewStart() const { return FPreviewStart; }
  void SetPreviewStart(std::uint16_t value);
  std::uint16_t PreviewLength() const { return FPreviewLength; }
  void SetPreviewLength(std::uint16_t value);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  // The owner ID is the key here, as it is for duplicate checks.
  static TID3AudioEncryptionFrame* Find(TID3Controller* controller, const std::string& ownerID);
  static TID3AudioEncryptionFrame* FindOrCreate(TID3Controller* controller,
                                                const std::string& ownerID);

 private:
  std::string FOwnerID;
  // Both are zero after Clear, and GetIsEmpty requires both to be zero.
  std::uint16_t FPreviewStart = 0;
  std::uint16_t FPreviewLength = 0;
};

}  // namespace varlo::tags
