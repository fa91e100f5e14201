#include "frame.h"

#include <algorithm>
#include <cctype>

#include "controller.h"
#include "id3_error.h"

namespace varlo::tags {

TID3Frame::TID3Frame(TID3Controller* owner) : FOwner(owner) {}

TID3Frame::~TID3Frame() {
  if (FController && FFrames) FFrames->Remove(this);
}

void TID3Frame::Init(TID3FrameID member, const std::string& idText) {
  CheckFrameID(member);
  FFrameID = member;
  SetFrameName(idText);
  FEncoding = ienISO_8859_1;
}

TID3Stream& TID3Frame::Stream() const {
  if (!FController) FrameError("No controller specified");
  return FController->CurrentStream();
}

void TID3Frame::FrameError(const std::string& message) const {
  std::string text = "Error in frame " + FrameName() + " (" + FName + "), " + message;
  if (FController) FController->Error(text);
  throw EID3Error(text);
}

void TID3Frame::CheckFrameID(TID3FrameID member) const {
  if (member == fiErrorFrame || member == fiPaddingFrame)
    FrameError("Frame ID '' not supported by this frame");
  if (TID3Controller::GetFrameClass(member) != FrameClass())
    FrameError("Frame ID '" + FrameIDToText(member, 4) + "' not supported by this frame");
}

void TID3Frame::CheckFrameIDText(const std::string& text) const {
  TID3FrameID member = FrameIDFromText(text);
  if (member == fiErrorFrame || member == fiPaddingFrame ||
      TID3Controller::GetFrameClass(member) != FrameClass())
    FrameError("Frame ID string '" + text + "' not supported by this frame");
}

bool TID3Frame::SupportsVersion(TID3Version version) const {
  return version == ive2_2 || version == ive2_3 || version == ive2_4;
}

bool TID3Frame::IsDuplicateOf(const TID3Frame*) const { return false; }

void TID3Frame::UpdateFrameSize() {
  FFrameSize = GetFrameSize(FEncoding);
  Changed();
}

void TID3Frame::RefreshFrameSize() { FFrameSize = GetFrameSize(FEncoding); }

void TID3Frame::Changed() {
  if (FController) FController->ID3Event(ideFrameChange, this);
}

bool TID3Frame::CheckFrame(TID3HandleError) { return false; }

void TID3Frame::Assign(const TID3Frame* source) {
  if (!source) {
    Clear();
    return;
  }
  FFlags = source->FFlags;
  FEncryptionID = source->FEncryptionID;
  FGroupID = source->FGroupID;
  FDecompressedSize = source->FDecompressedSize;
  FEncoding = source->FEncoding;
  FDataLengthIndicator = source->FDataLengthIndicator;
  UpdateFrameSize();
}

void TID3Frame::SetEncoding(TID3Encoding e) {
  if (e == FEncoding) return;
  FEncoding = e;
  UpdateFrameSize();
}

void TID3Frame::SetFlags(TID3FrameHeaderFlags flags) {
  if (flags.Contains(fhfIsCompressed) && !FFlags.Contains(fhfIsCompressed))
    FController ? FController->Error("Controller does not support compression")
                : throw EID3Error("Controller does not support compression");
  if (flags.Contains(fhfIsEncrypted) && !FFlags.Contains(fhfIsEncrypted))
    FController ? FController->Error("Controller does not support encryption")
                : throw EID3Error("Controller does not support encryption");
  FFlags = flags;
}

void TID3Frame::SetFrameID(TID3FrameID member) {
  CheckFrameID(member);
  FFrameID = member;
  FFrameIDStr.clear();
}

void TID3Frame::SetName(const std::string& name) {
  if (FOwner) FOwner->OwnedFrameRenamed(FName, name);
  FName = name;
}

std::string TID3Frame::FrameName() const {
  return FFrameIDStr.empty() ? FrameIDToText(FFrameID, 4) : FFrameIDStr;
}

void TID3Frame::SetFrameName(const std::string& text) {
  if (text.empty()) {
    FFrameIDStr.clear();
    return;
  }
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CheckFrameIDText(upper);
  FFrameID = FrameIDFromText(upper);
  FFrameIDStr = FFrameID == fiUnknownFrame ? upper : std::string();
}

std::string TID3Frame::FrameIDTextFor(TID3Version version) const {
  if (!FFrameIDStr.empty()) return FFrameIDStr;
  if (version == ive2_2) return FrameIDToText(FFrameID, 3);
  if (version == ive2_3 || version == ive2_4) return FrameIDToText(FFrameID, 4);
  FrameError("Unknown version");
}

int TID3Frame::Index() const { return FFrames ? FFrames->IndexOf(this) : -1; }

void TID3Frame::SetIndex(int index) {
  if (!FFrames) return;
  index = std::clamp(index, 0, FFrames->Count() - 1);
  if (index != Index()) FFrames->moveFrame(this, index);
}

void TID3Frame::SetController(TID3Controller* controller) {
  if (controller == FController) return;
  if (FController && FFrames) FFrames->Remove(this);
  FController = controller;
  if (controller) controller->Frames().Add(this);
}

int TID3Frame::ReadEncoding() { return Stream().ReadEnc(FEncoding); }

int TID3Frame::WriteEncoding() { return Stream().WriteEnc(); }

// ---- frame header rest and body --------------------------------------------

namespace {

// Bytes a frame header carries after its flags, counted in the frame's size.
std::uint32_t extrasSize(TID3Version v, const TID3FrameHeaderFlags& f) {
  std::uint32_t n = 0;
  if (v == ive2_3) {
    if (f.Contains(fhfIsCompressed)) n += 4;
    if (f.Contains(fhfIsEncrypted)) n += 1;
    if (f.Contains(fhfContainsGroupInformation)) n += 1;
  } else if (v == ive2_4) {
    if (f.Contains(fhfContainsGroupInformation)) n += 1;
    if (f.Contains(fhfIsEncrypted)) n += 1;
    if (f.Contains(fhfDataLengthIndicator)) n += 4;
  }
  return n;
}

}  // namespace

void TID3Frame::ReadFromTag(TID3Version version) {
  TID3Stream& s = Stream();
  std::uint32_t size = 0;
  FFlags.Clear();
  std::uint8_t b1 = 0, b2 = 0;
  if (version == ive2_2) {
    s.ReadFixedNumber3(size);
  } else if (version == ive2_3) {
    s.ReadFixedNumber(size);
    s.ReadByte(b1);
    s.ReadByte(b2);
    if (b1 & 0x80) FFlags.Include(fhfOnTagAlterDiscardFrame);
    if (b1 & 0x40) FFlags.Include(fhfOnFileAlterDiscardFrame);
    if (b1 & 0x20) FFlags.Include(fhfReadOnly);
    if (b2 & 0x80) FFlags.Include(fhfIsCompressed);
    if (b2 & 0x40) FFlags.Include(fhfIsEncrypted);
    if (b2 & 0x20) FFlags.Include(fhfContainsGroupInformation);
  } else {
    s.ReadSyncSafeInteger(size);
    s.ReadByte(b1);
    s.ReadByte(b2);
    if (b1 & 0x40) FFlags.Include(fhfOnTagAlterDiscardFrame);
    if (b1 & 0x20) FFlags.Include(fhfOnFileAlterDiscardFrame);
    if (b1 & 0x10) FFlags.Include(fhfReadOnly);
    if (b2 & 0x08) FFlags.Include(fhfIsCompressed);
    if (b2 & 0x04) FFlags.Include(fhfIsEncrypted);
    if (b2 & 0x40) FFlags.Include(fhfContainsGroupInformation);
    if (b2 & 0x02) FFlags.Include(fhfUnsynchronisationApplied);
    if (b2 & 0x01) FFlags.Include(fhfDataLengthIndicator);
  }
  // The extras belong to the frame's size, as every ID3v2 writer counts them;
  // a frame too small to hold them runs past its own end and is not read.
  const std::uint32_t extras = extrasSize(version, FFlags);
  if (size < extras || !s.CanRead(size)) {
    FFrameSize = size;
    s.SetPosition(s.Size());
    return;
  }
  if (version == ive2_3) {
    if (FFlags.Contains(fhfIsCompressed)) s.ReadFixedNumber(FDecompressedSize);
    if (FFlags.Contains(fhfIsEncrypted)) s.ReadByte(FEncryptionID);
    if (FFlags.Contains(fhfContainsGroupInformation)) s.ReadByte(FGroupID);
  } else if (version == ive2_4) {
    if (FFlags.Contains(fhfContainsGroupInformation)) s.ReadByte(FGroupID);
    if (FFlags.Contains(fhfIsEncrypted)) s.ReadByte(FEncryptionID);
    if (FFlags.Contains(fhfDataLengthIndicator)) s.ReadSyncSafeInteger(FDataLengthIndicator);
  }
  size -= extras;
  FFrameSize = size;

  if (version == ive2_4 && FFlags.Contains(fhfUnsynchronisationApplied)) {
    TID3Controller& c = *FController;
    TID3Stream& temp = c.TempStream();
    if (c.State().Contains(icsUsingTempStream)) c.Error("Already using temp stream");
    temp.SetSize(0);
    temp.SetPosition(0);
    s.BeginReadFrame(static_cast<std::int32_t>(size));
    try {
      DecodeUnsynchronisation(s, temp, size);
    } catch (...) {
      s.EndReadFrame();
      throw;
    }
    s.EndReadFrame();
    const std::int32_t decoded = static_cast<std::int32_t>(temp.Position());
    c.BeginUsingTempStream();
    try {
      temp.BeginReadFrame(decoded);
      try {
        ReadFrame();
      } catch (...) {
        temp.EndReadFrame();
        throw;
      }
      temp.EndReadFrame();
    } catch (...) {
      c.EndUsingTempStream();
      throw;
    }
    c.EndUsingTempStream();
    return;
  }

  s.BeginReadFrame(static_cast<std::int32_t>(size));
  try {
    ReadFrame();
  } catch (...) {
    s.EndReadFrame();
    throw;
  }
  s.EndReadFrame();
}

void TID3Frame::writeHeaderRest(TID3Version version, std::uint32_t size) {
  TID3Stream& s = Stream();
  const TID3FrameHeaderFlags& f = FFlags;
  if (version == ive2_2) {
    if (size > 0xFFFFFF) {
      std::string m = "Frame size is too big";
      throw EID3Error(FName.empty() ? m : FName + ": " + m);
    }
    s.WriteFixedNumber3(size);
    return;
  }
  const std::uint32_t total = size + extrasSize(version, f);
  std::uint8_t b1 = 0, b2 = 0;
  if (version == ive2_3) {
    s.WriteFixedNumber(total);
    if (f.Contains(fhfOnTagAlterDiscardFrame)) b1 |= 0x80;
    if (f.Contains(fhfOnFileAlterDiscardFrame)) b1 |= 0x40;
    if (f.Contains(fhfReadOnly)) b1 |= 0x20;
    if (f.Contains(fhfIsCompressed)) b2 |= 0x80;
    if (f.Contains(fhfIsEncrypted)) b2 |= 0x40;
    if (f.Contains(fhfContainsGroupInformation)) b2 |= 0x20;
    s.WriteByte(b1);
    s.WriteByte(b2);
    if (f.Contains(fhfIsCompressed)) s.WriteFixedNumber(FDecompressedSize);
    if (f.Contains(fhfIsEncrypted)) s.WriteByte(FEncryptionID);
    if (f.Contains(fhfContainsGroupInformation)) s.WriteByte(FGroupID);
  } else {
    s.WriteSyncSafeInteger(total);
    if (f.Contains(fhfOnTagAlterDiscardFrame)) b1 |= 0x40;
    if (f.Contains(fhfOnFileAlterDiscardFrame)) b1 |= 0x20;
    if (f.Contains(fhfReadOnly)) b1 |= 0x10;
    if (f.Contains(fhfContainsGroupInformation)) b2 |= 0x40;
    if (f.Contains(fhfIsCompressed)) b2 |= 0x08;
    if (f.Contains(fhfIsEncrypted)) b2 |= 0x04;
    if (f.Contains(fhfUnsynchronisationApplied)) b2 |= 0x02;
    if (f.Contains(fhfDataLengthIndicator)) b2 |= 0x01;
    s.WriteByte(b1);
    s.WriteByte(b2);
    if (f.Contains(fhfContainsGroupInformation)) s.WriteByte(FGroupID);
    if (f.Contains(fhfIsEncrypted)) s.WriteByte(FEncryptionID);
    if (f.Contains(fhfDataLengthIndicator)) s.WriteSyncSafeInteger(FDataLengthIndicator);
  }
}

void TID3Frame::WriteToTag(TID3Version version) {
  if (!SupportsVersion(version)) return;
  // Compressed or encrypted bodies are kept as read; version 2.2 cannot say
  // what they are, so there they are left out rather than written as plain.
  if (version == ive2_2 && (FFlags.Contains(fhfIsCompressed) || FFlags.Contains(fhfIsEncrypted)))
    return;
  TID3Controller& c = *FController;
  if (c.WriteEncodingAs() == ifeAuto) SetEncoding(NeedsUnicode() ? ienUTF_16 : ienISO_8859_1);
  TID3Stream& s = Stream();
  s.SetSourceEncoding(FEncoding);
  const std::size_t idLength = version == ive2_2 ? 3 : 4;
  std::string id = FrameIDTextFor(version);
  if (id.size() != idLength) id.assign(idLength, '\0');
  s.Write(id.data(), static_cast<std::int64_t>(idLength));
  const std::uint32_t size = GetFrameSize(s.DestEncoding());
  // A compressed 2.4 body needs its data length indicator.
  if (version == ive2_4 && FFlags.Contains(fhfIsCompressed) &&
      !FFlags.Contains(fhfDataLengthIndicator)) {
    FFlags.Include(fhfDataLengthIndicator);
    FDataLengthIndicator = FDecompressedSize;
  }
  if (version == ive2_3 && FFlags.Contains(fhfIsCompressed) && FDecompressedSize == 0)
    FDecompressedSize = FDataLengthIndicator;

  if (!(version == ive2_4 && FFlags.Contains(fhfUnsynchronisationApplied))) {
    writeHeaderRest(version, size);
    s.BeginWriteFrame(static_cast<std::int32_t>(size));
    WriteFrame();
    s.EndWriteFrame();
    return;
  }

  c.BeginUsingTempStream();
  TID3Stream& temp = c.TempStream();
  std::int64_t encoded = 0;
  try {
    temp.BeginWriteFrame(static_cast<std::int32_t>(size));
    WriteFrame();
    temp.EndWriteFrame();
    if (!FFlags.Contains(fhfIsCompressed)) FDataLengthIndicator = size;
    TMemoryStream scratch;
    temp.SetPosition(0);
    EncodeUnsynchronisation(temp, scratch, size);
    temp.SetSize(0);
    temp.SetPosition(0);
    scratch.SetPosition(0);
    temp.CopyFrom(scratch, scratch.Size() > 0 ? scratch.Size() : 0);
    encoded = temp.Position();
  } catch (...) {
    c.EndUsingTempStream();
    throw;
  }
  c.EndUsingTempStream();
  writeHeaderRest(version, static_cast<std::uint32_t>(encoded));
  s.Write(temp.Memory(), encoded);
}

}  // namespace varlo::tags
