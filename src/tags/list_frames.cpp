/*
 * Two list-valued frames: a simple list of strings and a list of name=value pairs, each kept in
 * FList. Reading starts with the encoding byte and collects terminated strings from the
 * TID3Stream. Writing emits the encoding byte and then strings and terminators, and GetFrameSize
 * counts those same pieces. Every change to FList calls UpdateFrameSize through OnChange; the
 * simple list skips this while the controller is reading. Converting versions either folds a
 * simple list's separate values into one text or moves involved-people entries between the pre-2.4
 * frame and the 2.4 frames through FindOrCreate.
 */
#include "list_frames.h"

#include <algorithm>
#include <vector>

#include "controller.h"
#include "frame_lookup.h"
#include "term_finder.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// Every string left in the frame region. A short last string counts too; only
// the empty strings a trailing terminator or padding leaves at the end do not.
std::vector<std::u16string> readStrings(TID3Stream& s) {
  std::vector<std::u16string> out;
  // The loop stops once a read consumes nothing, so it cannot spin at the frame's end.
  while (s.BytesTillEndOfFrame() > 0) {
    std::u16string text;
    if (s.ReadStringEnc(text) <= 0) break;
    out.push_back(std::move(text));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

// ---- TID3StringList --------------------------------------------------------

std::u16string TID3StringList::GetSeparatedText(const std::u16string& separator) const {
  // The separator goes only between items: {"A","B"} with "/" gives "A/B". An empty list gives
  // empty text.
  std::u16string text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) text += separator;
    text += Strings(i);
  }
  return text;
}

// ---- TID3SimpleListFrame ---------------------------------------------------

TID3SimpleListFrame::TID3SimpleListFrame(TID3Controller* owner) : TID3CustomTextFrame(owner) {
  FList.OnChange = [this] {
    // Without a controller the size is always updated.
    if (!FController || !FController->State().Contains(icsReading)) UpdateFrameSize();
  };
}

char16_t TID3SimpleListFrame::Separator() const {
  // Content type and language join their items with nothing between them; the other frames use
  // "/".
  return FFrameID == fiContentType || FFrameID == fiLanguage ? u'\0' : u'/';
}

std::u16string TID3SimpleListFrame::GetText() const {
  const char16_t sep = Separator();
  // With no separator the items run together: {"eng","deu"} gives "engdeu".
  return FList.GetSeparatedText(sep == 0 ? std::u16string() : std::u16string(1, sep));
}

void TID3SimpleListFrame::SetText(const std::u16string& text) {
  TStringList items;
  const int fixed = FixedStringLength();
  const char16_t sep = Separator();
  if (text.empty()) {
    // nothing
  } else if (fixed > 0) {
    const auto n = static_cast<std::size_t>(fixed);
    // The text is cut into fixed-length items, and a shorter tail is dropped: "engde" with length
    // 3 gives {"eng"}.
    for (std::size_t i = 0; i + n <= text.size(); i += n) items.Add(text.substr(i, n));
  } else if (sep == 0) {
    items.Add(text);
  } else {
    // Splitting on "/" keeps empty pieces: "A/B/" gives {"A","B",""}.
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(sep, from)) != std::u16string::npos; from = at + 1)
      items.Add(text.substr(from, at - from));
    items.Add(text.substr(from));
  }
  FList.Assign(items);
}

void TID3SimpleListFrame::ReadFrame() {
  FList.Clear();
  TID3Stream& s = Stream();
  // An empty body has no encoding byte; what follows belongs to the next frame.
  if (s.BytesTillEndOfFrame() <= 0) return;
  ReadEncoding();
  const std::vector<std::u16string> strings = readStrings(s);
  // When IsNullSeparator holds, each stored string becomes one item unchanged.
  if (IsNullSeparator()) {
    for (const auto& item : strings) FList.Add(item);
    return;
  }
  // Version 2.4 separates several values with terminators: each is part of the list.
  FSeparateValues = strings.size() > 1;
  const char16_t sep = Separator();
  std::u16string text;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (i > 0 && sep != 0) text += sep;
    text += strings[i];
  }
  SetText(text);
}

