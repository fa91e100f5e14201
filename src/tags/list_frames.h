// Frames that hold a list: text frames whose text is a list of items (artists,
// genres, languages) and the name/value lists of involved people.
#pragma once

#include <cstdint>
#include <string>

#include "string_list.h"
#include "text_frames.h"

namespace varlo::tags {

class TID3StringList : public TStringList {
 public:
  // The items joined with the separator between each two.
  std::u16string GetSeparatedText(const std::u16string& separator) const;
};

class TID3SimpleListFrame : public TID3CustomTextFrame {
 public:
  explicit TID3SimpleListFrame(TID3Controller* owner);

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcSimpleList; }

  void ReadFrame() override;
  void WriteFrame() override;
  void ChangeToVersion(TID3Version version) override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError mode) override;
  void Assign(const TID3Frame* source) override;
  std::u16string GetText() const override;
  void SetText(const std::u16string& text) override;

  TID3StringList& List() { return FList; }
  const TID3StringList& List() const { return FList; }
  void SetList(const TStringList& list) { FList.Assign(list); }

  // 3 for TLAN, whose items are codes written one after the other; -1 otherwise.
  int FixedStringLength() const { return FFrameID == fiLanguage ? 3 : -1; }
  char16_t Separator() const;
  // TCON only: each item is written with its own terminator.
  bool IsNullSeparator() const { return FixedStringLength() < 0 && Separator() == 0; }
  // The items are written as separate values, a null between each two, as
  // they were read: version 2.4 does so, and taggers do in older tags too.
  bool SeparateValues() const { return FSeparateValues && !IsNullSeparator(); }

  static TID3SimpleListFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3SimpleListFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  TID3StringList FList;
  bool FSeparateValues = false;
};

class TID3DoubleListFrame : public TID3Frame {
 public:
  explicit TID3DoubleListFrame(TID3Controller* owner);

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcDoubleList; }

  void ReadFrame() override;
  void WriteFrame() override;
  void ChangeToVersion(TID3Version version) override;
  bool SupportsVersion(TID3Version version) const override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  // Entries are "name=value".
  TStringList& List() { return FList; }
  const TStringList& List() const { return FList; }
  void SetList(const TStringList& list);
  // Empty for an index outside the list.
  std::u16string Names(int i) const;
  std::u16string Values(int i) const;

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3DoubleListFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3DoubleListFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  TStringList FList;
};

}  // namespace varlo::tags
