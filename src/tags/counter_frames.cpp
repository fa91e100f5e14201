/*
 * Reads, writes and edits the play counter, podcast mark and popularimeter frames. Both frame
 * classes share the file-local counter helpers. Reading keeps any counter that is not exactly 4
 * bytes as raw bytes, writing emits those raw bytes instead of the number while they are held, and
 * the frame size counts whichever form will be written. Setters change a field only when the value
 * differs, then call UpdateFrameSize so the stored size follows the new content. The static Find,
 * FindOrCreate and CanAddFrame helpers look up or add frames through a controller, and
 * FindOrCreate requires a controller before searching.
 */
#include "counter_frames.h"

#include <algorithm>

#include "frame_lookup.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// The counter at the end of the frame: exactly 4 bytes are the number; any
// other length reads as 0, and its bytes are kept so a commit does not lose a
// counter longer than 32 bits.
void readCounter(TID3Stream& s, std::uint32_t& counter, std::vector<std::uint8_t>& bytes) {
  // Reset first, so a frame with no bytes left reads as counter 0 with no raw bytes.
  counter = 0;
  bytes.clear();
  // The bytes available are the smaller of what the frame has left and what the stream has left,
  // each clamped at 0. For example, a 6-byte counter gives left 6, so its bytes go to bytes and
  // counter stays 0.
  const std::int64_t left =
      std::min<std::int64_t>(std::max<std::int32_t>(s.BytesTillEndOfFrame(), 0),
                             std::max<std::int64_t>(s.Size() - s.Position(), 0));
  if (left == 4) {
    s.ReadNumber(counter);
  } else if (left > 0) {
    bytes.resize(static_cast<std::size_t>(left));
    s.Read(bytes.data(), left);
  }
}

// Raw bytes, when held, are written in place of the number, so a counter read as 6 bytes is
// written back as the same 6 bytes.
void writeCounter(TID3Stream& s, std::uint32_t counter, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty())
    s.WriteNumber(counter);
  else
    s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Matches writeCounter: 4 bytes for the number, otherwise the raw length.
std::uint32_t counterSize(const std::vector<std::uint8_t>& bytes) {
  return bytes.empty() ? 4 : static_cast<std::uint32_t>(bytes.size());
}

}  // namespace

// ---- TID3PlayCounterFrame ---------------------------------------------------

void TID3PlayCounterFrame::ReadFrame() { readCounter(Stream(), FCounter, FCounterBytes); }

void TID3PlayCounterFrame::WriteFrame() { writeCounter(Stream(), FCounter, FCounterBytes); }

std::uint32_t TID3PlayCounterFrame::GetFrameSize(TID3Encoding) const {
  return counterSize(FCounterBytes);
}

// One play counter and one podcast mark (PCST, laid out as a counter) per tag.
bool TID3PlayCounterFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Only PCNT and PCST frames collide, and only with a later frame of the same ID; any other ID is
  // never a duplicate here.
  return later && later->FrameID() == FFrameID &&
         (FFrameID == fiPlayCounter || FFrameID == fiPodcast);
}

void TID3PlayCounterFrame::Clear() {
  FCounter = 0;
  FCounterBytes.clear();
  TID3Frame::Clear();
}

void TID3PlayCounterFrame::Assign(const TID3Frame* source) {
  // Counter fields are copied only from a play-counter-class source, while the base Assign runs in
  // every case.
  if (source && source->InheritsFrom(TID3FrameClass::fcPlayCounter)) {
    const auto* f = static_cast<const TID3PlayCounterFrame*>(source);
    FCounter = f->FCounter;
    FCounterBytes = f->FCounterBytes;
  }
  TID3Frame::Assign(source);
}

void TID3PlayCounterFrame::SetCounter(std::uint32_t value) {
  // Setting the same value still goes through when raw bytes are held, so they are dropped and the
  // plain 4-byte number is written from then on.
  if (value == FCounter && FCounterBytes.empty()) return;
  FCounter = value;
  FCounterBytes.clear();
  UpdateFrameSize();
}

bool TID3PlayCounterFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  // At most one frame of each of the two IDs: adding is refused once the controller already has
  // one.
  return (member == fiPlayCounter || member == fiPodcast) && !controller.HasFrame(member);
}

TID3PlayCounterFrame* TID3PlayCounterFrame::Find(TID3Controller* controller) {
  return FindFrameOf<TID3PlayCounterFrame>(controller, fiPlayCounter,
                                           TID3FrameClass::fcPlayCounter);
}

TID3PlayCounterFrame* TID3PlayCounterFrame::FindOrCreate(TID3Controller* controller) {
  RequireController(controller);
  // An existing play counter is returned; only when none is found is a new PCNT frame added.
  if (TID3PlayCounterFrame* f = Find(controller)) return f;
  return AddFrameOf<TID3PlayCounterFrame>(controller, fiPlayCounter, TID3FrameClass::fcPlayCounter);
}

// ---- TID3PopularimeterFrame -------------------------------------------------