void TID3SimpleListFrame::WriteFrame() {
  // A single plain value goes through the base text frame; otherwise the encoding byte and items
  // are written here.
  if (!IsNullSeparator() && !SeparateValues()) {
    TID3CustomTextFrame::WriteFrame();
    return;
  }
  WriteEncoding();
  TID3Stream& s = Stream();
  // TCON ends every item; separate values have a null between each two.
  for (int i = 0; i < FList.Count(); ++i) {
    // Under separate values the items have a terminator between each two: A, 0, B.
    if (i > 0 && SeparateValues()) s.WriteTerminatorEnc();
    s.WriteStringEnc(FList.Strings(i));
    // Under IsNullSeparator every item, the last included, ends with a terminator: A, 0, B, 0.
    if (IsNullSeparator()) s.WriteTerminatorEnc();
  }
}

std::uint32_t TID3SimpleListFrame::GetFrameSize(TID3Encoding encoding) const {
  if (!IsNullSeparator() && !SeparateValues()) return TID3CustomTextFrame::GetFrameSize(encoding);
  // One byte for the encoding, then each item's encoded length. A terminator is added after every
  // item under IsNullSeparator, otherwise before every item but the first. Two separate values
  // give 1 + len1 + len2 + one terminator.
  std::uint32_t size = 1;
  for (int i = 0; i < FList.Count(); ++i)
    size +=
        static_cast<std::uint32_t>(EncodedTextLength(FList.Strings(i), encoding) +
                                   (IsNullSeparator() || i > 0 ? TerminatorLength(encoding) : 0));
  return size;
}

void TID3SimpleListFrame::ChangeToVersion(TID3Version version) {
  // The versions before 2.4 hold one value: the items go into it, "/" between
  // people and codes one after the other, as those versions write them.
  if ((version == ive2_2 || version == ive2_3) && SeparateValues()) {
    FSeparateValues = false;
    // The written form changes to the single-text path, so the size is recomputed.
    UpdateFrameSize();
  }
}

bool TID3SimpleListFrame::CheckFrame(TID3HandleError mode) {
  // Any encoding ordinal above ienUTF_8 is rejected in every mode before the items are checked.
  if (FEncoding > ienUTF_8) FrameError("Unknown encoding");
  bool corrected = false;
  if (FFrameID == fiLanguage) {
    for (int i = 0; i < FList.Count(); ++i) {
      const std::u16string item = FList.Strings(i);
      // "XXX" is accepted alongside every code IsKnownLanguageCode knows.
      if (item == u"XXX" || IsKnownLanguageCode(UnicodeToAnsi(item))) continue;
      switch (mode) {
        case heAutoCorrect:
          FList.SetString(i, u"XXX");
          corrected = true;
          break;
        case heRaise:
          // If FrameError returns, control falls into heBoolean and the check answers false.
          FrameError("'" + ToUtf8(item) + "' is an invalid language value");
        case heBoolean:
          return false;
      }
    }
  } else if (Separator() == u'/') {
    for (int i = 0; i < FList.Count(); ++i) {
      std::u16string item = FList.Strings(i);
      if (item.find(u'/') == std::u16string::npos) continue;
      switch (mode) {
        case heAutoCorrect:
          item.erase(std::remove(item.begin(), item.end(), u'/'), item.end());
          FList.SetString(i, item);
          corrected = true;
          break;
        case heRaise:
          FrameError("Invalid char '/' in string '" + ToUtf8(item) + "' in list");
        case heBoolean:
          return false;
      }
    }
  }
  // The size is refreshed once, after all items are corrected.
  if (corrected) RefreshFrameSize();
  return true;
}

void TID3SimpleListFrame::Assign(const TID3Frame* source) {
  // The items themselves: through the text a TCON's items would run together.
  if (source && source->InheritsFrom(TID3FrameClass::fcSimpleList)) {
    // The separate-values flag is copied with the items so the copy writes the same form.
    FSeparateValues = static_cast<const TID3SimpleListFrame*>(source)->FSeparateValues;
    FList.Assign(static_cast<const TID3SimpleListFrame*>(source)->FList);
    TID3Frame::Assign(source);
    return;
  }
  TID3CustomTextFrame::Assign(source);
}

