/*
 * Reads, writes, sizes, compares and looks up two kinds of binary frame that carry a small header
 * before their data. In each class, ReadFrame, WriteFrame and GetFrameSize walk the same fields in
 * the same order, so a field added to one must be added to all three. Every setter changes a field
 * only when the new value differs, and then calls UpdateFrameSize. Duplicate checks and the keyed
 * FindOrCreate use the content description for GEOB frames and the owner ID for AENC frames.
 * Assign and Clear handle their own fields first and then pass to TID3BinaryFrame.
 */
#include "object_frames.h"

#include <algorithm>

#include "frame_lookup.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// Clamps a negative remaining count to zero before the unsigned cast; otherwise -1 would become
// 4294967295 and ReadData would be asked for about 4 GiB.
std::uint32_t bytesLeft(TID3Stream& s) {
  return static_cast<std::uint32_t>(std::max<std::int32_t>(s.BytesTillEndOfFrame(), 0));
}

}  // namespace

// ---- TID3GeneralObjFrame ----------------------------------------------------

void TID3GeneralObjFrame::ReadFrame() {
  TID3Stream& s = Stream();
  // Without at least the encoding byte nothing is read, and the fields keep their previous values.
  if (!s.CanRead(1)) return;
  ReadEncoding();
  // The MIME type is read as ANSI whatever the encoding byte says; only the file name and
  // description follow the frame's encoding.
  s.ReadAnsiString(FMIMEType);
  s.ReadStringEnc(FFileName);
  s.ReadStringEnc(FContentDescription);
  ReadData(bytesLeft(s));
}

// Must keep ReadFrame's order: encoding, MIME type and terminator, file name and terminator,
// description and terminator, then data.
void TID3GeneralObjFrame::WriteFrame() {
  TID3Stream& s = Stream();
  WriteEncoding();
  s.WriteAnsiString(FMIMEType);
  s.WriteAnsiTerminator();
  s.WriteStringEnc(FFileName);
  s.WriteTerminatorEnc();
  s.WriteStringEnc(FContentDescription);
  s.WriteTerminatorEnc();
  WriteData();
}

// The trailing 2 counts the encoding byte and the ANSI MIME terminator. Example: MIME "image/png"
// (9), a file name of encoded length 1, an empty description, a terminator length of 1 and 100
// data bytes give 1+9+1+0+1+100+2 = 114.
std::uint32_t TID3GeneralObjFrame::GetFrameSize(TID3Encoding encoding) const {
  return static_cast<std::uint32_t>(EncodedTextLength(FFileName, encoding) + FMIMEType.size() +
                                    TerminatorLength(encoding) +
                                    EncodedTextLength(FContentDescription, encoding) +
                                    TerminatorLength(encoding) + FData.size() + 2);
}

bool TID3GeneralObjFrame::GetIsEmpty() const {
  return FData.empty() && FMIMEType.empty() && FContentDescription.empty() && FFileName.empty();
}

// The MIME type is ANSI, so only the file name and description can require Unicode.
bool TID3GeneralObjFrame::NeedsUnicode() const {
  return TextNeedsUnicode(FFileName) || TextNeedsUnicode(FContentDescription);
}

// Two GEOB frames clash only when their content descriptions are equal; any other pairing goes to
// the base rule.
bool TID3GeneralObjFrame::IsDuplicateOf(const TID3Frame* later) const {
  if (later && later->InheritsFrom(TID3FrameClass::fcGeneralObj) && FFrameID == fiGeneralObject &&
      later->FrameID() == fiGeneralObject)
    return static_cast<const TID3GeneralObjFrame*>(later)->FContentDescription ==
           FContentDescription;
  return TID3BinaryFrame::IsDuplicateOf(later);
}

void TID3GeneralObjFrame::Clear() {
  FContentDescription.clear();
  FMIMEType.clear();
  FFileName.clear();
  TID3BinaryFrame::Clear();
}

void TID3GeneralObjFrame::Assign(const TID3Frame* source) {
  // Own fields are copied only from a GEOB-class source, but the base Assign runs for every
  // source.
  if (source && source->InheritsFrom(TID3FrameClass::fcGeneralObj)) {
    const auto* f = static_cast<const TID3GeneralObjFrame*>(source);
    FContentDescription = f->FContentDescription;
    FMIMEType = f->FMIMEType;
    FFileName = f->FFileName;
  }
  TID3BinaryFrame::Assign(source);
}

void TID3GeneralObjFrame::SetMIMEType(const std::string& value) {
  if (value == FMIMEType) return;
  FMIMEType = value;
  UpdateFrameSize();
}

void TID3GeneralObjFrame::SetFileName(const std::u16string& value) {
  if (value == FFileName) return;
  FFileName = value;
  UpdateFrameSize();
}

void TID3GeneralObjFrame::SetContentDescription(const std::u16string& value) {
  if (value == FContentDescription) return;
  FContentDescription = value;
  UpdateFrameSize();
}

// The GEOB ID is accepted without consulting the controller; other IDs go to the base rule.
bool TID3GeneralObjFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  return member == fiGeneralObject || TID3BinaryFrame::CanAddFrame(controller, member);
}

TID3GeneralObjFrame* TID3GeneralObjFrame::Find(TID3Controller* controller) {
  return FindFrameOf<TID3GeneralObjFrame>(controller, fiGeneralObject,
                                          TID3FrameClass::fcGeneralObj);
}

TID3GeneralObjFrame* TID3GeneralObjFrame::Find(TID3Controller* controller,
                                               const std::u16string& contentDescription) {
  return FindFrameOf<TID3GeneralObjFrame>(
      controller, fiGeneralObject, TID3FrameClass::fcGeneralObj,
      [&](const TID3GeneralObjFrame& f) { return f.FContentDescription == contentDescription; });
}

