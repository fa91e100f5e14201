#include "controller.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

#include "atomic_file.h"
#include "file_reader.h"
#include "frame_factory.h"
#include "id3_error.h"
#include "journalled_overwrite.h"
#include "tag_chunk_writing.h"
#include "tag_removal.h"

namespace varlo::tags {

TID3Controller::TID3Controller(const std::string& name)
    : FName(name),
      FFrames(std::make_unique<TID3Frames>(this)),
      FFileInfo(std::make_unique<TID3FileInfo>()),
      FHeader(std::make_unique<TID3Header>(this)),
      FExtendedHeader(std::make_unique<TID3ExtendedHeader>(this)) {}

TID3Controller::~TID3Controller() {
  try {
    SetActive(false);
  } catch (...) {
  }
  FClients.clear();
  OnID3Event = nullptr;
  // Frames taken out of the list live until here; free them before the list.
  for (auto& f : FOwned)
    if (f) f->FController = nullptr;
  for (auto& f : FWaiting)
    if (f) f->FController = nullptr;
  FOwned.clear();
  FWaiting.clear();
  FUnnamed = 0;
  FOwnedNames.clear();
}

void TID3Controller::Error(const std::string& message) const {
  throw EID3Error(FName.empty() ? message : FName + ": " + message);
}

// ---- activation -----------------------------------------------------------

void TID3Controller::SetActive(bool value) {
  if (value == FActive) return;
  if (value)
    DoOpen();
  else
    DoClose();
  // Listeners may unregister themselves while being told.
  auto clients = FClients;
  for (auto& c : clients)
    if (c.second) c.second(c.first, this, FActive);
}

void TID3Controller::SetFileName(const std::string& path) {
  if (path == FFileName) return;
  const bool wasActive = FActive;
  Close();
  FFileName = path;
  if (wasActive) Open();
}

void TID3Controller::Open(TStream& file) {
  Close();
  FOpenFrom = &file;
  try {
    SetActive(true);
  } catch (...) {
    FOpenFrom = nullptr;
    throw;
  }
  FOpenFrom = nullptr;
}

void TID3Controller::DoOpen() {
  if (FOpenFrom) {
    readPass(*FOpenFrom);
  } else {
    // A file that a killed or cut-off change in place may have torn is
    // whole again once what it left is put back.
    RepairInterruptedRewrites(FFileName);
    // One descriptor and one pass: header, tag and audio information.
    TFileReader file(FFileName);
    readPass(file);
  }
  FActive = true;
  if (FReadVersionAs != ifvDontCare) FFrames->ChangeToVersion(ReadVersion());
}

void TID3Controller::DoClose() {
  FFrames->Clear();
  FFileInfo->Reset();
  FActive = false;
  FModified = false;
}

void TID3Controller::beginReading() {
  if (!FState.Empty()) Error("Already reading or writing");
  FState.Include(icsReading);
  FStream = std::make_unique<TID3Stream>();
  BeginUpdate();
}

void TID3Controller::endReading() {
  if (!FState.Contains(icsReading)) Error("Not reading");
  FState.Clear();
  FStream.reset();
  FTempStream.reset();
  EndUpdate();
}

void TID3Controller::beginWriting() {
  if (!FState.Empty()) Error("Already reading or writing");
  FState.Include(icsWriting);
  FStream = std::make_unique<TID3Stream>();
  BeginUpdate();
}

void TID3Controller::endWriting() {
  if (!FState.Contains(icsWriting)) Error("Not writing");
  FState.Clear();
  FStream.reset();
  FTempStream.reset();
  EndUpdate();
}

void TID3Controller::readPass(TStream& file) {
  beginReading();
  try {
    FHeader->Reset();
    FExtendedHeader->Reset();
    FFrames->Reset();
    FUnreadableRest.clear();
    const std::int64_t fileSize = file.Size();
    // WAVE and AIFF files keep the tag in a chunk of their own.
    const TTagChunkPlace chunk = LocateTagChunk(file);
    FTagInChunk = chunk.container;
    std::int64_t tagStart = chunk.found ? chunk.start + 8 : chunk.container ? fileSize : 0;
    // Without a tag at the start, one may have been appended to the file.
    FAppendedTag = TAppendedTag();
    if (!chunk.container) {
      file.SetPosition(0);
      if (MeasureExistingTag(file) == 0) FAppendedTag = LocateAppendedTag(file);
      if (FAppendedTag.found) tagStart = FAppendedTag.start;
    }
    if (fileSize - tagStart >= 10) {
      file.SetPosition(tagStart);
      FStream->ReadFromStream(file, 10);
      FStream->SetPosition(0);
      FHeader->Read();
      const TID3Version v = FHeader->Version();
      if (FHeader->HasTag() && (v == ive2_2 || v == ive2_3 || v == ive2_4)) {
        FStream->InitAllowedEncodings(ReadVersion(), FReadEncodingAs);
        const std::int64_t size = FHeader->Size();
        if (10 + size > fileSize)
          throw EID3Error("Truncated ID3v2 tag: " + TruncatedTagReason(10 + size, fileSize));
        // In 2.4 unsynchronisation is undone frame by frame, as frame sizes
        // count the stored bytes.
        if (FHeader->Flags().Contains(hfUnsynchronisation) && v != ive2_4) {
          FStream->SetSize(0);
          FStream->SetPosition(0);
          DecodeUnsynchronisation(file, *FStream, size);
        } else {
          FStream->ReadFromStream(file, static_cast<std::int32_t>(size));
        }
        FStream->SetPosition(0);
        if (FHeader->Flags().Contains(hfExtendedHeader)) {
          if (extendedHeaderFollows()) {
            FExtendedHeader->Read();
            if (FStream->Position() > FStream->Size())
              FUnreadableRest = "the extended header runs past the end of the tag";
          } else {
            // Old encoders set the flag and wrote the frames right after the
            // header; the tag written back says what it holds.
            TID3HeaderFlags flags = FHeader->Flags();
            flags.Exclude(hfExtendedHeader);
            FHeader->SetFlags(flags);
          }
        }
        FFrames->Read();
      }
    }
    if (FReadAudioInfo && fileSize >= 10) {
      file.SetPosition(0);
      FFileInfo->Read(file, FHeader->HasTag() && !FTagInChunk ? MeasureExistingTag(file) : 0);
    }
  } catch (...) {
    // Frames read before the failure must not outlive the failed read.
    FFrames->Clear();
    endReading();
    throw;
  }
  endReading();
}

// Whether the bytes after the header are an extended header: not when its
// size cannot be one and a frame identifier stands there instead.
bool TID3Controller::extendedHeaderFollows() {
  if (FStream->Size() < 14) return true;
  const std::uint8_t* p = FStream->Memory();
  bool frameID = true;
  for (int i = 0; i < 4; ++i)
    frameID = frameID && ((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9'));
  if (!frameID) return true;
  const std::uint32_t plain =
      (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  if (Version() == ive2_3) return plain == 6 || plain == 10;
  const std::uint32_t syncSafe = (p[0] & 0x7Fu) << 21 | (p[1] & 0x7Fu) << 14 | (p[2] & 0x7Fu) << 7 |
                                 (p[3] & 0x7Fu);
  return syncSafe >= 6 && syncSafe <= FStream->Size() && FStream->Size() > 4 && p[4] == 1;
}

// ---- versions -------------------------------------------------------------

namespace {

// The version a setting forces, if it forces one.
bool forcedVersion(TID3ForceVersion setting, TID3Version& version) {
  switch (setting) {
    case ifv2_2:
      version = ive2_2;
      return true;
    case ifv2_3:
      version = ive2_3;
      return true;
    case ifv2_4:
      version = ive2_4;
      return true;
    case ifvDontCare:
      break;
  }
  return false;
}

}  // namespace

TID3Version TID3Controller::ReadVersion() const {
  TID3Version v;
  if (forcedVersion(FReadVersionAs, v)) return v;
  v = Version();
  if (v < ive2_2) return ive2_2;
  if (v > ive2_4) return ive2_4;
  return v;
}

TID3Version TID3Controller::WriteVersion() const {
  TID3Version v;
  if (forcedVersion(FWriteVersionAs, v)) return v;
  v = Version();
  return (v == ive2_2 || v == ive2_3 || v == ive2_4) ? v : ive2_4;
}

namespace {

bool encodingFitsVersion(TID3ForceEncoding e, TID3ForceVersion v) {
  return !((e == ifeUTF_16BE || e == ifeUTF_8) && (v == ifv2_2 || v == ifv2_3));
}

}  // namespace

void TID3Controller::SetReadEncodingAs(TID3ForceEncoding e) {
  if (!encodingFitsVersion(e, FReadVersionAs)) Error("Encoding not supported in this version");
  FReadEncodingAs = e;
}

void TID3Controller::SetWriteEncodingAs(TID3ForceEncoding e) {
  if (!encodingFitsVersion(e, FWriteVersionAs)) Error("Encoding not supported in this version");
  FWriteEncodingAs = e;
}

void TID3Controller::ChangeToVersion(TID3Version version) {
  FFrames->ChangeToVersion(version);
  FHeader->ChangeToVersion(version);
  FExtendedHeader->ChangeToVersion(version);
}

// ---- events ---------------------------------------------------------------

void TID3Controller::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) ID3Event(ideID3Change, nullptr);
}

void TID3Controller::ID3Event(TID3Event event, TID3Frame* info) {
  if (FQuiet > 0) return;
  if ((event == ideFrameChange || event == ideFrameListChange) && FState.Empty()) FModified = true;
  if (FUpdateCount == 0 && OnID3Event) {
    if (FCheckRound) FCheckRound = nextCheckRound();
    OnID3Event(event, info);
  }
}

void TID3Controller::RegisterClient(void* listener, TActivateEvent handler) {
  FClients.emplace_back(listener, std::move(handler));
}

void TID3Controller::UnRegisterClient(void* listener) {
  auto it = std::find_if(FClients.begin(), FClients.end(),
                         [listener](const auto& c) { return c.first == listener; });
  if (it != FClients.end()) FClients.erase(it);
}

// ---- streams --------------------------------------------------------------

TID3Stream& TID3Controller::CurrentStream() {
  if (FScratchStream) return *FScratchStream;
  if (FState.Contains(icsUsingTempStream)) return TempStream();
  if (!FStream) throw std::logic_error("No tag pass is running");
  return *FStream;
}

TID3Stream* TID3Controller::SwapScratchStream(TID3Stream* stream) {
  std::swap(stream, FScratchStream);
  return stream;
}

TID3Stream& TID3Controller::TempStream() {
  if (!FTempStream) FTempStream = std::make_unique<TID3Stream>();
  return *FTempStream;
}

void TID3Controller::BeginUsingTempStream() {
  if (FState.Contains(icsUsingTempStream)) Error("Already using temp stream");
  if (!FStream) Error("No temp stream");
  TID3Stream& temp = TempStream();
  temp.CopyEncodingsFrom(*FStream);
  temp.SetPosition(0);
  if (FState.Contains(icsWriting)) temp.SetSize(0);
  FState.Include(icsUsingTempStream);
}

void TID3Controller::EndUsingTempStream() {
  if (!FState.Contains(icsUsingTempStream)) Error("Not using temp stream");
  FState.Exclude(icsUsingTempStream);
}

// ---- frames ---------------------------------------------------------------

TID3FrameClass TID3Controller::GetFrameClass(TID3FrameID member) {
  TID3FrameClass cls = FrameIDInfo(member).frameClass;
  if (cls == TID3FrameClass::fcNone) return TID3FrameClass::fcSkip;
  return cls;
}

void TID3Controller::CheckFrameClass(TID3FrameClass cls, TID3FrameID member) const {
  if (GetFrameClass(member) != cls)
    Error("Frame class '" + std::string(FrameClassName(cls)) +
          "' cannot be used to represent frame ID '" + FrameIDToText(member, 4) + "'");
}

bool TID3Controller::OwnsName(const std::string& name) const {
  const_cast<TID3Controller*>(this)->NameWaitingFrames();
  return FOwnedNames.count(name) != 0;
}

// In the order they were added, each as it would have been named then.
void TID3Controller::NameWaitingFrames() {
  // A frame being decoded from the tag read names nothing: what it would
  // name goes into an error message that the decoding drops.
  if (FQuiet > 0) return;
  while (FUnnamed > 0) {
    // Frames read and not yet decoded are named in their turn.
    if (!FOwned[FOwned.size() - FUnnamed]) FFrames->DecodeAll();
    TID3Frame& frame = *FOwned[FOwned.size() - FUnnamed];
    frame.FName = uniqueFrameName(frame);
    nameTaken(frame.FName);
    --FUnnamed;
  }
}

void TID3Controller::nameTaken(const std::string& name) { ++FOwnedNames[name]; }

// A freed name may be the candidate of several stems ("TIT22" is TIT2 number 2
// and TIT22 number 1); each stem whose search had passed it starts there again.
void TID3Controller::nameReleased(const std::string& name) {
  auto it = FOwnedNames.find(name);
  if (it == FOwnedNames.end()) return;
  if (--it->second > 0) return;
  FOwnedNames.erase(it);
  auto lower = [this](const std::string& stem, int number) {
    auto hint = FFreeNameFrom.find(stem);
    if (hint != FFreeNameFrom.end() && number < hint->second) hint->second = number;
  };
  lower(name, 1);
  std::size_t digits = 0;
  while (digits < name.size() && digits < 9 &&
         std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
    ++digits;
  for (std::size_t d = 1; d <= digits; ++d) {
    const std::size_t at = name.size() - d;
    if (name[at] == '0') continue;
    const int number = std::stoi(name.substr(at));
    if (number >= 2) lower(name.substr(0, at), number);
  }
}

void TID3Controller::OwnedFrameRenamed(const std::string& from, const std::string& to) {
  NameWaitingFrames();
  if (from == to) return;
  nameReleased(from);
  nameTaken(to);
}

std::string TID3Controller::uniqueFrameName(const TID3Frame& frame) {
  auto filter = [](const std::string& s) {
    std::string r;
    for (char c : s)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') r += c;
    return r;
  };
  // The identifier the frame was added with.
  std::string base = filter(FrameIDToText(frame.FNameMember, 4));
  if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) {
    base = frame.ClassName() + base;
    if (!base.empty() && base[0] == 'T') base.erase(0, 1);
    base = filter(base);
  }
  // The first of stem, stem2, stem3... that no owned frame bears; the search
  // starts where the last one for this stem ended.
  const std::string stem = FName + base;
  int& from = FFreeNameFrom.try_emplace(stem, 1).first->second;
  for (int i = from;; ++i) {
    std::string candidate = i == 1 ? stem : stem + std::to_string(i);
    if (FOwnedNames.count(candidate) == 0) {
      from = i;
      return candidate;
    }
  }
}

TID3Frame* TID3Controller::AddFrame(TID3FrameID member) {
  const bool reading = FState.Contains(icsReading);
  if (!FActive && !reading) Error("Controller is not active");
  std::unique_ptr<TID3Frame> owned = CreateFrameOfClass(GetFrameClass(member), this);
  TID3Frame* frame = owned.get();
  try {
    frame->Init(member, std::string());
    frame->FNameMember = frame->FFrameID;
    FOwned.push_back(std::move(owned));
    ++FUnnamed;
    frame->SetController(this);
  } catch (...) {
    if (!owned) DestroyFrame(frame);
    if (reading) return nullptr;
    throw;
  }
  return frame;
}

void TID3Controller::DestroyFrame(TID3Frame* frame) {
  NameWaitingFrames();
  for (auto it = FOwned.rbegin(); it != FOwned.rend(); ++it) {
    if (it->get() == frame) {
      nameReleased(frame->Name());
      std::unique_ptr<TID3Frame> doomed = std::move(*it);
      FOwned.erase(std::next(it).base());
      return;  // the frame leaves its list as it goes
    }
  }
}

bool TID3Controller::CanAddFrame(TID3FrameID member) {
  if (FState.Contains(icsReading)) return true;
  return FrameClassCanAddFrame(GetFrameClass(member), *this, member);
}

bool TID3Controller::HasFrame(TID3FrameID member) const { return FFrames->FindFrame(member); }

int TID3Controller::GetFrameCountFor(TID3FrameID member) const {
  int n = 0;
  if (!FFrames->MayHold(member)) return 0;
  for (int i = 0; i < FFrames->Count(); ++i)
    if (FFrames->MayBe(i, member) && FFrames->GetFrame(i)->FrameID() == member) ++n;
  return n;
}

bool TID3Controller::FindFirstFrame(TID3FrameID member, TID3Frame*& frame) const {
  frame = nullptr;
  return FindNextFrame(member, frame);
}

bool TID3Controller::FindNextFrame(TID3FrameID member, TID3Frame*& frame) const {
  if (!frame) {
    frame = FFrames->FindFrame(member);
    return frame != nullptr;
  }
  const int start = FFrames->IndexOf(frame) + 1;  // 0 when it is in no list
  for (int i = start; i < FFrames->Count(); ++i) {
    if (FFrames->MayBe(i, member) && FFrames->GetFrame(i)->FrameID() == member) {
      frame = FFrames->GetFrame(i);
      return true;
    }
  }
  frame = nullptr;
  return false;
}

void TID3Controller::EnsureExists(const TID3FrameIDs& members) {
  if (!FActive) Error("Controller is not active");
  for (int i = 0; i < kFrameIDCount; ++i) {
    const auto m = static_cast<TID3FrameID>(i);
    if (members.Contains(m) && !HasFrame(m) && GetFrameClass(m) != TID3FrameClass::fcSkip)
      AddFrame(m);
  }
}

// ---- commit ---------------------------------------------------------------

std::int64_t PaddingFor(std::int64_t oldSize, std::int64_t dataSize) {
  std::int64_t x;
  if (oldSize == 0) {
    x = 2048;
  } else {
    x = oldSize;
    while (x <= dataSize) x = x + x / 2 + 1;
    x -= dataSize;
    if (x < 2048) x = 2048;
  }
  const std::int64_t total = ((dataSize + x + 2047) / 2048) * 2048;
  return total - dataSize;
}

namespace {

// A tag cannot occupy more than the file holds, whatever its header declares.
std::int64_t tagAreaIn(TFileStream& file) {
  file.SetPosition(0);
  return std::min(MeasureExistingTag(file), file.Size());
}

bool endsWithID3v1(TFileStream& file, std::int64_t from) {
  const std::int64_t size = file.Size();
  if (size <= 128 || size - 128 < from) return false;
  char b[3] = {};
  file.SetPosition(size - 128);
  return file.Read(b, 3) == 3 && std::memcmp(b, "TAG", 3) == 0;
}

// Writes the file anew beside itself: tag bytes (or zeros) for the first
// areaSize bytes, then everything after the old tag (without a trailing ID3v1
// tag when asked, and without a tag appended to the file when the tag written
// is the one read from there); one rename replaces it.
void rebuildFile(const std::string& path, std::int64_t areaSize, const TMemoryStream* tag,
                 bool dropID3v1 = false, bool dropAppended = false) {
  TFileStream source(path, TFileStream::fmOpenRead);
  const std::int64_t oldSize = tagAreaIn(source);
  std::int64_t end = source.Size();
  if (dropID3v1 && endsWithID3v1(source, oldSize)) end -= 128;
  const TAppendedTag appended =
      dropAppended && oldSize == 0 ? LocateAppendedTag(source) : TAppendedTag();
  const std::int64_t cutFrom = appended.found ? std::min(appended.start, end) : end;
  const std::int64_t cutTo = appended.found ? appended.start + appended.size : end;
  AtomicFile out(path);
  TFileStream& dest = out.Stream();
  if (tag) {
    dest.WriteBuffer(tag->Memory(), areaSize);
  } else if (areaSize > 0) {
    dest.SetSize(areaSize);
    dest.SetPosition(areaSize);
  }
  source.SetPosition(oldSize);
  if (cutFrom > oldSize) dest.CopyFrom(source, cutFrom - oldSize);
  if (end > cutTo) {
    source.SetPosition(cutTo);
    dest.CopyFrom(source, end - cutTo);
  }
  if (int e = out.Commit()) {
    throw EID3Error("Cannot replace file \"" + path + "\". " + std::strerror(e));
  }
}

}  // namespace

void ResizeTagArea(const std::string& path, std::int64_t newSize) {
  {
    TFileStream probe(path, TFileStream::fmOpenRead);
    if (tagAreaIn(probe) == newSize) return;
  }
  rebuildFile(path, newSize, nullptr);
}

void TID3Controller::refuseUnreadableRest() const {
  if (!FUnreadableRest.empty())
    Error("The tag cannot be read to its end (" + FUnreadableRest +
          "); it is left as it is, as writing it would lose what follows");
}

// A commit's round of checks: it starts with the commit and ends with it,
// whichever way the commit ends.
std::uint64_t TID3Controller::nextCheckRound() {
  static std::atomic<std::uint64_t> rounds{0};
  return ++rounds;
}

class TCheckRoundScope {
 public:
  explicit TCheckRoundScope(TID3Controller& c) : c_(c) {
    c_.FCheckRound = TID3Controller::nextCheckRound();
  }
  ~TCheckRoundScope() { c_.FCheckRound = 0; }
  TCheckRoundScope(const TCheckRoundScope&) = delete;
  TCheckRoundScope& operator=(const TCheckRoundScope&) = delete;

 private:
  TID3Controller& c_;
};

void TID3Controller::SetReadOnly(bool readOnly) {
  if (FActive && readOnly != FReadOnly)
    throw EID3Error("A tag is made read-only or writable before it is opened");
  FReadOnly = readOnly;
}

void TID3Controller::refuseReadOnly() const {
  if (FReadOnly) throw EID3Error("The tag of \"" + FFileName + "\" was opened only to be read");
}

void TID3Controller::Commit() {
  if (!FActive) throw EID3Error("Controller is not active");
  refuseReadOnly();
  TCheckRoundScope round(*this);
  refuseUnreadableRest();
  if (FOptions.Contains(coRemoveEmptyFrames)) FFrames->RemoveEmptyFrames();
  FFrames->CheckFrames(FOptions.Contains(coAutoCorrect) ? heAutoCorrect : heRaise);
  // A correction can empty a frame; it is not written then either.
  if (FOptions.Contains(coRemoveEmptyFrames)) FFrames->RemoveEmptyFrames();
  writePass(TWriteMode::wmFit);
  FModified = false;
}

void TID3Controller::CommitAsNewTag(bool removeID3v1) {
  if (!FActive) throw EID3Error("Controller is not active");
  refuseReadOnly();
  TCheckRoundScope round(*this);
  refuseUnreadableRest();
  if (FOptions.Contains(coRemoveEmptyFrames)) FFrames->RemoveEmptyFrames();
  FFrames->CheckFrames(FOptions.Contains(coAutoCorrect) ? heAutoCorrect : heRaise);
  // A correction can empty a frame; it is not written then either.
  if (FOptions.Contains(coRemoveEmptyFrames)) FFrames->RemoveEmptyFrames();
  writePass(removeID3v1 ? TWriteMode::wmNewTagWithoutID3v1 : TWriteMode::wmNewTag);
  FModified = false;
}

std::uint32_t TID3Controller::crc32Of(TID3Stream& stream, std::int64_t from, std::int64_t to) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::int64_t at = from; at < to;) {
    const auto chunk = static_cast<uInt>(std::min<std::int64_t>(to - at, 1 << 30));
    crc = crc32(crc, stream.Memory() + at, chunk);
    at += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

// The extended header again at its place, the same size as before.
void TID3Controller::rewriteExtendedHeader(std::int64_t end) {
  const std::int64_t back = FStream->Position();
  FStream->SetPosition(10);
  FExtendedHeader->Write();
  if (FStream->Position() != end) Error("Extended header size changed");
  FStream->SetPosition(back);
}

// The 2.3 padding size field lies at offset 16. Under unsynchronisation it is
// replaced only when its bytes need no escaping (an FF byte is rare there);
// otherwise it keeps the zero written first.
void TID3Controller::patchPaddingSize() {
  const std::uint32_t padding = FExtendedHeader->SizeOfPadding();
  std::uint8_t b[4] = {static_cast<std::uint8_t>(padding >> 24),
                       static_cast<std::uint8_t>(padding >> 16),
                       static_cast<std::uint8_t>(padding >> 8), static_cast<std::uint8_t>(padding)};
  if (FHeader->Flags().Contains(hfUnsynchronisation) &&
      (b[0] == 0xFF || b[1] == 0xFF || b[2] == 0xFF ||
       (b[3] == 0xFF && FStream->Size() > 20 &&
        (FStream->Memory()[20] >= 0xE0 || FStream->Memory()[20] == 0))))
    return;
  std::memcpy(FStream->Memory() + 16, b, 4);
}

void TID3Controller::writePass(TWriteMode mode) {
  beginWriting();
  try {
    const TID3Version w = WriteVersion();
    const TEncodedTag encoded = encodeTag(w);
    placeTag(mode, w, encoded);
  } catch (...) {
    endWriting();
    throw;
  }
  endWriting();
}

// The header, the extended header and the frames into the tag stream, with the
// 2.3 CRC and unsynchronisation.
TID3Controller::TEncodedTag TID3Controller::encodeTag(TID3Version w) {
  FStream->InitAllowedEncodings(w, FWriteEncodingAs);
  FHeader->Write();
  const bool extended = FHeader->Flags().Contains(hfExtendedHeader) && w != ive2_2;
  // Its padding size and CRC describe the tag written, so they are filled in
  // once that is known; until then the padding field holds no FF byte.
  if (extended) {
    FExtendedHeader->SetSizeOfPadding(0);
    FExtendedHeader->Write();
  }
  const std::int64_t framesStart = FStream->Position();
  FFrames->Write();
  const bool crc = extended && FExtendedHeader->Flags().Contains(hefCRCDataPresent);
  if (crc && w == ive2_3) {
    // Version 2.3: over the frames alone, before unsynchronisation.
    FExtendedHeader->SetTotalFrameCRC(crc32Of(*FStream, framesStart, FStream->Size()));
    rewriteExtendedHeader(framesStart);
  }
  if (FHeader->Flags().Contains(hfUnsynchronisation) && w != ive2_4 && FStream->Size() > 10) {
    TMemoryStream scratch;
    FStream->SetPosition(10);
    EncodeUnsynchronisation(*FStream, scratch, FStream->Size() - 10);
    FStream->SetSize(10);
    FStream->SetPosition(10);
    scratch.SetPosition(0);
    FStream->CopyFrom(scratch, scratch.Size());
  }
  return {extended, crc};
}

// The encoded tag, padded to its area, into the file.
void TID3Controller::placeTag(TWriteMode mode, TID3Version w, const TEncodedTag& encoded) {
  std::int64_t oldSize = 0;
  TTagChunkPlace chunk;
  RecoverInterruptedRewrite(FFileName);
  {
    TFileStream probe(FFileName, TFileStream::fmOpenReadWrite);
    chunk = LocateTagChunk(probe);
    // A chunk cannot hold more than the file does, whatever it declares.
    const std::int64_t inChunk =
        std::min<std::int64_t>(chunk.size, std::max<std::int64_t>(chunk.cutEnd - chunk.start - 8, 0));
    if (mode == TWriteMode::wmFit) oldSize = chunk.container ? inChunk : tagAreaIn(probe);
  }
  const std::int64_t total = padTag(w, encoded.Extended, encoded.Crc, oldSize);

  // A small area is written over the old one, behind a record of its bytes
  // that undoes a write a power cut tore. A larger one is rebuilt like a
  // growing tag, so that the record, which holds the bytes twice, stays small.
  if (chunk.container) {
    WriteTagChunk(FFileName, FStream->Memory(), total);
  } else if (mode != TWriteMode::wmFit || total > oldSize || total > kMaxOverwriteBytes) {
    // A tag read from the end of the file is written at its start, where
    // every reader looks, and leaves its old place.
    rebuildFile(FFileName, total, FStream.get(), mode == TWriteMode::wmNewTagWithoutID3v1,
                FAppendedTag.found);
    FAppendedTag = TAppendedTag();
  } else {
    OverwriteInPlace(FFileName, 0, FStream->Memory(), total);
    RemoveLeftoverCopies(FFileName);
  }
}

// The padding after the frames, the sizes and the CRCs that depend on it, and
// the header written again; answers the tag's whole size.
std::int64_t TID3Controller::padTag(TID3Version w, bool extended, bool crc, std::int64_t oldSize) {
  const std::int64_t data = FStream->Size();
  std::int64_t padding = oldSize - data;
  if (padding < 1) padding = PaddingFor(oldSize, data);
  std::int64_t total = data + padding;
  if (total < oldSize) {
    padding += oldSize - total;
    total = oldSize;
  }
  // The whole new tag is finished before the file is touched, so a tag too
  // big for the format fails with the file as it was.
  if (total - 10 > 0x0FFFFFFF)
    FHeader->SetSize(0x10000000);
  else
    FHeader->SetSize(static_cast<std::uint32_t>(total - 10));
  FStream->SetPosition(data);
  FStream->WritePadding(static_cast<std::int32_t>(padding));
  if (extended && w == ive2_3) {
    FExtendedHeader->SetSizeOfPadding(static_cast<std::uint32_t>(padding));
    patchPaddingSize();
  } else if (crc) {
    // Version 2.4: over everything after the extended header, padding included.
    const std::int64_t start = 10 + FExtendedHeader->SizeFor(w);
    FExtendedHeader->SetTotalFrameCRC(crc32Of(*FStream, start, FStream->Size()));
    rewriteExtendedHeader(start);
  }
  FStream->SetPosition(0);
  FHeader->Write();
  return total;
}

void TID3Controller::Erase() {
  refuseReadOnly();
  const bool wasActive = FActive;
  Close();
  ResizeTagArea(FFileName, 0);
  if (wasActive) {
    Open();
    FModified = true;
  }
}

}  // namespace varlo::tags
