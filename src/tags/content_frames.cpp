/*
 * Implements the frames that carry a language beside their text: comments and unsynchronised
 * lyrics in TID3ContentFrame, and the terms of use. Each reads and writes the encoding byte, then
 * the language, then its text through the frame's stream. CheckFrame sends the language through
 * CheckLanguageField and refreshes the frame size when that check rewrote it. Content frames may
 * repeat and count as duplicates only with the same ID, language and description, while a
 * controller takes a single terms-of-use frame. Setters skip unchanged values and otherwise call
 * UpdateFrameSize.
 */
#include "content_frames.h"

#include "frame_lookup.h"
#include "term_finder.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// Lowers only A to Z and keeps every other byte.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// Accepts "XXX" or any code IsKnownLanguageCode knows. In heAutoCorrect a known code is
// lower-cased, and corrected is set only when that changed a letter, while an unknown code becomes
// "XXX". heRaise reports through FrameError, and heBoolean just returns false.
bool CheckLanguageField(const TID3Frame& frame, std::string& language, TID3HandleError mode,
                        bool& corrected) {
  corrected = false;
  if (language == "XXX" || IsKnownLanguageCode(language)) {
    // "XXX" is left alone: lower-cased it would be invalid, and every commit
    // would flip it between "xxx" and "XXX".
    if (mode == heAutoCorrect && language != "XXX") {
      std::string lower = lowerAscii(language);
      corrected = lower != language;
      language.swap(lower);
    }
    return true;
  }
  switch (mode) {
    case heAutoCorrect:
      language = "XXX";
      corrected = true;
      return true;
    case heRaise:
      frame.FrameError("'" + language + "' is an invalid language value");
    // Should FrameError return, the raise case falls through to returning false.
    case heBoolean:
      break;
  }
  return false;
}

// ---- TID3ContentFrame -------------------------------------------------------

void TID3ContentFrame::ReadFrame() {
  TID3Stream& s = Stream();
  // An empty body has no encoding byte; the next byte belongs to another frame.
  if (!s.CanRead(1)) return;
  ReadEncoding();
  s.ReadLanguage(FLanguage);
  s.ReadStringEnc(FDescription);
  s.ReadStringEnc(FText);
}

void TID3ContentFrame::WriteFrame() {
  TID3Stream& s = Stream();
  WriteEncoding();
  s.WriteLanguage(FLanguage);
  s.WriteStringEnc(FDescription);
  // The description needs a terminator to part it from the text; the text ends the body and gets
  // none.
  s.WriteTerminatorEnc();
  s.WriteStringEnc(FText);
}

std::uint32_t TID3ContentFrame::GetFrameSize(TID3Encoding encoding) const {
  // The constant 4 covers the encoding byte and the language field, which both come before the two
  // strings.
  return static_cast<std::uint32_t>(EncodedTextLength(FDescription, encoding) +
                                    TerminatorLength(encoding) +
                                    EncodedTextLength(FText, encoding) + 4);
}

bool TID3ContentFrame::GetIsEmpty() const {
  // A frame whose only content is no language or "XXX" counts as empty, so a placeholder language
  // alone does not keep it.
  return !((!FLanguage.empty() && FLanguage != "XXX") || !FText.empty() || !FDescription.empty());
}

bool TID3ContentFrame::NeedsUnicode() const {
  return TextNeedsUnicode(FDescription) || TextNeedsUnicode(FText);
}

// Only comments and unsynchronised lyrics are compared. The text is ignored, so two comments with
// equal language and description are duplicates even when their texts differ.
bool TID3ContentFrame::IsDuplicateOf(const TID3Frame* later) const {
  if (!later || !later->InheritsFrom(TID3FrameClass::fcContent)) return false;
  if (later->FrameID() != FFrameID || (FFrameID != fiComment && FFrameID != fiUnsyncedLyrics))
    return false;
  const auto* f = static_cast<const TID3ContentFrame*>(later);
  return f->FLanguage == FLanguage && f->FDescription == FDescription;
}

bool TID3ContentFrame::CheckFrame(TID3HandleError mode) {
  bool corrected = false;
  const bool ok = CheckLanguageField(*this, FLanguage, mode, corrected);
  // The size is recomputed only when the check actually rewrote the language.
  if (corrected) RefreshFrameSize();
  return ok;
}

void TID3ContentFrame::Clear() {
  FLanguage.clear();
  FText.clear();
  FDescription.clear();
  TID3Frame::Clear();
}

void TID3ContentFrame::Assign(const TID3Frame* source) {
  // The fields are copied only from a content frame; the base Assign runs for any source.
  if (source && source->InheritsFrom(TID3FrameClass::fcContent)) {
    const auto* f = static_cast<const TID3ContentFrame*>(source);
    FLanguage = f->FLanguage;
    FText = f->FText;
    FDescription = f->FDescription;
  }
  TID3Frame::Assign(source);
}

