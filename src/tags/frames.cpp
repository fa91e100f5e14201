#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "binary_frames.h"
#include "controller.h"
#include "frame.h"
#include "frame_factory.h"
#include "id3_error.h"
#include "text_codec.h"

namespace varlo::tags {

TID3Frames::~TID3Frames() {
  // The controller frees the frames; they must no longer find this list.
  for (const TSlot& s : FList)
    if (s.frame) s.frame->FFrames = nullptr;
}

void TID3Frames::notify() {
  if (Controller()) Controller()->ID3Event(ideFrameListChange, nullptr);
}

void TID3Frames::Add(TID3Frame* frame) {
  if (Controller() && !Controller()->CanAddFrame(frame->FrameID()))
    throw EID3Error("Tag already contains a '" + FrameIDToText(frame->FrameID(), 4) + "' frame");
  TID3Controller* c = Controller();
  FMirrorsOwned =
      FMirrorsOwned && c && c->FOwned.size() == FList.size() + 1 && c->FOwned.back().get() == frame;
  TSlot slot;
  slot.frame = frame;
  FList.push_back(slot);
  frame->FFrames = this;
  notify();
}

void TID3Frames::Remove(TID3Frame* frame) {
  if (!frame) return;
  // Taking a frame out must not shift a waiting one against its place.
  placeRead(false);
  auto it = std::find_if(FList.rbegin(), FList.rend(),
                         [frame](const TSlot& s) { return s.frame == frame; });
  if (it != FList.rend()) FList.erase(std::next(it).base());
  FMirrorsOwned = false;
  frame->FFrames = nullptr;
  notify();
}

void TID3Frames::Clear() {
  if (FList.empty()) return;
  if (!clearAsRead()) {
    DecodeAll();
    while (!FList.empty()) {
      TID3Frame* f = FList.back().frame;
      FList.pop_back();
      f->FFrames = nullptr;
      f->FController = nullptr;
      if (Controller()) Controller()->DestroyFrame(f);
    }
  }
  FImage.reset();
  FUnplaced = 0;
  FUndecoded = 0;
  FUndecodedOf.fill(0);
  // Frames taken out of the list and still alive stay the controller's.
  FMirrorsOwned = !Controller() || Controller()->FOwned.empty();
  notify();
}

// Closing a tag frees all its frames: when the list holds every frame the
// controller owns, in the order they were added, the frames go all together,
// and the names with them, instead of each being released from the index of
// names. The frames themselves, far apart in memory, are visited only to be
// freed.
bool TID3Frames::clearAsRead() {
  TID3Controller* c = Controller();
  if (!c || FList.size() != c->FOwned.size()) return false;
  // Unless only frames the controller added went into the list, in turn,
  // and none came out, the list is checked against the owned frames.
  for (std::size_t i = 0; i < FList.size() && !FMirrorsOwned; ++i) {
    const TSlot& s = FList[i];
    const TID3Frame* owned = c->FOwned[i].get();
    if (s.Placed() ? owned != s.frame : owned != nullptr) return false;
  }
  auto leave = [](TID3Frame* f) {
    f->FFrames = nullptr;
    f->FController = nullptr;
  };
  for (auto& f : c->FOwned)
    if (f) leave(f.get());
  for (auto& f : c->FWaiting)
    if (f) leave(f.get());
  FList.clear();
  FUndecoded = 0;
  FUndecodedOf.fill(0);
  while (!c->FOwned.empty()) c->FOwned.pop_back();
  c->FWaiting.clear();
  c->FUnnamed = 0;
  c->FOwnedNames.clear();
  c->FFreeNameFrom.clear();
  return true;
}

TID3Frame* TID3Frames::GetFrame(int index) const {
  const TSlot& s = FList.at(static_cast<std::size_t>(index));
  return s.frame ? s.frame : decode(static_cast<std::size_t>(index));
}

TID3Frame* TID3Frames::FindFrame(TID3FrameID member) const {
  if (!MayHold(member)) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (MayBe(i, member) && GetFrame(i)->FrameID() == member) return GetFrame(i);
  return nullptr;
}

TID3Frame* TID3Frames::FindFrame(const std::string& name) const {
  const std::string upper = UpperCaseAnsi(name);
  for (int i = 0; i < Count(); ++i)
    if (UpperCaseAnsi(GetFrame(i)->FrameName()) == upper) return GetFrame(i);
  return nullptr;
}

TID3Frame* TID3Frames::FrameByID(TID3FrameID member) const {
  TID3Frame* f = FindFrame(member);
  if (!f) Error("Frame not found");
  return f;
}

TID3Frame* TID3Frames::FrameByName(const std::string& name) const {
  TID3Frame* f = FindFrame(name);
  if (!f) Error("Frame not found");
  return f;
}

void TID3Frames::GetFrameNames(std::vector<std::string>& names) const {
  names.clear();
  for (int i = 0; i < Count(); ++i) names.push_back(GetFrame(i)->FrameName());
}

TID3FrameIDs TID3Frames::GetFrameIDs() const {
  TID3FrameIDs ids;
  for (int i = 0; i < Count(); ++i) ids.Include(GetFrame(i)->FrameID());
  return ids;
}

int TID3Frames::IndexOf(const TID3Frame* frame) const {
  if (!frame) return -1;
  auto it = std::find_if(FList.begin(), FList.end(),
                         [frame](const TSlot& s) { return s.frame == frame; });
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TID3Frames::moveFrame(TID3Frame* frame, int to) {
  placeRead(false);
  int from = IndexOf(frame);
  if (from < 0 || from == to) return;
  FMirrorsOwned = false;
  const TSlot moved = FList[static_cast<std::size_t>(from)];
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, moved);
  notify();
}

bool TID3Frames::CheckIsUnique(const TID3Frame* frame) const {
  if (!frame) return true;
  for (int i = 0; i < Count(); ++i) {
    if (FList[static_cast<std::size_t>(i)].frame == frame) break;
    if (!MayBe(i, frame->FrameID())) continue;
    const TID3Frame* f = GetFrame(i);
    if (f->FrameID() == frame->FrameID() && f->IsDuplicateOf(frame)) return false;
  }
  return true;
}

// The checks judge only what a caller made or changed: a frame as it was read
// goes back as it was, whatever its tagger wrote into it; one still undecoded
// is as it was read.
bool TID3Frames::CheckFrames(TID3HandleError mode) {
  // Index loop: a check may not free frames, but stay safe if it did.
  for (std::size_t i = 0; i < FList.size(); ++i) {
    TID3Frame* f = FList[i].frame;
    if (f && !f->IsUnchanged() && !f->CheckFrame(mode)) return false;
  }
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TID3Frame* f = FList[static_cast<std::size_t>(i)].frame;
    if (!f || CheckIsUnique(f) || f->IsUnchanged()) continue;
    switch (mode) {
      case heAutoCorrect:
        Controller()->DestroyFrame(f);
        break;
      case heRaise:
        f->FrameError("Frame is a duplicate of another frame in the tag");
      case heBoolean:
        return false;
    }
  }
  return true;
}

