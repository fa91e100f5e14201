// Frames whose value is text or is told as text: plain text, numbers and the
// version 2.4 timestamps, on a common base that also serves the list frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "date_time.h"
#include "frame.h"

namespace varlo::tags {

// Decimal with an optional sign, the whole text, within 32 bits.
bool TryTextToInt(const std::u16string& text, int& out);

// The calendar date for years 1..9999 (false on a bad month or day); for any
// other year an approximate day count that never fails.
bool EncodeCalendarDate(std::int64_t year, int month, int day, TDateTime& out);
// Year to second of a value; years past 9999 are decoded too.
void DecodeTimestamp(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                     int& second);

class TID3CustomTextFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  // No class enumeration value stands for this base, so it is asked for by type.
  static bool IsCustomText(const TID3Frame* frame) {
    return dynamic_cast<const TID3CustomTextFrame*>(frame) != nullptr;
  }

  void ReadFrame() override;
  void WriteFrame() override;
  bool SupportsVersion(TID3Version version) const override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  virtual std::u16string GetText() const = 0;
  virtual void SetText(const std::u16string& text) = 0;
  std::u16string Text() const { return GetText(); }
  // Every value of the frame: the text, then those a text frame holds after
  // it, each after a null.
  std::vector<std::u16string> Values() const;
  void SetValues(const std::vector<std::u16string>& values);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);

 protected:
  std::vector<std::u16string> FMoreValues;
};

class TID3TextFrame : public TID3CustomTextFrame {
 public:
  using TID3CustomTextFrame::TID3CustomTextFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcText; }

  void ChangeToVersion(TID3Version version) override;
  bool CheckFrame(TID3HandleError mode) override;
  std::u16string GetText() const override { return FText; }
  void SetText(const std::u16string& text) override;

  static TID3TextFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3TextFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  std::u16string FText;
};

class TID3NumberFrame : public TID3CustomTextFrame {
 public:
  using TID3CustomTextFrame::TID3CustomTextFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcNumber; }

  void ChangeToVersion(TID3Version version) override;
  bool GetIsEmpty() const override;
  bool CheckFrame(TID3HandleError mode) override;
  std::u16string GetText() const override;
  void SetText(const std::u16string& text) override;

  std::uint32_t Value() const { return FValue; }
  void SetValue(std::uint32_t value);

  static TID3NumberFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3NumberFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  std::uint32_t FValue = 0;
  // The text as stored where it is not the number written plainly ("c2001",
  // "128.00"): it is shown and written as it is.
  std::u16string FStoredText;
};

class TID3TimestampFrame : public TID3CustomTextFrame {
 public:
  using TID3CustomTextFrame::TID3CustomTextFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcTimestamp; }

  void ChangeToVersion(TID3Version version) override;
  bool CheckFrame(TID3HandleError) override { return true; }
  std::u16string GetText() const override;
  void SetText(const std::u16string& text) override;

  TDateTime Value() const { return FValue; }
  void SetValue(TDateTime value);

  static TID3TimestampFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3TimestampFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  TDateTime FValue = 0;
  std::u16string FReadText;
};

}  // namespace varlo::tags
