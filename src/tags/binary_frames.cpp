/*
 * Implements the binary frame kind, whose body is held as one TByteBlock in FData, and the
 * identifier conversion of TID3SkipFrame. The body comes either from the frame's region of the
 * stream or from a buffer that is already decoded. FReadData keeps the block as it was read, so
 * unchangedBody can detect an untouched body by comparing its pointer and size. The base class's
 * read bookkeeping and its comparison run with FData moved aside, and the data is put back
 * afterwards. CanAddFrame refuses a second fiCDID frame.
 */
#include "binary_frames.h"

#include <algorithm>
#include <cstring>

#include "controller.h"
#include "id3_error.h"

namespace varlo::tags {

void TID3BinaryFrame::ReadFrame() {
  // The region, not the header's size: an unsynchronised body is shorter
  // once decoded.
  ReadData(static_cast<std::uint32_t>(std::max<std::int32_t>(Stream().BytesTillEndOfFrame(), 0)));
}

void TID3BinaryFrame::WriteFrame() { WriteData(); }

void TID3BinaryFrame::ReadData(std::uint32_t count) {
  TID3Stream& s = Stream();
  // Never more than the stream holds, whatever the header claimed.
  const std::int64_t available = std::max<std::int64_t>(s.Size() - s.Position(), 0);
  // A count of 1000 with 600 bytes left after Position reads 600.
  const std::int64_t n = std::min<std::int64_t>(count, available);
  // A large body (a picture) shares the tag's bytes rather than copying them.
  FData = s.ReadBlock(n);
}

void TID3BinaryFrame::TakeReadBody(std::vector<std::uint8_t>& body, TID3Version version) {
  FData = TByteBlock(std::move(body));
  // Cleared so that the caller's vector is empty whatever the move left in it.
  body.clear();
  FFrameSize = static_cast<std::uint32_t>(FData.size());
  rememberRead(version, FData.data(), FData.size());
}

void TID3BinaryFrame::rememberRead(TID3Version version, const std::uint8_t* body,
                                   std::size_t size) {
  // Kept so that unchangedBody can compare pointer and size against the current FData.
  FReadData = FData;
  // The rest of the body is noted as any frame's, with the data set aside
  // (no notification: nothing changes).
  TByteBlock data = std::move(FData);
  FData = TByteBlock();
  // The base sees only the bytes before the data. A 20-byte body with 16 data bytes gives 4; a
  // size smaller than the data is passed whole.
  TID3Frame::rememberRead(version, body, size >= data.size() ? size - data.size() : size);
  FData = std::move(data);
}

bool TID3BinaryFrame::unchangedBody(TID3Version version, std::vector<std::uint8_t>* body) const {
  // Any SetData, Clear or load replaces FData, so a different pointer or size counts as changed.
  if (FData.data() != FReadData.data() || FData.size() != FReadData.size()) return false;
  auto* self = const_cast<TID3BinaryFrame*>(this);
  TByteBlock data = std::move(self->FData);
  self->FData = TByteBlock();
  bool same = false;
  try {
    // The base compares the rest with FData empty; if it throws, the data is restored before the
    // exception goes on.
    same = TID3Frame::unchangedBody(version, body);
  } catch (...) {
    self->FData = std::move(data);
    throw;
  }
  self->FData = std::move(data);
  // When the rest matches and a body is wanted, the data is appended after the base's bytes.
  if (same && body) body->insert(body->end(), FData.begin(), FData.end());
  return same;
}

void TID3BinaryFrame::WriteData() {
  if (!FData.empty()) Stream().Write(FData.data(), static_cast<std::int64_t>(FData.size()));
}

bool TID3BinaryFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Only fiCDID frames count as duplicates, and only of a later frame with the same identifier.
  return later && later->FrameID() == FFrameID && FFrameID == fiCDID;
}

void TID3BinaryFrame::Clear() {
  SetData(nullptr, 0);
  TID3Frame::Clear();
}