void TID3ContentFrame::SetLanguage(const std::string& value) {
  if (value == FLanguage) return;
  FLanguage = value;
  UpdateFrameSize();
}

void TID3ContentFrame::SetText(const std::u16string& value) {
  if (value == FText) return;
  FText = value;
  UpdateFrameSize();
}

void TID3ContentFrame::SetDescription(const std::u16string& value) {
  if (value == FDescription) return;
  FDescription = value;
  UpdateFrameSize();
}

// No count check, unlike the terms of use: a controller may take any number of comment and lyrics
// frames.
bool TID3ContentFrame::CanAddFrame(TID3Controller&, TID3FrameID member) {
  return member == fiComment || member == fiUnsyncedLyrics;
}

// Looks up by member as well as by class, so comments and lyrics are found apart even though they
// share this class.
TID3ContentFrame* TID3ContentFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3ContentFrame>(controller, member, TID3FrameClass::fcContent);
}

TID3ContentFrame* TID3ContentFrame::FindOrCreate(TID3Controller* controller, TID3FrameID member) {
  RequireController(controller);
  if (TID3ContentFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3ContentFrame>(controller, member, TID3FrameClass::fcContent);
}

// ---- TID3TermsOfUseFrame ----------------------------------------------------

void TID3TermsOfUseFrame::ReadFrame() {
  TID3Stream& s = Stream();
  if (!s.CanRead(1)) return;
  ReadEncoding();
  s.ReadLanguage(FLanguage);
  s.ReadStringEnc(FText);
}

void TID3TermsOfUseFrame::WriteFrame() {
  TID3Stream& s = Stream();
  WriteEncoding();
  s.WriteLanguage(FLanguage);
  s.WriteStringEnc(FText);
}

// Only tags of version ive2_3 or ive2_4 take this frame.
bool TID3TermsOfUseFrame::SupportsVersion(TID3Version version) const {
  return version == ive2_3 || version == ive2_4;
}

std::uint32_t TID3TermsOfUseFrame::GetFrameSize(TID3Encoding encoding) const {
  // The text ends the body, so only it and 4 bytes for the encoding byte and language are counted,
  // with no terminator.
  return static_cast<std::uint32_t>(EncodedTextLength(FText, encoding) + 4);
}

// Unlike a content frame, a language of "XXX" on its own keeps this frame from being empty.
bool TID3TermsOfUseFrame::GetIsEmpty() const { return FText.empty() && FLanguage.empty(); }

bool TID3TermsOfUseFrame::NeedsUnicode() const { return TextNeedsUnicode(FText); }

bool TID3TermsOfUseFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Any two terms-of-use frames are duplicates, which matches the single frame CanAddFrame
  // permits.
  return later && later->FrameID() == fiTermsOfUse && FFrameID == fiTermsOfUse;
}

bool TID3TermsOfUseFrame::CheckFrame(TID3HandleError mode) {
  bool corrected = false;
  const bool ok = CheckLanguageField(*this, FLanguage, mode, corrected);
  if (corrected) RefreshFrameSize();
  return ok;
}

void TID3TermsOfUseFrame::Clear() {
  FText.clear();
  FLanguage.clear();
  TID3Frame::Clear();
}

void TID3TermsOfUseFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcTermsOfUse)) {
    const auto* f = static_cast<const TID3TermsOfUseFrame*>(source);
    FText = f->FText;
    FLanguage = f->FLanguage;
  }
  TID3Frame::Assign(source);
}

void TID3TermsOfUseFrame::SetText(const std::u16string& value) {
  if (value == FText) return;
  FText = value;
  UpdateFrameSize();
}

void TID3TermsOfUseFrame::SetLanguage(const std::string& value) {
  if (value == FLanguage) return;
  FLanguage = value;
  UpdateFrameSize();
}

bool TID3TermsOfUseFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  // True only for fiTermsOfUse, and only while the controller has no terms-of-use frame.
  return member == fiTermsOfUse && !controller.HasFrame(fiTermsOfUse);
}

TID3TermsOfUseFrame* TID3TermsOfUseFrame::Find(TID3Controller* controller) {
  return FindFrameOf<TID3TermsOfUseFrame>(controller, fiTermsOfUse, TID3FrameClass::fcTermsOfUse);
}

TID3TermsOfUseFrame* TID3TermsOfUseFrame::FindOrCreate(TID3Controller* controller) {
  RequireController(controller);
  if (TID3TermsOfUseFrame* f = Find(controller)) return f;
  return AddFrameOf<TID3TermsOfUseFrame>(controller, fiTermsOfUse, TID3FrameClass::fcTermsOfUse);
}

}  // namespace varlo::tags