void TID3Frames::RemoveEmptyFrames() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TID3Frame* f = FList[static_cast<std::size_t>(i)].frame;
    if (f && f->IsEmpty() && !f->IsUnchanged()) Controller()->DestroyFrame(f);
  }
}

void TID3Frames::ChangeToVersion(TID3Version version) {
  if (version != ive2_2 && version != ive2_3 && version != ive2_4)
    throw EID3Error("Version not supported");
  DecodeAll();
  for (int i = Count() - 1; i >= 0; --i)
    FList[static_cast<std::size_t>(i)].frame->ChangeToVersion(version);
  for (int i = Count() - 1; i >= 0; --i) {
    TID3Frame* f = FList[static_cast<std::size_t>(i)].frame;
    if (!f->SupportsVersion(version)) Controller()->DestroyFrame(f);
  }
}

void TID3Frames::Assign(const TID3Frames& other) {
  Clear();
  for (int i = 0; i < other.Count(); ++i) {
    TID3Frame* src = other.GetFrame(i);
    TID3Frame* f = Controller()->AddFrame(src->FrameID());
    f->SetFrameName(src->FrameName());
    f->Assign(src);
  }
}

namespace {

bool inCapitals(const std::string& id) {
  return std::all_of(id.begin(), id.end(),
                     [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); });
}

}  // namespace

