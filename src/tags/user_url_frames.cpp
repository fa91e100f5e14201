/*
 * Reads, writes and sizes three kinds of tag frame: user text frames with a description and one or
 * more values, fixed link frames holding one single-byte link, and user link frames pairing a
 * description with a link. In each class, ReadFrame reads the body in the order WriteFrame writes
 * it, and GetFrameSize counts that same layout for the chosen encoding, so the three change
 * together. Setters recompute the frame size only when a value really changes. Find looks frames
 * up through the controller; FindOrCreate appends one when none matches.
 */
#include "user_url_frames.h"

#include "controller.h"
#include "frame_lookup.h"
#include "text_codec.h"
#include "text_frames.h"

namespace varlo::tags {

namespace {

// The frame at the index among the frames of the member, in tag order.
template <class T>
T* findAt(TID3Controller* controller, TID3FrameID member, TID3FrameClass cls, int index) {
  if (!controller || !controller->Active() || index < 0) return nullptr;
  TID3Frame* f = nullptr;
  for (bool found = controller->FindFirstFrame(member, f); found;
       found = controller->FindNextFrame(member, f)) {
    // The post-decrement counts matches down: with index 2, the first two matches leave it at 1
    // and 0 and the third is returned. A match at the index that is not of cls ends the search
    // with null rather than being skipped.
    if (index-- == 0) return f->InheritsFrom(cls) ? static_cast<T*>(f) : nullptr;
  }
  return nullptr;
}

// An equal value leaves the frame untouched, so it costs no size update; otherwise the size is
// recomputed after the assignment, which it must follow.
template <class T>
void setDiffering(TID3Frame& frame, T& field, const T& value) {
  if (field == value) return;
  field = value;
  frame.UpdateFrameSize();
}

}  // namespace

// ---- TID3UserFrame ---------------------------------------------------------

void TID3UserFrame::ReadFrame() {
  // Cleared first, so an empty body reads as an empty description and value instead of keeping
  // earlier ones.
  FDescription.clear();
  FValue.clear();
  // An empty body has no encoding byte; what follows belongs to the next frame.
  if (Stream().BytesTillEndOfFrame() <= 0) return;
  ReadEncoding();
  Stream().ReadUserString(FDescription, FValue);
  // Version 2.4 lets the value be followed by more, each after a null, and
  // taggers write them so in older tags too; a trailing null ends the last
  // one rather than adding an empty one.
  FMoreValues.clear();
  while (Stream().BytesTillEndOfFrame() > 0) {
    // The position before the read tells whether the read took any byte; without that check the
    // loop would never end.
    const std::int64_t at = Stream().Position();
    FMoreValues.emplace_back();
    Stream().ReadStringEnc(FMoreValues.back());
    if (Stream().Position() == at) break;  // a stray byte no string can hold
  }
  while (!FMoreValues.empty() && FMoreValues.back().empty()) FMoreValues.pop_back();
}

void TID3UserFrame::ChangeToVersion(TID3Version version) {
  // One value in the versions before 2.4, "/" between the values, as players
  // read it there.
  if ((version != ive2_2 && version != ive2_3) || FMoreValues.empty()) return;
  // Values "Rock", "Pop" and "Jazz" become the one value "Rock/Pop/Jazz"; the size is recomputed
  // because the text grew.
  for (const std::u16string& value : FMoreValues) FValue += u"/" + value;
  FMoreValues.clear();
  UpdateFrameSize();
}

// Each further value is preceded by a terminator in the frame's encoding, the layout ReadFrame
// reads back and GetFrameSize counts.
void TID3UserFrame::WriteFrame() {
  WriteEncoding();
  Stream().WriteUserString(FDescription, FValue);
  for (const std::u16string& value : FMoreValues) {
    Stream().WriteTerminatorEnc();
    Stream().WriteStringEnc(value);
  }
}

// The frame has one encoding byte for all its text, so any one string needing more than a
// single-byte encoding decides for the whole frame.
bool TID3UserFrame::NeedsUnicode() const {
  for (const std::u16string& value : FMoreValues)
    if (TextNeedsUnicode(value)) return true;
  return TextNeedsUnicode(FDescription) || TextNeedsUnicode(FValue);
}

// Counts the description, its terminator, the first value and one byte for the encoding; each
// further value adds a terminator and its text. For an encoding with one-byte characters and
// terminator, description "mood" and value "calm" give 4 + 1 + 4 + 1 = 10.
std::uint32_t TID3UserFrame::GetFrameSize(TID3Encoding encoding) const {
  std::uint32_t size = static_cast<std::uint32_t>(EncodedTextLength(FDescription, encoding) +
                                                  TerminatorLength(encoding) +
                                                  EncodedTextLength(FValue, encoding) + 1);
  for (const std::u16string& value : FMoreValues)
    size += static_cast<std::uint32_t>(TerminatorLength(encoding) + EncodedTextLength(value, encoding));
  return size;
}

void TID3UserFrame::Clear() {
  FDescription.clear();
  FValue.clear();
  FMoreValues.clear();
  TID3Frame::Clear();
}

// Only a user frame's fields are copied; any other source still reaches the base Assign and leaves
// this frame's text as it was.
void TID3UserFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcUser)) {
    const auto* user = static_cast<const TID3UserFrame*>(source);
    FDescription = user->FDescription;
    FValue = user->FValue;
    FMoreValues = user->FMoreValues;
  }
  TID3Frame::Assign(source);
}

