#include <algorithm>

#include "binary_frames.h"
#include "controller.h"
#include "frame.h"
#include "id3_error.h"
#include "text_codec.h"

namespace varlo::tags {

TID3Frames::~TID3Frames() {
  // The controller frees the frames; they must no longer find this list.
  for (TID3Frame* f : FList) f->FFrames = nullptr;
}

void TID3Frames::notify() {
  if (Controller()) Controller()->ID3Event(ideFrameListChange, nullptr);
}

void TID3Frames::Add(TID3Frame* frame) {
  if (Controller() && !Controller()->CanAddFrame(frame->FrameID()))
    throw EID3Error("Tag already contains a '" + FrameIDToText(frame->FrameID(), 4) + "' frame");
  FList.push_back(frame);
  frame->FFrames = this;
  notify();
}

void TID3Frames::Remove(TID3Frame* frame) {
  if (!frame) return;
  auto it = std::find(FList.rbegin(), FList.rend(), frame);
  if (it != FList.rend()) FList.erase(std::next(it).base());
  frame->FFrames = nullptr;
  notify();
}

void TID3Frames::Clear() {
  if (FList.empty()) return;
  if (Controller() && Controller()->DestroyAllFrames(FList)) FList.clear();
  while (!FList.empty()) {
    TID3Frame* f = FList.back();
    FList.pop_back();
    f->FFrames = nullptr;
    f->FController = nullptr;
    if (Controller()) Controller()->DestroyFrame(f);
  }
  notify();
}

TID3Frame* TID3Frames::FindFrame(TID3FrameID member) const {
  for (TID3Frame* f : FList)
    if (f->FrameID() == member) return f;
  return nullptr;
}

TID3Frame* TID3Frames::FindFrame(const std::string& name) const {
  const std::string upper = UpperCaseAnsi(name);
  for (TID3Frame* f : FList)
    if (UpperCaseAnsi(f->FrameName()) == upper) return f;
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
  for (TID3Frame* f : FList) names.push_back(f->FrameName());
}

TID3FrameIDs TID3Frames::GetFrameIDs() const {
  TID3FrameIDs ids;
  for (TID3Frame* f : FList) ids.Include(f->FrameID());
  return ids;
}

int TID3Frames::IndexOf(const TID3Frame* frame) const {
  auto it = std::find(FList.begin(), FList.end(), frame);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TID3Frames::moveFrame(TID3Frame* frame, int to) {
  int from = IndexOf(frame);
  if (from < 0 || from == to) return;
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, frame);
  notify();
}

bool TID3Frames::CheckIsUnique(const TID3Frame* frame) const {
  if (!frame) return true;
  for (TID3Frame* f : FList) {
    if (f == frame) break;
    if (f->FrameID() == frame->FrameID() && f->IsDuplicateOf(frame)) return false;
  }
  return true;
}

// The checks judge only what a caller made or changed: a frame as it was read
// goes back as it was, whatever its tagger wrote into it.
bool TID3Frames::CheckFrames(TID3HandleError mode) {
  // Index loop: a check may not free frames, but stay safe if it did.
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (!FList[i]->IsUnchanged() && !FList[i]->CheckFrame(mode)) return false;
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TID3Frame* f = FList[static_cast<std::size_t>(i)];
    if (CheckIsUnique(f) || f->IsUnchanged()) continue;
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
    TID3Frame* f = FList[static_cast<std::size_t>(i)];
    if (f->IsEmpty() && !f->IsUnchanged()) Controller()->DestroyFrame(f);
  }
}

void TID3Frames::ChangeToVersion(TID3Version version) {
  if (version != ive2_2 && version != ive2_3 && version != ive2_4)
    throw EID3Error("Version not supported");
  for (int i = Count() - 1; i >= 0; --i)
    FList[static_cast<std::size_t>(i)]->ChangeToVersion(version);
  for (int i = Count() - 1; i >= 0; --i) {
    TID3Frame* f = FList[static_cast<std::size_t>(i)];
    if (!f->SupportsVersion(version)) Controller()->DestroyFrame(f);
  }
}

void TID3Frames::Assign(const TID3Frames& other) {
  Clear();
  for (TID3Frame* src : other.FList) {
    TID3Frame* f = Controller()->AddFrame(src->FrameID());
    f->SetFrameName(src->FrameName());
    f->Assign(src);
  }
}

void TID3Frames::Read() {
  TID3Controller& c = *Controller();
  const TID3Version v = c.Version();
  if (v != ive2_2 && v != ive2_3 && v != ive2_4) Error("Unknown version");
  const std::size_t idLength = v == ive2_2 ? 3 : 4;
  const std::int32_t minimum = v == ive2_2 ? 6 : 10;
  TID3Stream& s = c.CurrentStream();
  while (s.BytesTillEndOfTag() >= minimum) {
    char id[4];
    if (s.Read(id, static_cast<std::int64_t>(idLength)) != static_cast<std::int64_t>(idLength))
      break;
    const std::string text(id, idLength);
    const TID3FrameID member = FrameIDFromText(text);
    if (member == fiErrorFrame || member == fiPaddingFrame) break;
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
}

// A frame whose body could not be decoded costs only itself: it goes on as a
// raw frame under its own identifier and is written back as it was read.
void TID3Frames::keepRaw(TID3Frame* frame) {
  TID3Controller& c = *Controller();
  auto* raw = static_cast<TID3BinaryFrame*>(c.AddFrame(fiUnknownFrame));
  if (!raw) {
    c.DestroyFrame(frame);
    return;
  }
  raw->FFrameIDStr = frame->FrameIDTextFor(c.Version());
  raw->FFlags = frame->FFlags;
  raw->FFlagsReadIn = frame->FFlagsReadIn;
  raw->FReadFlags = frame->FReadFlags;
  std::copy(frame->FReadFlagBytes, frame->FReadFlagBytes + 2, raw->FReadFlagBytes);
  raw->FFlagsBroken = frame->FFlagsBroken;
  raw->FGroupID = frame->FGroupID;
  raw->FEncryptionID = frame->FEncryptionID;
  raw->FDecompressedSize = frame->FDecompressedSize;
  raw->FDataLengthIndicator = frame->FDataLengthIndicator;
  raw->TakeReadBody(frame->FReadBody, c.Version());
  c.DestroyFrame(frame);
}

void TID3Frames::Write() {
  TID3Controller& c = *Controller();
  const TID3Version w = c.WriteVersion();
  for (std::size_t i = 0; i < FList.size(); ++i) FList[i]->WriteToTag(w);
}

}  // namespace varlo::tags