void TID3Frames::Read() {
  TID3Controller& c = *Controller();
  const TID3Version v = c.Version();
  if (v != ive2_2 && v != ive2_3 && v != ive2_4) Error("Unknown version");
  const std::size_t idLength = v == ive2_2 ? 3 : 4;
  const std::int32_t minimum = v == ive2_2 ? 6 : 10;
  TID3Stream& s = c.CurrentStream();
  // Frames stay the tag's bytes until asked for; the tag is held once, as read.
  FImage = std::make_unique<TID3Stream>();
  FImage->ShareBytesOf(s);
  FImage->CopyEncodingsFrom(s);
  FImageVersion = v;
  // In 2.4 the tag-wide flag unsynchronises every frame.
  const bool allUnsynchronised = v == ive2_4 && c.Header().Flags().Contains(hfUnsynchronisation);
  // What the last identifier read means: frames of one identifier often follow
  // one another.
  std::string text;
  std::uint32_t lastID = 0;
  TID3FrameID member = fiErrorFrame;
  bool idAsWritten = false;
  while (s.BytesTillEndOfTag() >= minimum) {
    char id[4] = {0, 0, 0, 0};
    const std::int64_t at = s.Position();
    if (s.Read(id, static_cast<std::int64_t>(idLength)) != static_cast<std::int64_t>(idLength))
      break;
    std::uint32_t thisID = 0;
    std::memcpy(&thisID, id, sizeof thisID);
    if (text.empty() || thisID != lastID) {
      lastID = thisID;
      text.assign(id, idLength);
      member = FrameIDFromText(text);
      // An unknown identifier is kept in capitals; one in other letters is read now.
      idAsWritten = member == fiUnknownFrame
                        ? inCapitals(text)
                        : FrameIDToText(member, static_cast<int>(idLength)) == text;
    }
    if (member == fiErrorFrame || member == fiPaddingFrame) break;
    std::uint32_t length = 0;
    bool headerAsWritten = false;
    if (!allUnsynchronised && (member != fiUnknownFrame || idAsWritten) &&
        TID3Frame::PlainFrameAt(s, v, length, headerAsWritten) &&
        at + idLength + length < TSlot::kLimit) {
      TSlot slot;
      slot.at = static_cast<std::uint64_t>(at);
      slot.length = idLength + length;
      slot.member = member;
      slot.verbatim = headerAsWritten && idAsWritten;
      FList.push_back(slot);
      ++FUnplaced;
      ++FUndecoded;
      ++FUndecodedOf[static_cast<std::size_t>(member)];
      c.FOwned.emplace_back();
      ++c.FUnnamed;
      s.SetPosition(at + static_cast<std::int64_t>(slot.length));
      continue;
    }
    TID3Frame* frame = c.AddFrame(member);
    if (!frame) continue;
    // A known identifier is the one the frame was made with already.
    if (member == fiUnknownFrame) frame->SetFrameName(text);
    const bool decoded = frame->ReadFromTag(v);
    if (!c.UnreadableRest().empty()) {
      c.DestroyFrame(frame);
      break;
    }
    if (!decoded) keepRaw(frame);
  }
  if (FUnplaced == 0) FImage.reset();
}

void TID3Frames::copyRaw(TID3Frame& raw, TID3Frame& frame, TID3Version version) {
  raw.FFrameIDStr = frame.FrameIDTextFor(version);
  raw.FFlags = frame.FFlags;
  raw.FFlagsReadIn = frame.FFlagsReadIn;
  raw.FReadFlags = frame.FReadFlags;
  std::copy(frame.FReadFlagBytes, frame.FReadFlagBytes + 2, raw.FReadFlagBytes);
  raw.FFlagsBroken = frame.FFlagsBroken;
  raw.FGroupID = frame.FGroupID;
  raw.FEncryptionID = frame.FEncryptionID;
  raw.FDecompressedSize = frame.FDecompressedSize;
  raw.FDataLengthIndicator = frame.FDataLengthIndicator;
  static_cast<TID3BinaryFrame&>(raw).TakeReadBody(frame.FReadBody, version);
}

// A frame whose body could not be decoded costs only itself: it goes on as a
// raw frame under its own identifier and is written back as it was read.
void TID3Frames::keepRaw(TID3Frame* frame) {
  TID3Controller& c = *Controller();
  TID3Frame* raw = c.AddFrame(fiUnknownFrame);
  if (!raw) {
    c.DestroyFrame(frame);
    return;
  }
  copyRaw(*raw, *frame, c.Version());
  c.DestroyFrame(frame);
}

namespace {

// While a frame is decoded from the tag read it reads as in a read pass, and
// nothing it does counts as a change or is told to listeners.
class TDecodeScope {
 public:
  TDecodeScope(TID3Controller& c, TID3ControllerStates& state, int& updates, int& quiet,
               TID3Stream& stream)
      : c_(c), state_(state), updates_(updates), quiet_(quiet), saved_(state) {
    state_.Include(icsReading);
    ++updates_;
    ++quiet_;
    previous_ = c_.SwapScratchStream(&stream);
  }
  ~TDecodeScope() {
    c_.SwapScratchStream(previous_);
    --quiet_;
    --updates_;
    state_ = saved_;
  }
  TDecodeScope(const TDecodeScope&) = delete;
  TDecodeScope& operator=(const TDecodeScope&) = delete;

 private:
  TID3Controller& c_;
  TID3ControllerStates& state_;
  int& updates_;
  int& quiet_;
  TID3ControllerStates saved_;
  TID3Stream* previous_ = nullptr;
};

}  // namespace