// A frame is created only when Find returns none; AddFrameOf may still return null.
TID3GeneralObjFrame* TID3GeneralObjFrame::FindOrCreate(TID3Controller* controller) {
  RequireController(controller);
  if (TID3GeneralObjFrame* f = Find(controller)) return f;
  return AddFrameOf<TID3GeneralObjFrame>(controller, fiGeneralObject, TID3FrameClass::fcGeneralObj);
}

TID3GeneralObjFrame* TID3GeneralObjFrame::FindOrCreate(TID3Controller* controller,
                                                       const std::u16string& contentDescription) {
  RequireController(controller);
  if (TID3GeneralObjFrame* f = Find(controller, contentDescription)) return f;
  TID3GeneralObjFrame* f =
      AddFrameOf<TID3GeneralObjFrame>(controller, fiGeneralObject, TID3FrameClass::fcGeneralObj);
  // Set through the setter so the frame size is refreshed; skipped when AddFrameOf returned null.
  if (f) f->SetContentDescription(contentDescription);
  return f;
}

// ---- TID3AudioEncryptionFrame -----------------------------------------------

void TID3AudioEncryptionFrame::ReadFrame() {
  TID3Stream& s = Stream();
  // The owner ID is read before the length check, so a frame with fewer than four bytes after it
  // keeps only the owner, with no previews and no data.
  s.ReadAnsiString(FOwnerID);
  if (!s.CanRead(4)) return;
  std::uint8_t b[4] = {0, 0, 0, 0};
  for (std::uint8_t& x : b) s.ReadByte(x);
  // Two big-endian 16-bit values: bytes 0x01 0x02 give 0x0102 = 258.
  FPreviewStart = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
  FPreviewLength = static_cast<std::uint16_t>((b[2] << 8) | b[3]);
  ReadData(bytesLeft(s));
}

void TID3AudioEncryptionFrame::WriteFrame() {
  TID3Stream& s = Stream();
  s.WriteAnsiString(FOwnerID);
  s.WriteAnsiTerminator();
  // High byte first, mirroring ReadFrame: 258 is written as 0x01 then 0x02.
  for (std::uint16_t v : {FPreviewStart, FPreviewLength}) {
    s.WriteByte(static_cast<std::uint8_t>(v >> 8));
    s.WriteByte(static_cast<std::uint8_t>(v));
  }
  WriteData();
}

// The encoding is ignored because all AENC text is ANSI: owner ID, one terminator, four preview
// bytes and the data. Owner "ab" with 10 data bytes gives 2+10+5 = 17.
std::uint32_t TID3AudioEncryptionFrame::GetFrameSize(TID3Encoding) const {
  return static_cast<std::uint32_t>(FOwnerID.size() + FData.size() + 5);
}

bool TID3AudioEncryptionFrame::GetIsEmpty() const {
  return FData.empty() && FOwnerID.empty() && FPreviewStart == 0 && FPreviewLength == 0;
}

// Two AENC frames clash only when their owner IDs are equal.
bool TID3AudioEncryptionFrame::IsDuplicateOf(const TID3Frame* later) const {
  if (later && later->InheritsFrom(TID3FrameClass::fcAudioEncryption) &&
      FFrameID == fiAudioCrypto && later->FrameID() == fiAudioCrypto)
    return static_cast<const TID3AudioEncryptionFrame*>(later)->FOwnerID == FOwnerID;
  return TID3BinaryFrame::IsDuplicateOf(later);
}

void TID3AudioEncryptionFrame::Clear() {
  FOwnerID.clear();
  FPreviewStart = 0;
  FPreviewLength = 0;
  TID3BinaryFrame::Clear();
}

void TID3AudioEncryptionFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcAudioEncryption)) {
    const auto* f = static_cast<const TID3AudioEncryptionFrame*>(source);
    FOwnerID = f->FOwnerID;
    FPreviewStart = f->FPreviewStart;
    FPreviewLength = f->FPreviewLength;
  }
  TID3BinaryFrame::Assign(source);
}

void TID3AudioEncryptionFrame::SetOwnerID(const std::string& value) {
  if (value == FOwnerID) return;
  FOwnerID = value;
  UpdateFrameSize();
}

void TID3AudioEncryptionFrame::SetPreviewStart(std::uint16_t value) {
  if (value == FPreviewStart) return;
  FPreviewStart = value;
  UpdateFrameSize();
}

void TID3AudioEncryptionFrame::SetPreviewLength(std::uint16_t value) {
  if (value == FPreviewLength) return;
  FPreviewLength = value;
  UpdateFrameSize();
}

bool TID3AudioEncryptionFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  return member == fiAudioCrypto || TID3BinaryFrame::CanAddFrame(controller, member);
}

TID3AudioEncryptionFrame* TID3AudioEncryptionFrame::Find(TID3Controller* controller,
                                                         const std::string& ownerID) {
  return FindFrameOf<TID3AudioEncryptionFrame>(
      controller, fiAudioCrypto, TID3FrameClass::fcAudioEncryption,
      [&](const TID3AudioEncryptionFrame& f) { return f.FOwnerID == ownerID; });
}

TID3AudioEncryptionFrame* TID3AudioEncryptionFrame::FindOrCreate(TID3Controller* controller,
                                                                 const std::string& ownerID) {
  RequireController(controller);
  if (TID3AudioEncryptionFrame* f = Find(controller, ownerID)) return f;
  TID3AudioEncryptionFrame* f = AddFrameOf<TID3AudioEncryptionFrame>(
      controller, fiAudioCrypto, TID3FrameClass::fcAudioEncryption);
  if (f) f->SetOwnerID(ownerID);
  return f;
}

}  // namespace varlo::tags
