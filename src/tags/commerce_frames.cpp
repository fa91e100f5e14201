/*
 * Implements the ownership frame: the price paid as 8-bit text, the date of purchase, and the
 * seller in the frame's text encoding. ReadFrame and WriteFrame walk the same field order through
 * the frame's stream, and GetFrameSize predicts the written size from that layout. Each setter
 * returns early on an unchanged value and otherwise calls UpdateFrameSize. Find and FindOrCreate
 * go through the shared lookup helpers under fiOwnership. CanAddFrame allows a single ownership
 * frame per controller.
 */
#include "commerce_frames.h"

#include "frame_lookup.h"
#include "text_codec.h"

namespace varlo::tags {

void TID3OwnershipFrame::ReadFrame() {
  TID3Stream& s = Stream();
  // An empty body holds not even the encoding byte, so every field keeps its current value.
  if (!s.CanRead(1)) return;
  ReadEncoding();
  s.ReadAnsiString(FPricePayed);
  s.ReadDate(FDateOfPurch);
  s.ReadStringEnc(FSeller);
}

void TID3OwnershipFrame::WriteFrame() {
  TID3Stream& s = Stream();
  WriteEncoding();
  s.WriteAnsiString(FPricePayed);
  // The price needs a terminator because the date follows it; the seller ends the body and is
  // written without one.
  s.WriteAnsiTerminator();
  s.WriteDate(FDateOfPurch);
  s.WriteStringEnc(FSeller);
}

bool TID3OwnershipFrame::SupportsVersion(TID3Version version) const {
  return version == ive2_3 || version == ive2_4;
}

std::uint32_t TID3OwnershipFrame::GetFrameSize(TID3Encoding encoding) const {
  // The constant 10 covers what WriteFrame writes besides the price and seller text: the encoding
  // byte, the price's terminator and the date.
  return static_cast<std::uint32_t>(EncodedTextLength(FSeller, encoding) + FPricePayed.size() + 10);
}

bool TID3OwnershipFrame::GetIsEmpty() const {
  // A date of 0 stands for no date, so a frame with no price, no seller and date 0 is empty.
  return FPricePayed.empty() && FSeller.empty() && FDateOfPurch == 0;
}

bool TID3OwnershipFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Any two ownership frames are duplicates whatever they hold, which matches the single frame
  // CanAddFrame permits.
  return later && later->FrameID() == fiOwnership && FFrameID == fiOwnership;
}

bool TID3OwnershipFrame::NeedsUnicode() const { return TextNeedsUnicode(FSeller); }

void TID3OwnershipFrame::Clear() {
  FPricePayed.clear();
  FSeller.clear();
  FDateOfPurch = 0;
  TID3Frame::Clear();
}

void TID3OwnershipFrame::Assign(const TID3Frame* source) {
  // The fields are copied only from an ownership frame; the base Assign runs for any source, null
  // included.
  if (source && source->InheritsFrom(TID3FrameClass::fcOwnership)) {
    const auto* f = static_cast<const TID3OwnershipFrame*>(source);
    FPricePayed = f->FPricePayed;
    FSeller = f->FSeller;
    FDateOfPurch = f->FDateOfPurch;
  }
  TID3Frame::Assign(source);
}

void TID3OwnershipFrame::SetPricePayed(const std::string& value) {
  if (value == FPricePayed) return;
  FPricePayed = value;
  UpdateFrameSize();
}

void TID3OwnershipFrame::SetSeller(const std::u16string& value) {
  if (value == FSeller) return;
  FSeller = value;
  UpdateFrameSize();
}

void TID3OwnershipFrame::SetDateOfPurch(TDateTime value) {
  if (value == FDateOfPurch) return;
  FDateOfPurch = value;
  UpdateFrameSize();
}

bool TID3OwnershipFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  return member == fiOwnership && !controller.HasFrame(fiOwnership);
}

TID3OwnershipFrame* TID3OwnershipFrame::Find(TID3Controller* controller) {
  return FindFrameOf<TID3OwnershipFrame>(controller, fiOwnership, TID3FrameClass::fcOwnership);
}

TID3OwnershipFrame* TID3OwnershipFrame::FindOrCreate(TID3Controller* controller) {
  RequireController(controller);
  if (TID3OwnershipFrame* f = Find(controller)) return f;
  return AddFrameOf<TID3OwnershipFrame>(controller, fiOwnership, TID3FrameClass::fcOwnership);
}

}  // namespace varlo::tags