std::vector<std::u16string> TID3UserFrame::Values() const {
  // The first value always leads, even when empty, so the result never has fewer than one entry.
  std::vector<std::u16string> values{FValue};
  values.insert(values.end(), FMoreValues.begin(), FMoreValues.end());
  return values;
}

void TID3UserFrame::SetValues(const std::vector<std::u16string>& values) {
  // Comparing first avoids a size update when nothing changes. An empty list stores an empty first
  // value and no further ones, which Values then reports as one empty string.
  if (values == Values()) return;
  FValue = values.empty() ? std::u16string() : values.front();
  // begin() + 1 is reached only for a non-empty list.
  FMoreValues.assign(values.empty() ? values.end() : values.begin() + 1, values.end());
  UpdateFrameSize();
}

void TID3UserFrame::SetDescription(const std::u16string& value) {
  setDiffering(*this, FDescription, value);
}

void TID3UserFrame::SetValue(const std::u16string& value) { SetValues({value}); }

TID3UserFrame* TID3UserFrame::Find(TID3Controller* controller, int index) {
  return findAt<TID3UserFrame>(controller, fiUserText, TID3FrameClass::fcUser, index);
}

// A new frame is appended at the end, so with index 5 and two frames present the new one sits at
// index 2, not 5.
TID3UserFrame* TID3UserFrame::FindOrCreate(TID3Controller* controller, int index) {
  RequireController(controller);
  if (TID3UserFrame* f = Find(controller, index)) return f;
  return AddFrameOf<TID3UserFrame>(controller, fiUserText, TID3FrameClass::fcUser);
}

// ---- TID3URLFrame ----------------------------------------------------------

// iTunes writes the podcast feed as a text frame, an encoding byte first, and
// eyeD3 reads and writes it so; mutagen writes a plain link. A feed is
// written back the way it was read, a new one as iTunes writes it.
bool TID3URLFrame::hasEncodingByte() const { return FFrameID == fiPodcastFeed && !FPlainLink; }

void TID3URLFrame::ReadFrame() {
  TID3Stream& s = Stream();
  // Reset on every read, so only a podcast feed read without an encoding byte is written back
  // plain.
  FPlainLink = false;
  // The first byte is only peeked and the position restored, so whichever reader follows starts at
  // the body's beginning.
  if (FFrameID == fiPodcastFeed && s.BytesTillEndOfFrame() > 0) {
    const std::int64_t at = s.Position();
    std::uint8_t first = 0;
    s.ReadByte(first);
    s.SetPosition(at);
    // A first byte above the highest encoding value cannot be an encoding byte, so it is taken as
    // the first character of a plain link.
    FPlainLink = first > ienUTF_8;
    if (!FPlainLink) {
      ReadEncoding();
      std::u16string text;
      s.ReadStringEnc(text);
      // The link is kept single-byte whichever encoding the frame used, and widened again when
      // written.
      FURL = UnicodeToAnsi(text);
      return;
    }
  }
  s.ReadAnsiString(FURL);
}

void TID3URLFrame::WriteFrame() {
  if (hasEncodingByte()) {
    WriteEncoding();
    Stream().WriteStringEnc(AnsiToUnicode(FURL));
    return;
  }
  Stream().WriteAnsiString(FURL);
}

// One byte for the encoding plus the encoded link when the encoding byte is written; otherwise
// only the link's bytes, with no terminator.
std::uint32_t TID3URLFrame::GetFrameSize(TID3Encoding encoding) const {
  if (hasEncodingByte())
    return 1 + static_cast<std::uint32_t>(EncodedTextLength(AnsiToUnicode(FURL), encoding));
  return static_cast<std::uint32_t>(FURL.size());
}

