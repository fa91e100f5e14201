// Frames about buying the copy: ownership (OWNE).
#pragma once

#include <string>

#include "date_time.h"
#include "frame.h"

namespace varlo::tags {

// Written only in tags of version ive2_3 or ive2_4, as SupportsVersion decides.
class TID3OwnershipFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcOwnership; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool SupportsVersion(TID3Version version) const override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::string& PricePayed() const { return FPricePayed; }
  void SetPricePayed(const std::string& value);
  const std::u16string& Seller() const { return FSeller; }
  void SetSeller(const std::u16string& value);
  TDateTime DateOfPurch() const { return FDateOfPurch; }
  void SetDateOfPurch(TDateTime value);

  // True only for fiOwnership, and only while the controller has no ownership frame yet.
  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3OwnershipFrame* Find(TID3Controller* controller);
  static TID3OwnershipFrame* FindOrCreate(TID3Controller* controller);

 private:
  // Always read and written as 8-bit text whatever the frame's encoding, so NeedsUnicode looks at
  // the seller alone.
  std::string FPricePayed;
  std::u16string FSeller;
  // 0 means no date has been set; GetIsEmpty relies on that value.
  TDateTime FDateOfPurch = 0;
};

}  // namespace varlo::tags