void TID3BinaryFrame::Assign(const TID3Frame* source) {
  // A source of another class leaves this frame's data as it is; the base part is assigned in
  // either case.
  if (source && source->InheritsFrom(TID3FrameClass::fcBinary)) {
    const auto* b = static_cast<const TID3BinaryFrame*>(source);
    FData = b->FData;
  }
  TID3Frame::Assign(source);
}

bool TID3BinaryFrame::SetData(const void* data, std::uint32_t size) {
  // Null data with a nonzero size is refused and leaves FData unchanged; null data with size 0
  // empties it.
  if (!data && size > 0) return false;
  FData = TByteBlock(static_cast<const std::uint8_t*>(data), data ? size : 0);
  UpdateFrameSize();
  return true;
}

void TID3BinaryFrame::SetData(TByteBlock data) {
  FData = std::move(data);
  UpdateFrameSize();
}

bool TID3BinaryFrame::GetData(void* data, std::uint32_t size) const {
  if (!data) return false;
  // Copies at most size bytes. A 10-byte buffer given a 4-byte body gets 4 bytes, and the rest of
  // the buffer keeps what it had.
  std::memcpy(data, FData.data(), std::min<std::size_t>(size, FData.size()));
  return true;
}

void TID3BinaryFrame::LoadFromStream(TStream& stream) {
  // The whole stream is read from its start, whatever its position was.
  stream.SetPosition(0);
  const std::int64_t size = stream.Size();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  stream.ReadBuffer(data.data(), size);
  FData = TByteBlock(std::move(data));
  UpdateFrameSize();
}

void TID3BinaryFrame::SaveToStream(TStream& stream) const {
  if (!FData.empty()) stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TID3BinaryFrame::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  LoadFromStream(f);
}

void TID3BinaryFrame::SaveToFile(const std::string& fileName) const {
  TFileStream f(fileName, TFileStream::fmCreate);
  SaveToStream(f);
}

bool TID3BinaryFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  // A second fiCDID frame is refused; any other member may be added again.
  return member != fiCDID || !controller.HasFrame(fiCDID);
}

TID3BinaryFrame* TID3BinaryFrame::Find(TID3Controller* controller, TID3FrameID member) {
  // A null or inactive controller gives nullptr.
  if (!controller || !controller->Active()) return nullptr;
  TID3Frame* f = controller->Frames().FindFrame(member);
  // A frame of this member that is not binary also gives nullptr.
  return f && f->InheritsFrom(TID3FrameClass::fcBinary) ? static_cast<TID3BinaryFrame*>(f)
                                                        : nullptr;
}

TID3BinaryFrame* TID3BinaryFrame::FindOrCreate(TID3Controller* controller, TID3FrameID member) {
  RequireController(controller);
  if (TID3BinaryFrame* f = Find(controller, member)) return f;
  controller->CheckFrameClass(TID3FrameClass::fcBinary, member);
  return static_cast<TID3BinaryFrame*>(controller->AddFrame(member));
}

void TID3SkipFrame::ChangeToVersion(TID3Version version) {
  std::size_t from, to;
  // For 2.2, only 4-letter identifiers are converted, to 3 letters. For 2.3 or 2.4, only 3-letter
  // identifiers are converted, to 4 letters. Any other version changes nothing.
  if (version == ive2_2) {
    from = 4;
    to = 3;
  } else if (version == ive2_3 || version == ive2_4) {
    from = 3;
    to = 4;
  } else {
    return;
  }
  // An identifier that already has the target length is left alone.
  if (FFrameIDStr.size() != from) return;
  const TID3FrameID member = FrameIDFromText(FFrameIDStr);
  // Error and padding frames lose their identifier instead of being converted.
  if (member == fiErrorFrame || member == fiPaddingFrame) {
    FFrameIDStr.clear();
    return;
  }
  // An identifier with no counterpart stays as it is: the frame is left out
  // of a tag of this version and comes back in one that can hold it.
  const std::string converted = FrameIDToText(member, static_cast<int>(to));
  if (!converted.empty()) FFrameIDStr = converted;
}

}  // namespace varlo::tags