// Makes the frame of the slot from its bytes as the read pass would have, and
// keeps it waiting for its place among the controller's frames.
TID3Frame* TID3Frames::decode(std::size_t index) const {
  TID3Controller& c = *Controller();
  TSlot& slot = FList[index];
  const TID3Version v = FImageVersion;
  std::unique_ptr<TID3Frame> frame =
      CreateFrameOfClass(TID3Controller::GetFrameClass(slot.Member()), &c);
  frame->Init(slot.Member(), std::string());
  frame->FNameMember = frame->FFrameID;
  // A decode that starts another (nothing does) reads its own stream.
  std::optional<TID3Stream> nested;
  TID3Stream* stream = FImage.get();
  if (c.FQuiet > 0) {
    stream = &nested.emplace();
    stream->ShareBytesOf(*FImage);
    stream->CopyEncodingsFrom(*FImage);
  }
  {
    TDecodeScope scope(c, c.FState, c.FUpdateCount, c.FQuiet, *stream);
    const std::size_t idLength = v == ive2_2 ? 3 : 4;
    if (slot.Member() == fiUnknownFrame) {
      const char* id = reinterpret_cast<const char*>(std::as_const(*stream).Memory()) + slot.at;
      frame->SetFrameName(std::string(id, idLength));
    }
    frame->FController = &c;
    stream->SetPosition(static_cast<std::int64_t>(slot.at + idLength));
    if (!frame->ReadFromTag(v)) {
      std::unique_ptr<TID3Frame> raw =
          CreateFrameOfClass(TID3Controller::GetFrameClass(fiUnknownFrame), &c);
      raw->Init(fiUnknownFrame, std::string());
      raw->FNameMember = raw->FFrameID;
      raw->FController = &c;
      copyRaw(*raw, *frame, v);
      frame = std::move(raw);
    }
  }
  frame->FFrames = const_cast<TID3Frames*>(this);
  --FUndecoded;
  --FUndecodedOf[static_cast<std::size_t>(slot.member)];
  slot.frame = frame.get();
  slot.at = c.FWaiting.size();  // the bytes are not needed any more
  c.FWaiting.push_back(std::move(frame));
  return slot.frame;
}

// Undecoded slots and the null entries holding their places among the
// controller's frames come in the same order; each decoded frame waiting for
// its place takes the entry of its slot (decoding the rest first if asked).
void TID3Frames::placeRead(bool decodeAll) const {
  if (FUnplaced == 0) return;
  TID3Controller& c = *Controller();
  if (!decodeAll && c.FWaiting.empty()) return;
  std::size_t owned = 0;
  for (std::size_t i = 0; i < FList.size() && FUnplaced > 0; ++i) {
    if (FList[i].Placed()) continue;
    if (decodeAll && !FList[i].frame) decode(i);
    while (owned < c.FOwned.size() && c.FOwned[owned]) ++owned;
    if (owned == c.FOwned.size()) throw std::logic_error("A read frame has lost its place");
    TSlot& slot = FList[i];
    if (slot.frame) {
      c.FOwned[owned] = std::move(c.FWaiting[slot.at]);
      slot.at = 0;
      slot.length = 0;
      --FUnplaced;
    }
    ++owned;
  }
  c.FWaiting.clear();  // every one has its place now
  // A read still going on may leave more frames in the tag read.
  if (FUnplaced == 0 && !c.FState.Contains(icsReading)) FImage.reset();
}

// Writes the frame as its bytes when they are what it would write.
void TID3Frames::writeAsRead(const TSlot& slot) {
  TID3Controller& c = *Controller();
  c.CurrentStream().Write(std::as_const(*FImage).Memory() + slot.at,
                          static_cast<std::int64_t>(slot.length));
}

void TID3Frames::Write() {
  TID3Controller& c = *Controller();
  const TID3Version w = c.WriteVersion();
  // A chosen write encoding asks for every frame to be written anew, and a
  // tag-wide unsynchronisation in 2.4 for every frame to be encoded.
  const bool asRead = w == FImageVersion &&
                      (c.WriteEncodingAs() == ifeAuto || c.WriteEncodingAs() == ifeDontCare) &&
                      !(w == ive2_4 && c.Header().Flags().Contains(hfUnsynchronisation));
  for (std::size_t i = 0; i < FList.size(); ++i) {
    const TSlot& slot = FList[i];
    if (!slot.frame && slot.verbatim && asRead)
      writeAsRead(slot);
    else
      GetFrame(static_cast<int>(i))->WriteToTag(w);
  }
}

}  // namespace varlo::tags