TID3SimpleListFrame* TID3SimpleListFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3SimpleListFrame>(controller, member, TID3FrameClass::fcSimpleList);
}

// RequireController runs first. An existing frame of the member is returned; otherwise a new one
// is added.
TID3SimpleListFrame* TID3SimpleListFrame::FindOrCreate(TID3Controller* controller,
                                                       TID3FrameID member) {
  RequireController(controller);
  if (TID3SimpleListFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3SimpleListFrame>(controller, member, TID3FrameClass::fcSimpleList);
}

// ---- TID3DoubleListFrame ---------------------------------------------------

TID3DoubleListFrame::TID3DoubleListFrame(TID3Controller* owner) : TID3Frame(owner) {
  // Unlike the simple list, the size is updated on every change, also while reading.
  FList.OnChange = [this] { UpdateFrameSize(); };
}

void TID3DoubleListFrame::SetList(const TStringList& list) {
  FList.Assign(list);
  UpdateFrameSize();
}

// The name is the text before the first "=": "guitar=Ann" gives "guitar". An entry without "=" is
// all name. An index out of range gives empty text.
std::u16string TID3DoubleListFrame::Names(int i) const {
  if (i < 0 || i >= FList.Count()) return {};
  const std::u16string& entry = FList.Strings(i);
  return entry.substr(0, entry.find(u'='));
}

std::u16string TID3DoubleListFrame::Values(int i) const {
  if (i < 0 || i >= FList.Count()) return {};
  const std::u16string& entry = FList.Strings(i);
  // "guitar=Ann" starts at 7 and gives "Ann". "guitar=" and "x" both reach or pass the end and
  // give empty text. "a=b=c" gives "b=c".
  const std::size_t start = Names(i).size() + 1;
  return start >= entry.size() ? std::u16string() : entry.substr(start);
}

void TID3DoubleListFrame::ReadFrame() {
  FList.Clear();
  TID3Stream& s = Stream();
  if (s.BytesTillEndOfFrame() <= 0) return;
  ReadEncoding();
  std::vector<std::u16string> entries;
  while (s.BytesTillEndOfFrame() > 0) {
    std::u16string name, value;
    const int n = s.ReadStringEnc(name);
    // Both strings are read every time; the pair stops the loop only when neither read consumed
    // anything. It is stored as "name=value".
    if (n + s.ReadStringEnc(value) <= 0) break;
    entries.push_back(name + u"=" + value);
  }
  // Empty pairs at the end are a trailing terminator or padding, not entries.
  while (!entries.empty() && entries.back() == u"=") entries.pop_back();
  for (const auto& e : entries) FList.Add(e);
}

void TID3DoubleListFrame::WriteFrame() {
  // For each entry: the name, a terminator, the value, a terminator, all in the frame's encoding.
  WriteEncoding();
  TID3Stream& s = Stream();
  for (int i = 0; i < FList.Count(); ++i) {
    s.WriteStringEnc(Names(i));
    s.WriteTerminatorEnc();
    s.WriteStringEnc(Values(i));
    s.WriteTerminatorEnc();
  }
}

std::uint32_t TID3DoubleListFrame::GetFrameSize(TID3Encoding encoding) const {
  // One encoding byte plus, per entry, both encoded lengths and two terminators.
  std::uint32_t size = 1;
  const int terminator = TerminatorLength(encoding);
  for (int i = 0; i < FList.Count(); ++i)
    size += static_cast<std::uint32_t>(EncodedTextLength(Names(i), encoding) + terminator +
                                       EncodedTextLength(Values(i), encoding) + terminator);
  return size;
}

namespace {

// The entries of first, then those of second it lacks.
TStringList mergedEntries(const TStringList& first, const TStringList& second) {
  // Whole entries are compared, and order is kept. {"a=1","b=2"} merged with {"b=2","c=3","b=3"}
  // gives {"a=1","b=2","c=3","b=3"}.
  TStringList merged;
  for (const TStringList* part : {&first, &second})
    for (int i = 0; i < part->Count(); ++i)
      if (merged.IndexOf(part->Strings(i)) < 0) merged.Add(part->Strings(i));
  return merged;
}

}  // namespace

void TID3DoubleListFrame::ChangeToVersion(TID3Version version) {
  // A frame without a controller, or an empty one, converts nothing.
  if (!FController || GetIsEmpty()) return;
  const bool toOld = version == ive2_2 || version == ive2_3;
  if (toOld && (FFrameID == fiInvolvedPeople2 || FFrameID == fiMusicianCreditList)) {
    // One IPLS holds both lists, the people of TIPL first, then the
    // musicians of TMCL, whichever is converted first.
    TID3DoubleListFrame* ipls = FindOrCreate(FController, fiInvolvedPeople);
    // TIPL's entries go before those already in IPLS, and TMCL's after them.
    ipls->SetList(FFrameID == fiInvolvedPeople2 ? mergedEntries(FList, ipls->List())
                                                : mergedEntries(ipls->List(), FList));
  } else if (version == ive2_4 && FFrameID == fiInvolvedPeople) {
    // For 2.4, IPLS's entries are appended to TIPL after the entries it already has.
    TID3DoubleListFrame* tipl = FindOrCreate(FController, fiInvolvedPeople2);
    tipl->SetList(mergedEntries(tipl->List(), FList));
  }
}

bool TID3DoubleListFrame::SupportsVersion(TID3Version version) const {
  switch (FFrameID) {
    case fiInvolvedPeople:
      // IPLS exists only for 2.2 and 2.3; TIPL and TMCL exist only for 2.4.
      return version == ive2_2 || version == ive2_3;
    case fiInvolvedPeople2:
    case fiMusicianCreditList:
      return version == ive2_4;
    default:
      return TID3Frame::SupportsVersion(version);
  }
}

bool TID3DoubleListFrame::GetIsEmpty() const {
  // A list holding one empty entry counts as empty too.
  return FList.Count() == 0 || (FList.Count() == 1 && FList.Strings(0).empty());
}

bool TID3DoubleListFrame::IsDuplicateOf(const TID3Frame* later) const {
  // Any later frame of the same member counts as a duplicate, whatever its entries.
  return later && later->FrameID() == FFrameID;
}

bool TID3DoubleListFrame::NeedsUnicode() const {
  for (int i = 0; i < FList.Count(); ++i)
    if (TextNeedsUnicode(FList.Strings(i))) return true;
  return false;
}

void TID3DoubleListFrame::Clear() {
  FList.Clear();
  TID3Frame::Clear();
}

void TID3DoubleListFrame::Assign(const TID3Frame* source) {
  // The list is copied only from another double-list frame; the base Assign runs either way.
  if (source && source->InheritsFrom(TID3FrameClass::fcDoubleList))
    FList.Assign(static_cast<const TID3DoubleListFrame*>(source)->FList);
  TID3Frame::Assign(source);
}

bool TID3DoubleListFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  // Only the three involved-people members, and only when the controller has no frame of that
  // member yet.
  if (member != fiInvolvedPeople && member != fiInvolvedPeople2 && member != fiMusicianCreditList)
    return false;
  return !controller.HasFrame(member);
}

TID3DoubleListFrame* TID3DoubleListFrame::Find(TID3Controller* controller, TID3FrameID member) {
  return FindFrameOf<TID3DoubleListFrame>(controller, member, TID3FrameClass::fcDoubleList);
}

TID3DoubleListFrame* TID3DoubleListFrame::FindOrCreate(TID3Controller* controller,
                                                       TID3FrameID member) {
  RequireController(controller);
  if (TID3DoubleListFrame* f = Find(controller, member)) return f;
  return AddFrameOf<TID3DoubleListFrame>(controller, member, TID3FrameClass::fcDoubleList);
}

}  // namespace varlo::tags
