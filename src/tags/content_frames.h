// Frames that carry a language with their text: comments and unsynchronised
// lyrics (language, description, text) and the terms of use.
#pragma once

#include <string>

#include "frame.h"

namespace varlo::tags {

// The language check of the frames that carry a language. Sets corrected when
// the field was changed.
bool CheckLanguageField(const TID3Frame& frame, std::string& language, TID3HandleError mode,
                        bool& corrected);

// Shared by fiComment and fiUnsyncedLyrics frames. The frame ID, not the class, tells them apart,
// which is why CanAddFrame, Find and FindOrCreate take a member.
class TID3ContentFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcContent; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError mode) override;
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::string& Language() const { return FLanguage; }
  void SetLanguage(const std::string& value);
  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& value);
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& value);

  // True for the comment and lyrics IDs, whatever the controller already holds.
  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3ContentFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3ContentFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 private:
  // Held as read or set until CheckFrame lower-cases a known code or replaces an unknown one with
  // "XXX", so an unchecked frame may hold any value.
  std::string FLanguage;
  std::u16string FText;
  // Written before the text and ended by a terminator; together with the language, it is what
  // IsDuplicateOf compares.
  std::u16string FDescription;
};

// A controller takes a single frame of this kind: CanAddFrame refuses a second one and
// IsDuplicateOf treats any two as duplicates. It carries a language and a text, with no
// description.
class TID3TermsOfUseFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcTermsOfUse; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool SupportsVersion(TID3Version version) const override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError mode) override;
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& value);
  const std::string& Language() const { return FLanguage; }
  void SetLanguage(const std::string& value);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  // No member is needed, since this class serves fiTermsOfUse alone.
  static TID3TermsOfUseFrame* Find(TID3Controller* controller);
  static TID3TermsOfUseFrame* FindOrCreate(TID3Controller* controller);

 private:
  std::u16string FText;
  // Goes through the same CheckLanguageField check as the content frame's language.
  std::string FLanguage;
};

}  // namespace varlo::tags
