#include "frame.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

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
  std::string text = "Error in frame " + FrameName() + " (" + Name() + "), " + message;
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
  FChangedSinceRead = true;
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

const std::string& TID3Frame::Name() const {
  if (FOwner) FOwner->NameWaitingFrames();
  return FName;
}

void TID3Frame::SetName(const std::string& name) {
  if (FOwner) FOwner->OwnedFrameRenamed(Name(), name);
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

namespace {

// Whether a frame of a version 2.4 tag may end at offset: the end of the tag,
// padding, or the identifier of a next frame.
bool endsAtFrameBoundary(TID3Stream& s, std::int64_t offset) {
  if (offset == s.Size()) return true;
  if (offset < 0 || offset > s.Size()) return false;
  const std::uint8_t* p = std::as_const(s).Memory() + offset;
  if (p[0] == 0) return true;
  if (offset + 4 > s.Size()) return false;
  for (int i = 0; i < 4; ++i)
    if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9'))) return false;
  return true;
}

// Version 2.4 sizes are sync-safe, but widespread encoders wrote them as plain
// numbers; the plain reading wins when only it ends on a frame boundary.
std::uint32_t readFrameSize24(TID3Stream& s) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  s.Read(b, 4);
  const auto syncSafe = static_cast<std::uint32_t>(DecodeSyncSafe(b, 4));
  const std::uint32_t plain =
      (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  if (plain == syncSafe) return syncSafe;
  const std::int64_t body = s.Position() + 2;  // after the two flag bytes
  const bool plainFits = endsAtFrameBoundary(s, body + plain);
  const bool notSyncSafe = ((b[0] | b[1] | b[2] | b[3]) & 0x80) != 0;
  if (plainFits && (notSyncSafe || !endsAtFrameBoundary(s, body + syncSafe))) return plain;
  return syncSafe;
}

}  // namespace

bool TID3Frame::PlainFrameAt(TID3Stream& s, TID3Version version, std::uint32_t& length,
                             bool& headerAsWritten) {
  // Read from memory: a tag of many frames is mostly their headers.
  const std::int64_t start = s.Position();
  const std::int64_t header = version == ive2_2 ? 3 : 6;
  if (start < 0 || s.Size() - start < header) return false;
  const std::uint8_t* p = std::as_const(s).Memory() + start;
  std::uint32_t size = 0;
  std::uint32_t extras = 0;
  bool plain = true;
  headerAsWritten = true;
  if (version == ive2_2) {
    size = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  } else {
    const std::uint32_t stored = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                 (std::uint32_t{p[2]} << 8) | p[3];
    const std::uint8_t b2 = p[5];
    if (version == ive2_3) {
      size = stored;
      plain = (b2 & 0xC0) == 0;  // neither compressed nor encrypted
      if (b2 & 0x20) extras = 1;
    } else {
      size = static_cast<std::uint32_t>(DecodeSyncSafe(p, 4));
      if (size != stored) {
        size = readFrameSize24(s);
        s.SetPosition(start);
      }
      plain = (b2 & 0x0E) == 0;  // neither compressed, encrypted nor unsynchronised
      if (b2 & 0x40) extras += 1;
      if (b2 & 0x01) extras += 4;
      // A commit writes the size sync-safe.
      headerAsWritten = (stored & 0x80808080u) == 0 && DecodeSyncSafe(p, 4) == size;
    }
  }
  length = static_cast<std::uint32_t>(header) + size;
  plain = plain && size >= extras && s.Size() - start - header >= size;
  // A commit writes the data length indicator, after the group byte, sync-safe too.
  if (plain && version == ive2_4 && (p[5] & 0x01)) {
    const std::uint8_t* indicator = p + header + ((p[5] & 0x40) ? 1 : 0);
    headerAsWritten = headerAsWritten &&
                      ((indicator[0] | indicator[1] | indicator[2] | indicator[3]) & 0x80) == 0;
  }
  return plain;
}

bool TID3Frame::ReadFromTag(TID3Version version) {
  TID3Stream& s = Stream();
  TID3Controller& c = *FController;
  std::uint32_t size = 0;
  FFlags.Clear();
  FHasReadImage = false;
  FReadBody.clear();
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
    size = readFrameSize24(s);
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
    // In 2.4 the tag-wide flag means that every frame is unsynchronised.
    if (c.Header().Flags().Contains(hfUnsynchronisation))
      FFlags.Include(fhfUnsynchronisationApplied);
  }
  FFlagsReadIn = version;
  FReadFlags = FFlags;
  FReadFlagBytes[0] = b1;
  FReadFlagBytes[1] = b2;
  // A frame running past the end of the tag leaves nothing after it to read.
  if (!s.CanRead(size)) {
    FFrameSize = size;
    s.SetPosition(s.Size());
    c.NoteUnreadableRest("frame " + FrameIDTextFor(version) + " runs past the end of the tag");
    return true;
  }
  // The extras belong to the frame's size, as every ID3v2 writer counts them.
  // Flags that ask for more than the frame holds cannot be right: the bytes
  // are kept as they are, flags and all, and the next frame is read.
  const std::uint32_t extras = extrasSize(version, FFlags);
  FFlagsBroken = size < extras;
  if (FFlagsBroken) {
    FFrameSize = size;
    const std::uint8_t* bytes = std::as_const(s).Memory() + s.Position();
    FReadBody.assign(bytes, bytes + size);
    s.SetPosition(s.Position() + size);
    return false;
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

  // The body as stored, or decoded into the temporary stream.
  TID3Stream* body = &s;
  std::int64_t bodyStart = s.Position();
  std::int32_t bodySize = static_cast<std::int32_t>(size);
  const bool unsynchronised = version == ive2_4 && FFlags.Contains(fhfUnsynchronisationApplied);
  if (unsynchronised) {
    TID3Stream& temp = c.TempStream();
    if (c.State().Contains(icsUsingTempStream)) c.Error("Already using temp stream");
    temp.SetSize(0);
    temp.SetPosition(0);
    s.BeginReadFrame(bodySize);
    try {
      DecodeUnsynchronisation(s, temp, size);
    } catch (...) {
      s.EndReadFrame();
      throw;
    }
    s.EndReadFrame();
    body = &temp;
    bodyStart = 0;
    bodySize = static_cast<std::int32_t>(temp.Position());
  }

  // A compressed or encrypted body means nothing to a frame that interprets it.
  bool decoded = FrameClass() == TID3FrameClass::fcSkip ||
                 !(FFlags.Contains(fhfIsCompressed) || FFlags.Contains(fhfIsEncrypted));
  if (decoded) {
    if (unsynchronised) c.BeginUsingTempStream();
    body->SetPosition(bodyStart);
    body->BeginReadFrame(bodySize);
    try {
      ReadFrame();
    } catch (const EID3Error&) {
      decoded = false;
    } catch (...) {
      body->EndReadFrame();
      if (unsynchronised) c.EndUsingTempStream();
      throw;
    }
    body->EndReadFrame();
    if (unsynchronised) c.EndUsingTempStream();
  } else if (!unsynchronised) {
    s.SetPosition(bodyStart + bodySize);
  }
  // Read only: the bytes may be shared with the frame that was just read.
  const std::uint8_t* bytes = std::as_const(*body).Memory() + bodyStart;
  if (!decoded) {
    FReadBody.assign(bytes, bytes + bodySize);
    return false;
  }
  // Nothing is written from a tag read only to be read.
  if (!c.ReadOnly()) rememberRead(version, bytes, static_cast<std::size_t>(bodySize));
  return true;
}

namespace {

std::size_t digestOf(const std::uint8_t* bytes, std::size_t size) {
  return std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// The stream a thread encodes frame bodies into to compare them with what was
// read, so that a read or a check allocates nothing for it. An encoding begun
// inside another (nothing does that) gets a stream of its own.
class TScratchLease {
 public:
  TScratchLease() {
    if (busy()) {
      stream_ = &own_.emplace();
      return;
    }
    busy() = true;
    stream_ = &shared();
    // A failed write may have left it mid-frame.
    if (stream_->WritingFrame() || stream_->ReadingFrame()) *stream_ = TID3Stream();
  }
  ~TScratchLease() {
    if (own_) return;
    // A picture's worth of memory is not held between frames.
    if (stream_->Size() > 64 * 1024) *stream_ = TID3Stream();
    busy() = false;
  }
  TScratchLease(const TScratchLease&) = delete;
  TScratchLease& operator=(const TScratchLease&) = delete;

  TID3Stream& Stream() { return *stream_; }

 private:
  static TID3Stream& shared() {
    thread_local TID3Stream stream;
    return stream;
  }
  static bool& busy() {
    thread_local bool inUse = false;
    return inUse;
  }
  std::optional<TID3Stream> own_;
  TID3Stream* stream_ = nullptr;
};

}  // namespace

bool TID3Frame::encodeBodyInto(TID3Encoding encoding, TID3Stream& scratch) const {
  if (!FController) return false;
  scratch.SetSize(0);
  scratch.SetPosition(0);
  scratch.InitAllowedEncodings(ive2_4, ifeAuto);
  scratch.SetSourceEncoding(encoding);
  auto* self = const_cast<TID3Frame*>(this);
  TID3Stream* previous = FController->SwapScratchStream(&scratch);
  bool ok = true;
  try {
    const std::uint32_t size = GetFrameSize(scratch.DestEncoding());
    scratch.BeginWriteFrame(static_cast<std::int32_t>(size));
    self->WriteFrame();
    scratch.EndWriteFrame();
  } catch (const EID3Error&) {
    ok = false;
  } catch (...) {
    FController->SwapScratchStream(previous);
    throw;
  }
  FController->SwapScratchStream(previous);
  return ok;
}

void TID3Frame::rememberRead(TID3Version version, const std::uint8_t* body, std::size_t size) {
  TScratchLease lease;
  TID3Stream& scratch = lease.Stream();
  FHasReadImage = true;
  FReadVersion = version;
  FReadEncoding = FEncoding;
  FChangedSinceRead = false;
  FReadUnencodable = !encodeBodyInto(FEncoding, scratch);
  if (FReadUnencodable) {
    FReadBodyKept = true;
    FReadBody.assign(body, body + size);
    return;
  }
  const std::uint8_t* canonical = std::as_const(scratch).Memory();
  const auto canonicalSize = static_cast<std::size_t>(scratch.Size());
  FReadDigest = digestOf(canonical, canonicalSize);
  FReadBodyKept =
      canonicalSize != size || (size > 0 && std::memcmp(canonical, body, size) != 0);
  if (FReadBodyKept) FReadBody.assign(body, body + size);
}

bool TID3Frame::unchangedBody(TID3Version version, std::vector<std::uint8_t>* body) const {
  if (!FHasReadImage || version != FReadVersion || FEncoding != FReadEncoding) return false;
  const std::uint64_t round = FController ? FController->FCheckRound : 0;
  if (round != 0 && FAsReadRound == round) {
    // Found as read earlier in this commit's round; the write takes the body.
    if (body) {
      *body = std::move(FAsReadBody);
      FAsReadBody = std::vector<std::uint8_t>();
      FAsReadRound = 0;
    }
    return true;
  }
  TScratchLease lease;
  TID3Stream& scratch = lease.Stream();
  const bool keep = body || round != 0;
  std::vector<std::uint8_t> found;
  if (FReadUnencodable) {
    if (FChangedSinceRead || encodeBodyInto(FReadEncoding, scratch)) return false;
    if (keep) found = FReadBody;
  } else {
    if (!encodeBodyInto(FReadEncoding, scratch)) return false;
    const std::uint8_t* encoded = std::as_const(scratch).Memory();
    const auto encodedSize = static_cast<std::size_t>(scratch.Size());
    if (digestOf(encoded, encodedSize) != FReadDigest) return false;
    if (keep && FReadBodyKept)
      found = FReadBody;
    else if (keep)
      found.assign(encoded, encoded + encodedSize);
  }
  if (body) {
    *body = std::move(found);
  } else if (round != 0) {
    FAsReadRound = round;
    FAsReadBody = std::move(found);
  }
  return true;
}

bool TID3Frame::IsUnchanged() const { return IsUnchangedIn(FReadVersion); }

bool TID3Frame::IsUnchangedIn(TID3Version version) const { return unchangedBody(version, nullptr); }

void TID3Frame::writeHeaderRest(TID3Version version, std::uint32_t size) {
  TID3Stream& s = Stream();
  const TID3FrameHeaderFlags& f = FFlags;
  if (version == ive2_2) {
    if (size > 0xFFFFFF) {
      std::string m = "Frame size is too big";
      throw EID3Error(Name().empty() ? m : Name() + ": " + m);
    }
    s.WriteFixedNumber3(size);
    return;
  }
  const bool flagsAsRead = version == FFlagsReadIn && f == FReadFlags;
  if (flagsAsRead && FFlagsBroken) {
    if (version == ive2_3)
      s.WriteFixedNumber(size);
    else
      s.WriteSyncSafeInteger(size);
    s.Write(FReadFlagBytes, 2);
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
    if (flagsAsRead) b1 = FReadFlagBytes[0], b2 = FReadFlagBytes[1];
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
    if (flagsAsRead) b1 = FReadFlagBytes[0], b2 = FReadFlagBytes[1];
    s.WriteByte(b1);
    s.WriteByte(b2);
    if (f.Contains(fhfContainsGroupInformation)) s.WriteByte(FGroupID);
    if (f.Contains(fhfIsEncrypted)) s.WriteByte(FEncryptionID);
    if (f.Contains(fhfDataLengthIndicator)) s.WriteSyncSafeInteger(FDataLengthIndicator);
  }
}

void TID3Frame::WriteToTag(TID3Version version) {
  // Compressed or encrypted bodies are kept as read; version 2.2 cannot say
  // what they are, so there they are left out rather than written as plain.
  if (version == ive2_2 && (FFlags.Contains(fhfIsCompressed) || FFlags.Contains(fhfIsEncrypted)))
    return;
  // A frame with no identifier in this version is left out: written with a
  // zero identifier it would end the tag for every reader.
  const std::size_t idLength = version == ive2_2 ? 3 : 4;
  const std::string id = FrameIDTextFor(version);
  if (id.size() != idLength) return;
  // Flags that ask for more than the body holds mean something only in the
  // version they were read in.
  if (FFlagsBroken && version != FFlagsReadIn) return;
  TID3Controller& c = *FController;
  if (version == ive2_4 && c.Header().Flags().Contains(hfUnsynchronisation))
    FFlags.Include(fhfUnsynchronisationApplied);
  const bool unsynchronised = version == ive2_4 && FFlags.Contains(fhfUnsynchronisationApplied);

  // A chosen write encoding asks for every frame to be written anew.
  const bool autoEncoding = c.WriteEncodingAs() == ifeAuto || c.WriteEncodingAs() == ifeDontCare;
  std::vector<std::uint8_t> kept;
  const bool unchanged = autoEncoding && unchangedBody(version, &kept);
  // A frame read from a tag of this version goes back even where the version
  // does not define it (TYER in 2.4, TSOP in 2.3): players write them so.
  if (!unchanged && !SupportsVersion(version)) return;
  if (unchanged) {
    Stream().Write(id.data(), static_cast<std::int64_t>(idLength));
    writeBody(version, kept);
    return;
  }

  const bool chosenUnicode = c.KeepUnicodeEncodings() && FEncoding != ienISO_8859_1;
  if (c.WriteEncodingAs() == ifeAuto && !chosenUnicode)
    SetEncoding(NeedsUnicode() ? ienUTF_16 : ienISO_8859_1);
  // Text that comes to nothing in the encoding written would be an empty frame.
  if (c.Options().Contains(coRemoveEmptyFrames) && IsEmpty()) return;
  TID3Stream& s = Stream();
  s.SetSourceEncoding(FEncoding);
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

  if (!unsynchronised) {
    writeHeaderRest(version, size);
    s.BeginWriteFrame(static_cast<std::int32_t>(size));
    WriteFrame();
    s.EndWriteFrame();
    return;
  }

  c.BeginUsingTempStream();
  TID3Stream& temp = c.TempStream();
  std::vector<std::uint8_t> body;
  try {
    temp.BeginWriteFrame(static_cast<std::int32_t>(size));
    WriteFrame();
    temp.EndWriteFrame();
    body.assign(temp.Memory(), temp.Memory() + size);
  } catch (...) {
    c.EndUsingTempStream();
    throw;
  }
  c.EndUsingTempStream();
  writeBody(version, body);
}

// Header rest and body bytes; in 2.4 an unsynchronised frame is encoded here,
// its size counting the stored bytes.
void TID3Frame::writeBody(TID3Version version, const std::vector<std::uint8_t>& body) {
  TID3Stream& s = Stream();
  const auto size = static_cast<std::uint32_t>(body.size());
  if (!(version == ive2_4 && FFlags.Contains(fhfUnsynchronisationApplied)) || FFlagsBroken) {
    writeHeaderRest(version, size);
    if (!body.empty()) s.Write(body.data(), static_cast<std::int64_t>(body.size()));
    return;
  }
  if (!FFlags.Contains(fhfIsCompressed)) FDataLengthIndicator = size;
  TMemoryStream plain;
  if (!body.empty()) plain.Write(body.data(), static_cast<std::int64_t>(body.size()));
  plain.SetPosition(0);
  TMemoryStream encoded;
  EncodeUnsynchronisation(plain, encoded, size);
  // A body may not end on FF either: readers reject it, and the next byte
  // would be the next frame's.
  if (encoded.Size() > 0 && encoded.Memory()[encoded.Size() - 1] == 0xFF) {
    const std::uint8_t zero = 0;
    encoded.SetPosition(encoded.Size());
    encoded.Write(&zero, 1);
  }
  writeHeaderRest(version, static_cast<std::uint32_t>(encoded.Size()));
  if (encoded.Size() > 0) s.Write(encoded.Memory(), encoded.Size());
}

}  // namespace varlo::tags