// A later frame of another ID or class goes to the base rule. For the same ID, two artist pages
// with different links both stay, while any other link frame with the same ID is a duplicate
// whatever its link.
bool TID3URLFrame::IsDuplicateOf(const TID3Frame* later) const {
  if (!later || later->FrameID() != FFrameID || !later->InheritsFrom(TID3FrameClass::fcURL))
    return TID3Frame::IsDuplicateOf(later);
  // Several commercial and artist pages may exist, as long as they differ.
  if (FFrameID == fiWWWCommercialInfo || FFrameID == fiWWWArtist)
    return static_cast<const TID3URLFrame*>(later)->FURL == FURL;
  return true;
}

void TID3URLFrame::Clear() {
  FURL.clear();
  TID3Frame::Clear();
}

void TID3URLFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcURL)) {
    FURL = static_cast<const TID3URLFrame*>(source)->FURL;
    // Copied too, so the copy writes its body in the same form as the source.
    FPlainLink = static_cast<const TID3URLFrame*>(source)->FPlainLink;
  }
  TID3Frame::Assign(source);
}

void TID3URLFrame::SetURL(const std::string& value) { setDiffering(*this, FURL, value); }

// Matches IsDuplicateOf: commercial and artist pages may be added any number of times, the other
// link frames only while the tag has none, and any other ID is refused.
bool TID3URLFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  switch (member) {
    case fiWWWCommercialInfo:
    case fiWWWArtist:
      return true;
    case fiWWWCopyright:
    case fiWWWAudioFile:
    case fiWWWAudioSource:
    case fiWWWRadioPage:
    case fiWWWPayment:
    case fiWWWPublisher:
    case fiPodcastFeed:
      return !controller.HasFrame(member);
    default:
      return false;
  }
}

TID3URLFrame* TID3URLFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3URLFrame>(controller, member, TID3FrameClass::fcURL);
}

TID3URLFrame* TID3URLFrame::FindOrCreate(TID3Controller* controller, TID3FrameID member) {
  RequireController(controller);
  if (TID3URLFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3URLFrame>(controller, member, TID3FrameClass::fcURL);
}

// ---- TID3URLUserFrame ------------------------------------------------------

void TID3URLUserFrame::ReadFrame() {
  FDescription.clear();
  FURL.clear();
  // An empty body holds no encoding byte, so both fields stay empty.
  if (Stream().BytesTillEndOfFrame() <= 0) return;
  ReadEncoding();
  Stream().ReadStringEnc(FDescription);
  // The link is read single-byte whatever the encoding byte says; only the description follows the
  // encoding.
  Stream().ReadAnsiString(FURL);
}

void TID3URLUserFrame::WriteFrame() {
  WriteEncoding();
  TID3Stream& s = Stream();
  s.WriteStringEnc(FDescription);
  s.WriteTerminatorEnc();
  s.WriteAnsiString(FURL);
}

// The link is always single-byte, so only the description can need Unicode.
bool TID3URLUserFrame::NeedsUnicode() const { return TextNeedsUnicode(FDescription); }

// Encoding byte (the trailing 1), description, terminator and link bytes: for one-byte characters,
// description "home" and a 20-byte link give 4 + 1 + 20 + 1 = 26.
std::uint32_t TID3URLUserFrame::GetFrameSize(TID3Encoding encoding) const {
  return static_cast<std::uint32_t>(EncodedTextLength(FDescription, encoding) +
                                    TerminatorLength(encoding)) +
         static_cast<std::uint32_t>(FURL.size()) + 1;
}

void TID3URLUserFrame::Clear() {
  FDescription.clear();
  FURL.clear();
  TID3Frame::Clear();
}

void TID3URLUserFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcURLUser)) {
    const auto* user = static_cast<const TID3URLUserFrame*>(source);
    FDescription = user->FDescription;
    FURL = user->FURL;
  }
  TID3Frame::Assign(source);
}

void TID3URLUserFrame::SetDescription(const std::u16string& value) {
  setDiffering(*this, FDescription, value);
}

void TID3URLUserFrame::SetURL(const std::string& value) { setDiffering(*this, FURL, value); }

TID3URLUserFrame* TID3URLUserFrame::Find(TID3Controller* controller, int index) {
  return findAt<TID3URLUserFrame>(controller, fiWWWUser, TID3FrameClass::fcURLUser, index);
}

TID3URLUserFrame* TID3URLUserFrame::FindOrCreate(TID3Controller* controller, int index) {
  RequireController(controller);
  if (TID3URLUserFrame* f = Find(controller, index)) return f;
  return AddFrameOf<TID3URLUserFrame>(controller, fiWWWUser, TID3FrameClass::fcURLUser);
}

}  // namespace varlo::tags
