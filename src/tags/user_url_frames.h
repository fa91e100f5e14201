// The user-defined text frame (TXXX) and the URL link frames: the fixed links
// (WCOM, WOAR ...) and the user-defined link (WXXX).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace varlo::tags {

class TID3UserFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcUser; }

  void ReadFrame() override;
  void WriteFrame() override;
  void ChangeToVersion(TID3Version version) override;
  bool GetIsEmpty() const override { return FDescription.empty() && FValue.empty(); }
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& value);
  const std::u16string& Value() const { return FValue; }
  // Sets the one value: any further value goes.
  void SetValue(const std::u16string& value);
  // Every value: the first, then those the frame holds after it, each after a null.
  std::vector<std::u16string> Values() const;
  void SetValues(const std::vector<std::u16string>& values);

  // Any number of TXXX frames may exist, even with equal descriptions.
  static bool CanAddFrame(TID3Controller&, TID3FrameID) { return true; }
  // The TXXX frame at the index (0-based, in tag order).
  static TID3UserFrame* Find(TID3Controller* controller, int index);
  // Appends a new TXXX frame when there is none at the index.
  static TID3UserFrame* FindOrCreate(TID3Controller* controller, int index);

 private:
  std::u16string FValue;
  std::vector<std::u16string> FMoreValues;
  std::u16string FDescription;
};

class TID3URLFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcURL; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override { return FURL.empty(); }
  bool IsDuplicateOf(const TID3Frame* later) const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  // Single-byte text in the library's code page.
  const std::string& URL() const { return FURL; }
  void SetURL(const std::string& value);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3URLFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3URLFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  bool hasEncodingByte() const;

  std::string FURL;
  // A podcast feed read without the encoding byte iTunes writes.
  bool FPlainLink = false;
};

class TID3URLUserFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcURLUser; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override { return FDescription.empty() && FURL.empty(); }
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& value);
  const std::string& URL() const { return FURL; }
  void SetURL(const std::string& value);

  static bool CanAddFrame(TID3Controller&, TID3FrameID) { return true; }
  static TID3URLUserFrame* Find(TID3Controller* controller, int index);
  static TID3URLUserFrame* FindOrCreate(TID3Controller* controller, int index);

 private:
  std::u16string FDescription;
  std::string FURL;
};

}  // namespace varlo::tags
