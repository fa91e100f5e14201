/*
 * Gives named access to the frames of an ID3v2 tag through property objects that all act on one
 * TID3v2 controller. Getters look the frame up and return an empty string, empty list or zero when
 * it is missing; setters go through setFrameValue, which does nothing on a closed tag and
 * otherwise creates the frame when absent. The user-defined and involved-people objects are
 * cursors whose index is clamped to the current item count before use. Pictures keep one object
 * per picture type, filled from the tag when the controller reports it open (through the client
 * callback registered in the TID3v2 constructor) and cleared when it closes; edits to a picture
 * flow back through its OnChange handler into the matching frame, except while loading or
 * clearing.
 */
#include "tag_facade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "commerce_frames.h"
#include "counter_frames.h"
#include "id3_error.h"
#include "list_frames.h"
#include "text_codec.h"
#include "text_frames.h"
#include "user_url_frames.h"

namespace varlo::tags {

// A missing controller counts as a closed tag, so every property object can be used without one.
bool TID3Persistent::active() const { return FController && FController->Active(); }

// ---- texts -------------------------------------------------------------------

std::u16string TID3Text::GetText(TID3FrameID member) const {
  TID3TextFrame* f = TID3TextFrame::Find(FController, member);
  // No frame of this member gives an empty text rather than an error.
  return f ? f->Text() : std::u16string();
}

void TID3Text::SetText(TID3FrameID member, const std::u16string& value) {
  setFrameValue<TID3TextFrame>(&TID3TextFrame::SetText, value, member);
}

TStringList& TID3Text::GetList(TID3FrameID member) {
  // An open tag hands out the frame's own list, creating the frame first, so edits through the
  // reference reach the tag directly.
  if (active()) return TID3SimpleListFrame::FindOrCreate(FController, member)->List();
  // The dummy is cleared on every call, so anything written into it while the tag is closed is
  // dropped on the next read.
  FDummyList.Clear();
  return FDummyList;
}

void TID3Text::SetList(TID3FrameID member, const TStringList& value) {
  setFrameValue<TID3SimpleListFrame>(&TID3SimpleListFrame::SetList, value, member);
}

std::uint32_t TID3Text::GetNumber(TID3FrameID member) const {
  TID3NumberFrame* f = TID3NumberFrame::Find(FController, member);
  return f ? f->Value() : 0;
}

void TID3Text::SetNumber(TID3FrameID member, std::uint32_t value) {
  setFrameValue<TID3NumberFrame>(&TID3NumberFrame::SetValue, value, member);
}

TDateTime TID3Text::GetDateTime(TID3FrameID member) const {
  TID3TimestampFrame* f = TID3TimestampFrame::Find(FController, member);
  // A missing frame reads as the zero TDateTime.
  return f ? f->Value() : 0;
}

void TID3Text::SetDateTime(TID3FrameID member, TDateTime value) {
  setFrameValue<TID3TimestampFrame>(&TID3TimestampFrame::SetValue, value, member);
}

std::uint32_t TID3Text::BPM() const {
  // The text is read with a point as the decimal separator, whatever the
  // locale, and the fraction dropped.
  const std::string text = ToUtf8(BPMStr());
  const char* begin = text.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  // No digits at all, NaN, infinity or a negative value all read as 0; strtod also skips leading
  // whitespace, so " 120" parses.
  if (end == begin || !std::isfinite(v) || v < 0) return 0;
  // Only trailing spaces may follow the number: "120 " gives 120, while "120bpm" gives 0 for the
  // whole value.
  for (const char* p = end; *p; ++p)
    if (*p != ' ') return 0;
  // The fraction is cut off by the cast ("128.9" gives 128), and anything at or above 4294967295
  // saturates, so "5e9" gives 0xFFFFFFFF.
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

void TID3Text::SetBPM(std::uint32_t value) {
  // Decimal digits are ASCII, so widening each char to char16_t one by one yields the same text,
  // e.g. 120 becomes u"120".
  const std::string s = std::to_string(value);
  SetBPMStr(std::u16string(s.begin(), s.end()));
}

// ---- web ---------------------------------------------------------------------

std::string TID3Web::GetURL(TID3FrameID member) const {
  TID3URLFrame* f = TID3URLFrame::Find(FController, member);
  return f ? f->URL() : std::string();
}

void TID3Web::SetURL(TID3FrameID member, const std::string& value) {
  setFrameValue<TID3URLFrame>(&TID3URLFrame::SetURL, value, member);
}

// ---- user-defined frames -----------------------------------------------------

int TID3UserCursor::ItemCount() const {
  // Counts the frames of this cursor's member (TXXX or WXXX), so the two cursors never share
  // items.
  return active() ? FController->GetFrameCountFor(FMember) : 0;
}

// The stored index is pulled down whenever frames have gone: index 3 with two frames becomes 1,
// and no frames (or a closed tag) gives -1. It is never raised back, so adding frames later does
// not restore an earlier index.
int TID3UserCursor::ItemIndex() {
  if (active())
    FItemIndex = std::min(FItemIndex, ItemCount() - 1);
  else
    FItemIndex = -1;
  return FItemIndex;
}

void TID3UserCursor::SetItemIndex(int n) {
  // Only the upper bound is enforced: with two items, 5 becomes 1, and with none, any n becomes
  // -1. A negative n is kept as given, and every reader treats a negative index as no item.
  if (n != FItemIndex) FItemIndex = std::min(n, ItemCount() - 1);
}

std::u16string TID3UDText::Description() {
  const int i = ItemIndex();
  // The frame is looked up by the cursor's index; a negative index gives an empty description
  // without a lookup.
  TID3UserFrame* f = i >= 0 ? TID3UserFrame::Find(FController, i) : nullptr;
  return f ? f->Description() : std::u16string();
}

void TID3UDText::SetDescription(const std::u16string& value) {
  setItemValue<TID3UserFrame>(&TID3UserFrame::SetDescription, value);
}

std::u16string TID3UDText::Value() {
  const int i = ItemIndex();
  TID3UserFrame* f = i >= 0 ? TID3UserFrame::Find(FController, i) : nullptr;
  return f ? f->Value() : std::u16string();
}

void TID3UDText::SetValue(const std::u16string& value) {
  setItemValue<TID3UserFrame>(&TID3UserFrame::SetValue, value);
}

void TID3UDText::Add(const std::u16string& description, const std::u16string& value) {
  RequireController(FController);
  // Add ignores the cursor and does not check active(); each call adds another frame, even when
  // one with the same description exists.
  auto* f = static_cast<TID3UserFrame*>(FController->AddFrame(fiUserText));
  f->SetDescription(description);
  f->SetValue(value);
}

std::u16string TID3UDUrl::Description() {
  const int i = ItemIndex();
  TID3URLUserFrame* f = i >= 0 ? TID3URLUserFrame::Find(FController, i) : nullptr;
  return f ? f->Description() : std::u16string();
}

void TID3UDUrl::SetDescription(const std::u16string& value) {
  setItemValue<TID3URLUserFrame>(&TID3URLUserFrame::SetDescription, value);
}

std::string TID3UDUrl::URL() {
  const int i = ItemIndex();
  TID3URLUserFrame* f = i >= 0 ? TID3URLUserFrame::Find(FController, i) : nullptr;
  return f ? f->URL() : std::string();
}

void TID3UDUrl::SetURL(const std::string& value) {
  setItemValue<TID3URLUserFrame>(&TID3URLUserFrame::SetURL, value);
}

void TID3UDUrl::Add(const std::u16string& description, const std::string& url) {
  RequireController(FController);
  auto* f = static_cast<TID3URLUserFrame*>(FController->AddFrame(fiWWWUser));
  f->SetDescription(description);
  f->SetURL(url);
}

// ---- involved people ---------------------------------------------------------

int TID3Ipl::ItemCount() const {
  // The count is the number of entries in the single involved-people frame, 0 when the tag has
  // none.
  TID3DoubleListFrame* f = TID3DoubleListFrame::Find(FController, fiInvolvedPeople);
  return f ? f->List().Count() : 0;
}

void TID3Ipl::SetItemIndex(int n) {
  // The same clamping as the user-defined cursors, but ItemIndex here returns the stored value
  // unchanged.
  if (n != FItemIndex) FItemIndex = std::min(n, ItemCount() - 1);
}

std::u16string TID3Ipl::Person() const {
  TID3DoubleListFrame* f = TID3DoubleListFrame::Find(FController, fiInvolvedPeople);
  // The index is checked against the list as it is now, since the list may have shrunk after the
  // index was set.
  return f && FItemIndex >= 0 && FItemIndex < f->List().Count() ? f->Names(FItemIndex)
                                                                : std::u16string();
}

std::u16string TID3Ipl::Job() const {
  TID3DoubleListFrame* f = TID3DoubleListFrame::Find(FController, fiInvolvedPeople);
  return f && FItemIndex >= 0 && FItemIndex < f->List().Count() ? f->Values(FItemIndex)
                                                                : std::u16string();
}

void TID3Ipl::SetPerson(const std::u16string& value) { setItem(&value, nullptr); }

void TID3Ipl::SetJob(const std::u16string& value) { setItem(nullptr, &value); }

void TID3Ipl::setItem(const std::u16string* person, const std::u16string* job) {
  // A closed tag or a negative index takes nothing.
  if (!active() || FItemIndex < 0) return;
  TID3DoubleListFrame* f = TID3DoubleListFrame::FindOrCreate(FController, fiInvolvedPeople);
  if (FItemIndex >= f->List().Count()) return;
  // The entry is edited in a copy and the whole list is handed back through SetList, so the frame
  // receives a new list instead of being changed behind its back.
  TStringList list;
  list.Assign(f->List());
  // The half not given comes from the current entry: "Ann=mix" with SetJob(u"bass") becomes
  // "Ann=bass".
  list.SetString(FItemIndex, (person ? *person : f->Names(FItemIndex)) + u"=" +
                                 (job ? *job : f->Values(FItemIndex)));
  f->SetList(list);
}

// ---- owner and popularimeter -------------------------------------------------

std::string TID3Owner::Price() const {
  // Ownership has one frame per tag, so no key is needed to find it.
  TID3OwnershipFrame* f = TID3OwnershipFrame::Find(FController);
  return f ? f->PricePayed() : std::string();
}
void TID3Owner::SetPrice(const std::string& value) {
  setFrameValue<TID3OwnershipFrame>(&TID3OwnershipFrame::SetPricePayed, value);
}
TDateTime TID3Owner::DatePurchased() const {
  TID3OwnershipFrame* f = TID3OwnershipFrame::Find(FController);
  return f ? f->DateOfPurch() : 0;
}
void TID3Owner::SetDatePurchased(TDateTime value) {
  setFrameValue<TID3OwnershipFrame>(&TID3OwnershipFrame::SetDateOfPurch, value);
}
std::u16string TID3Owner::Seller() const {
  TID3OwnershipFrame* f = TID3OwnershipFrame::Find(FController);
  return f ? f->Seller() : std::u16string();
}
void TID3Owner::SetSeller(const std::u16string& value) {
  setFrameValue<TID3OwnershipFrame>(&TID3OwnershipFrame::SetSeller, value);
}

std::string TID3Popularimeter::EMailAddress() const {
  // The popularimeter frame is likewise looked up without a key; a missing frame gives an empty
  // address, rating 0 and counter 0.
  TID3PopularimeterFrame* f = TID3PopularimeterFrame::Find(FController);
  return f ? f->EMailAddress() : std::string();
}
void TID3Popularimeter::SetEMailAddress(const std::string& value) {
  setFrameValue<TID3PopularimeterFrame>(&TID3PopularimeterFrame::SetEMailAddress, value);
}
std::uint8_t TID3Popularimeter::Rating() const {
  TID3PopularimeterFrame* f = TID3PopularimeterFrame::Find(FController);
  return f ? f->Rating() : 0;
}
void TID3Popularimeter::SetRating(std::uint8_t value) {
  setFrameValue<TID3PopularimeterFrame>(&TID3PopularimeterFrame::SetRating, value);
}
std::uint32_t TID3Popularimeter::Counter() const {
  TID3PopularimeterFrame* f = TID3PopularimeterFrame::Find(FController);
  return f ? f->Counter() : 0;
}
void TID3Popularimeter::SetCounter(std::uint32_t value) {
  setFrameValue<TID3PopularimeterFrame>(&TID3PopularimeterFrame::SetCounter, value);
}

// ---- pictures ----------------------------------------------------------------

TID3Pictures::TID3Pictures(TID3v2* controller) : TID3Persistent(controller) {
  // Each slot gets its own picture object for the lifetime of this object; its handler captures
  // this and passes the changed picture back so PictureChanged can tell which type it is.
  for (auto& p : FPictures) {
    p = std::make_unique<TID3Picture>();
    p->OnChange = [this](TID3Picture* changed) { PictureChanged(changed); };
  }
}

void TID3Pictures::LoadPictures() {
  // Set so that the AssignTo and Clear calls below do not write back into the frames through
  // PictureChanged.
  FUpdating = true;
  try {
    // The first picture frame of each type, found in one pass over the tag.
    std::array<TID3PictureFrame*, kPictureTypeCount> first{};
    if (FController && FController->Active()) {
      const TID3Frames& list = FController->Frames();
      // When the frame list reports it cannot hold picture frames, the loop is skipped and every
      // slot is cleared.
      const int count = list.MayHold(fiPicture) ? list.Count() : 0;
      for (int i = 0; i < count; ++i) {
        if (!list.MayBe(i, fiPicture)) continue;  // left undecoded
        TID3Frame* frame = list[i];
        // Both the ID and the class are checked before the static_cast below relies on the class.
        if (frame->FrameID() != fiPicture || !frame->InheritsFrom(TID3FrameClass::fcPicture))
          continue;
        auto* picture = static_cast<TID3PictureFrame*>(frame);
        const int type = static_cast<int>(picture->PictureType());
        // Types outside the slot range are ignored, and later frames of a type already seen do not
        // replace the first.
        if (type >= 0 && type < kPictureTypeCount && !first[type]) first[type] = picture;
      }
    }
    for (int t = 0; t < kPictureTypeCount; ++t) {
      TID3PictureFrame* f = first[t];
      // Types without a frame are cleared so a picture from an earlier tag does not linger.
      if (f)
        f->AssignTo(*FPictures[t]);
      else
        FPictures[t]->Clear();
    }
  } catch (...) {
    // A picture that cannot be taken leaves its object as it was.
  }
  // Reset after the catch, so a failed load does not leave later picture edits cut off from the
  // tag.
  FUpdating = false;
}

void TID3Pictures::ClearPictures() {
  // Closing the tag clears the objects without touching any frame.
  FUpdating = true;
  for (auto& p : FPictures) p->Clear();
  FUpdating = false;
}

void TID3Pictures::PictureChanged(TID3Picture* picture) {
  // Changes made during LoadPictures or ClearPictures, or while the tag is closed, stay in the
  // object only.
  if (FUpdating || !active()) return;
  int type = 0;
  while (type < kPictureTypeCount && FPictures[type].get() != picture) ++type;
  if (type == kPictureTypeCount) return;
  TID3PictureFrame* f =
      TID3PictureFrame::FindOrCreate(FController, static_cast<TID3PictureType>(type));
  if (picture->Empty()) {
    // An emptied picture clears the frame's content; the frame itself is not removed here.
    f->Clear();
    return;
  }
  f->Assign(*picture);
  // Set after Assign, so the frame's MIME type follows the picture's graphic class, e.g. whatever
  // GraphicClassToMimeType maps the class name to.
  f->SetMIMEType(GraphicClassToMimeType(picture->ClassName()));
}

std::u16string TID3PicturesDesc::Info(TID3PictureType type) const {
  // Descriptions are read from the frame of that picture type, not from the picture objects.
  TID3PictureFrame* f = TID3PictureFrame::Find(FController, type);
  return f ? f->Description() : std::u16string();
}

void TID3PicturesDesc::SetInfo(TID3PictureType type, const std::u16string& value) {
  setFrameValue<TID3PictureFrame>(&TID3PictureFrame::SetDescription, value, type);
}

// ---- the tag object ----------------------------------------------------------

TID3v2::TID3v2(const std::string& name) : TID3Controller(name) {
  // The callback receives this object as void* and casts it back, so activation changes reach
  // ActivationChanged.
  RegisterClient(this, [](void* self, TID3Controller*, bool active) {
    static_cast<TID3v2*>(self)->ActivationChanged(active);
  });
  FProcessPictures = true;
  FID3Text = std::make_unique<TID3Text>(this);
  FWeb = std::make_unique<TID3Web>(this);
  FUserDefinedText = std::make_unique<TID3UDText>(this);
  FUserDefinedWeb = std::make_unique<TID3UDUrl>(this);
  FInvolvedPeople = std::make_unique<TID3Ipl>(this);
  FImages = std::make_unique<TID3Images>(this);
  FOwner = std::make_unique<TID3Owner>(this);
  FPopularimeter = std::make_unique<TID3Popularimeter>(this);
  // New tags read and write with automatic encoding choice, auto-correction and removal of empty
  // frames.
  SetWriteEncodingAs(ifeAuto);
  SetReadEncodingAs(ifeAuto);
  SetOptions({coAutoCorrect, coRemoveEmptyFrames});
}

TID3v2::~TID3v2() {
  // Unregistering first means the Close below no longer calls ActivationChanged on this object.
  UnRegisterClient(this);
  // Close while the property objects still exist, so nothing reaches them later.
  try {
    // A destructor must not throw, so a failing Close is swallowed.
    Close();
  } catch (...) {
  }
}

void TID3v2::ActivationChanged(bool active) {
  // With picture processing off, the picture objects keep whatever they held across open and
  // close.
  if (!FProcessPictures) return;
  if (active)
    FImages->Pictures().LoadPictures();
  else
    FImages->Pictures().ClearPictures();
}

std::uint32_t TID3v2::PlayCounter() const {
  // Find takes a non-const controller, hence the cast in this const getter.
  TID3PlayCounterFrame* f = TID3PlayCounterFrame::Find(const_cast<TID3v2*>(this));
  return f ? f->Counter() : 0;
}

void TID3v2::SetPlayCounter(std::uint32_t value) {
  // A closed tag takes nothing; an open one gets the frame when it lacks it.
  if (Active()) TID3PlayCounterFrame::FindOrCreate(this)->SetCounter(value);
}

void TID3v2::SetVersion(TID3Version version) {
  // The two out-of-range markers are clamped to the nearest supported version, and the tag is
  // converted only when the version really changes.
  if (version == iveLowerThan2_2) version = ive2_2;
  if (version == iveHigherThan2_4) version = ive2_4;
  if (version != Version()) ChangeToVersion(version);
}

}  // namespace varlo::tags