void TID3PopularimeterFrame::ReadFrame() {
  TID3Stream& s = Stream();
  s.ReadAnsiString(FEMailAddress);
  // With no byte left for the rating, rating and counter stay as they were.
  if (!s.CanRead(1)) return;
  s.ReadByte(FRating);
  readCounter(s, FCounter, FCounterBytes);
}

void TID3PopularimeterFrame::WriteFrame() {
  TID3Stream& s = Stream();
  s.WriteAnsiString(FEMailAddress);
  // The terminator makes the address take its length plus one byte on disk.
  s.WriteAnsiTerminator();
  s.WriteByte(FRating);
  writeCounter(s, FCounter, FCounterBytes);
}

std::uint32_t TID3PopularimeterFrame::GetFrameSize(TID3Encoding) const {
  // Address, terminator, rating byte and counter: e.g. "a@b" with a 4-byte counter gives 3 + 2 + 4
  // = 9.
  return static_cast<std::uint32_t>(FEMailAddress.size() + 2 + counterSize(FCounterBytes));
}

bool TID3PopularimeterFrame::GetIsEmpty() const {
  // Held raw counter bytes make the frame non-empty even though Counter reads 0.
  return FRating == 0 && FCounter == 0 && FEMailAddress.empty() && FCounterBytes.empty();
}

bool TID3PopularimeterFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Two popularimeters duplicate each other only when both carry the POPM ID and the same address,
  // compared byte for byte.
  if (!later || !later->InheritsFrom(TID3FrameClass::fcPopularimeter)) return false;
  if (later->FrameID() != fiPopularimeter || FFrameID != fiPopularimeter) return false;
  return static_cast<const TID3PopularimeterFrame*>(later)->FEMailAddress == FEMailAddress;
}

void TID3PopularimeterFrame::Clear() {
  FRating = 0;
  FCounter = 0;
  FCounterBytes.clear();
  FEMailAddress.clear();
  TID3Frame::Clear();
}

void TID3PopularimeterFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcPopularimeter)) {
    const auto* f = static_cast<const TID3PopularimeterFrame*>(source);
    FRating = f->FRating;
    FCounter = f->FCounter;
    FCounterBytes = f->FCounterBytes;
    FEMailAddress = f->FEMailAddress;
  }
  TID3Frame::Assign(source);
}

void TID3PopularimeterFrame::SetEMailAddress(const std::string& value) {
  if (value == FEMailAddress) return;
  FEMailAddress = value;
  UpdateFrameSize();
}

void TID3PopularimeterFrame::SetRating(std::uint8_t value) {
  if (value == FRating) return;
  FRating = value;
  UpdateFrameSize();
}

void TID3PopularimeterFrame::SetCounter(std::uint32_t value) {
  // As for the play counter, the same value still clears held raw bytes.
  if (value == FCounter && FCounterBytes.empty()) return;
  FCounter = value;
  FCounterBytes.clear();
  UpdateFrameSize();
}

bool TID3PopularimeterFrame::CanAddFrame(TID3Controller&, TID3FrameID member) {
  // Several POPM frames may sit in one tag, so only the ID is checked, not the controller's
  // contents.
  return member == fiPopularimeter;
}

TID3PopularimeterFrame* TID3PopularimeterFrame::Find(TID3Controller* controller) {
  return FindFrameOf<TID3PopularimeterFrame>(controller, fiPopularimeter,
                                             TID3FrameClass::fcPopularimeter);
}

TID3PopularimeterFrame* TID3PopularimeterFrame::Find(TID3Controller* controller,
                                                     const std::string& eMail) {
  // Matches a POPM frame whose address equals eMail exactly.
  return FindFrameOf<TID3PopularimeterFrame>(
      controller, fiPopularimeter, TID3FrameClass::fcPopularimeter,
      [&](const TID3PopularimeterFrame& f) { return f.FEMailAddress == eMail; });
}

TID3PopularimeterFrame* TID3PopularimeterFrame::FindOrCreate(TID3Controller* controller) {
  RequireController(controller);
  // Returns an existing popularimeter whatever its address.
  if (TID3PopularimeterFrame* f = Find(controller)) return f;
  return AddFrameOf<TID3PopularimeterFrame>(controller, fiPopularimeter,
                                            TID3FrameClass::fcPopularimeter);
}

TID3PopularimeterFrame* TID3PopularimeterFrame::FindOrCreate(TID3Controller* controller,
                                                             const std::string& eMail) {
  RequireController(controller);
  if (TID3PopularimeterFrame* f = Find(controller, eMail)) return f;
  TID3PopularimeterFrame* f = AddFrameOf<TID3PopularimeterFrame>(controller, fiPopularimeter,
                                                                 TID3FrameClass::fcPopularimeter);
  // The address is set on the new frame after adding, and a null result from AddFrameOf is passed
  // straight back.
  if (f) f->SetEMailAddress(eMail);
  return f;
}

}  // namespace varlo::tags
