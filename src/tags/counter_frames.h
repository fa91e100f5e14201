// Frames that count the listening: play counter (PCNT) and popularimeter (POPM);
// iTunes's podcast mark (PCST) has the play counter's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "date_time.h"
#include "frame.h"

namespace varlo::tags {

// One counter frame class serves both the PCNT and PCST IDs; the frame ID, not the class, tells
// which.
class TID3PlayCounterFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcPlayCounter; }

  void ReadFrame() override;
  void WriteFrame() override;
  // Never reports empty, even when the counter is 0 and no raw bytes are held.
  bool GetIsEmpty() const override { return false; }
  bool IsDuplicateOf(const TID3Frame* later) const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  std::uint32_t Counter() const { return FCounter; }
  void SetCounter(std::uint32_t value);
  // A counter not of 4 bytes, as read: it reads as 0 and is written back
  // unchanged until Counter is set.
  const std::vector<std::uint8_t>& CounterBytes() const { return FCounterBytes; }

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  // Looks only for the PCNT ID, so a podcast mark is not found here.
  static TID3PlayCounterFrame* Find(TID3Controller* controller);
  static TID3PlayCounterFrame* FindOrCreate(TID3Controller* controller);

 private:
  // The counter value; it is 0 whenever FCounterBytes is non-empty after a read.
  std::uint32_t FCounter = 0;
  // Empty unless the counter read was not 4 bytes long; SetCounter and Clear empty it.
  std::vector<std::uint8_t> FCounterBytes;
};

// A rating and counter per address; several may share a tag as long as their addresses differ.
class TID3PopularimeterFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcPopularimeter; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::string& EMailAddress() const { return FEMailAddress; }
  void SetEMailAddress(const std::string& value);
  std::uint8_t Rating() const { return FRating; }
  void SetRating(std::uint8_t value);
  std::uint32_t Counter() const { return FCounter; }
  void SetCounter(std::uint32_t value);
  // As for the play counter.
  const std::vector<std::uint8_t>& CounterBytes() const { return FCounterBytes; }

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3PopularimeterFrame* Find(TID3Controller* controller);
  static TID3PopularimeterFrame* Find(TID3Controller* controller, const std::string& eMail);
  static TID3PopularimeterFrame* FindOrCreate(TID3Controller* controller);
  // Returns the frame with this address, adding one with the address set when none matches.
  static TID3PopularimeterFrame* FindOrCreate(TID3Controller* controller, const std::string& eMail);

 private:
  // Rating byte, 0 to 255, written right after the address terminator.
  std::uint8_t FRating = 0;
  std::uint32_t FCounter = 0;
  // Stored without its terminator, which is added on write and counted in GetFrameSize.
  std::string FEMailAddress;
  std::vector<std::uint8_t> FCounterBytes;
};

}  // namespace varlo::tags
