// The tag controller: names a file, reads its ID3v2 tag into frames when it
// becomes active, and writes the edited tag back on Commit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_info.h"
#include "frame.h"
#include "header.h"
#include "id3_stream.h"
#include "id3_types.h"

namespace varlo::tags {

class TID3Controller {
 public:
  using TActivateEvent = std::function<void(void* listener, TID3Controller* sender, bool active)>;

  explicit TID3Controller(const std::string& name = std::string());
  virtual ~TID3Controller();
  TID3Controller(const TID3Controller&) = delete;
  TID3Controller& operator=(const TID3Controller&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) {
    NameWaitingFrames();  // their names begin with the old one
    FName = name;
  }

  bool Active() const { return FActive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  // Activates from the file FileName names, which the caller has opened
  // already, so that it can go on reading it without opening it again.
  void Open(TStream& file);
  void Close() { SetActive(false); }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& path);

  void Commit();
  // Commits the tag as the only tag of the file: the old tag area is dropped,
  // and with removeID3v1 a trailing ID3v1 tag too. The file is rebuilt beside
  // itself and replaced in one step, so a failure leaves it as it was.
  void CommitAsNewTag(bool removeID3v1);
  void Erase();
  void ChangeToVersion(TID3Version version);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  virtual void ID3Event(TID3Event event, TID3Frame* info);
  virtual void RegisterClient(void* listener, TActivateEvent handler);
  virtual void UnRegisterClient(void* listener);

  // Called on every change made outside an update, and once when the last
  // EndUpdate ends one (a read pass is one update).
  std::function<void(TID3Event, TID3Frame*)> OnID3Event;

  // Versions and settings.
  TID3Version Version() const { return FHeader->Version(); }
  TID3Version ReadVersion() const;
  TID3Version WriteVersion() const;
  std::uint32_t TagSize() const { return FActive ? FHeader->Size() : 0; }
  // True when the file is a WAVE or AIFF file, whose tag lives in a chunk.
  bool TagInChunk() const { return FTagInChunk; }
  // Where the tag read lies when it was appended to the file, none at its
  // start; a commit then writes it at the start and removes it from the end.
  const TAppendedTag& AppendedTag() const { return FAppendedTag; }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  TID3ControllerOptions Options() const { return FOptions; }
  void SetOptions(TID3ControllerOptions o) { FOptions = o; }
  TID3ForceEncoding ReadEncodingAs() const { return FReadEncodingAs; }
  // UTF-16BE and UTF-8 are refused while the matching version is forced to 2.2
  // or 2.3: "Encoding not supported in this version".
  void SetReadEncodingAs(TID3ForceEncoding e);
  TID3ForceEncoding WriteEncodingAs() const { return FWriteEncodingAs; }
  // When set, a frame given a Unicode encoding keeps it when written with the
  // write encoding ifeAuto (UTF-8 becomes UTF-16 where the version lacks it).
  bool KeepUnicodeEncodings() const { return FKeepUnicodeEncodings; }
  void SetKeepUnicodeEncodings(bool keep) { FKeepUnicodeEncodings = keep; }
  void SetWriteEncodingAs(TID3ForceEncoding e);
  TID3ForceVersion ReadVersionAs() const { return FReadVersionAs; }
  void SetReadVersionAs(TID3ForceVersion v) { FReadVersionAs = v; }
  TID3ForceVersion WriteVersionAs() const { return FWriteVersionAs; }
  void SetWriteVersionAs(TID3ForceVersion v) { FWriteVersionAs = v; }
  // Whether a read also reads the audio's first frame for FileInfo (on by
  // default); a reader that wants only the frames spares the file that read.
  bool ReadAudioInfo() const { return FReadAudioInfo; }
  void SetReadAudioInfo(bool read) { FReadAudioInfo = read; }
  // A tag opened only to be read: its frames do not keep what they were read
  // as (which a write compares with, to give unchanged frames back byte for
  // byte), and Commit, CommitAsNewTag and Erase refuse. Set while inactive.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly);

  TID3Header& Header() { return *FHeader; }
  TID3ExtendedHeader& ExtendedHeader() { return *FExtendedHeader; }
  TID3Frames& Frames() { return *FFrames; }
  const TID3FileInfo& FileInfo() const { return *FFileInfo; }
  TID3ControllerStates State() const { return FState; }

  // Frame access.
  static TID3FrameClass GetFrameClass(TID3FrameID member);
  void CheckFrameClass(TID3FrameClass cls, TID3FrameID member) const;
  TID3Frame* AddFrame(TID3FrameID member);
  bool CanAddFrame(TID3FrameID member);
  bool HasFrame(TID3FrameID member) const;
  int FrameCount() const { return FFrames->Count(); }
  int GetFrameCountFor(TID3FrameID member) const;
  bool FindFirstFrame(TID3FrameID member, TID3Frame*& frame) const;
  bool FindNextFrame(TID3FrameID member, TID3Frame*& frame) const;
  void EnsureExists(const TID3FrameIDs& members);

  // ID3v1 exchange.
  bool CopyFromID3v1(bool overwrite);
  bool CopyToID3v1(bool overwrite);

  // For the header objects and the frames.
  TID3Stream& CurrentStream();
  void BeginUsingTempStream();
  void EndUsingTempStream();
  TID3Stream& TempStream();
  // While set, frames read and write this stream instead (a frame's body
  // made apart from any pass); returns the stream set before.
  TID3Stream* SwapScratchStream(TID3Stream* stream);
  [[noreturn]] void Error(const std::string& message) const;
  // Why the last read stopped before the end of the tag; empty when it read
  // it all. A commit would lose what lies beyond, so it is refused then.
  const std::string& UnreadableRest() const { return FUnreadableRest; }
  void NoteUnreadableRest(const std::string& why) { FUnreadableRest = why; }
  // Frees a frame this controller owns.
  void DestroyFrame(TID3Frame* frame);
  bool OwnsName(const std::string& name) const;
  // Names the frames added since names were last needed. A tag read names
  // none of its frames: most are never asked their name, and the index of
  // names costs more than the frames for a tag of thousands.
  void NameWaitingFrames();
  // Keeps the index of owned names up to date when a frame is renamed.
  void OwnedFrameRenamed(const std::string& from, const std::string& to);

 protected:
  virtual void DoOpen();
  virtual void DoClose();

 private:
  void readPass(TStream& file);
  bool extendedHeaderFollows();
  void refuseUnreadableRest() const;
  void refuseReadOnly() const;
  enum class TWriteMode { wmFit, wmNewTag, wmNewTagWithoutID3v1 };
  void writePass(TWriteMode mode);
  // Whether the tag written carries an extended header, and a CRC in it.
  struct TEncodedTag {
    bool Extended;
    bool Crc;
  };
  TEncodedTag encodeTag(TID3Version w);
  void placeTag(TWriteMode mode, TID3Version w, const TEncodedTag& encoded);
  std::int64_t padTag(TID3Version w, bool extended, bool crc, std::int64_t oldSize);
  static std::uint32_t crc32Of(TID3Stream& stream, std::int64_t from, std::int64_t to);
  void rewriteExtendedHeader(std::int64_t end);
  void patchPaddingSize();
  void beginReading();
  void endReading();
  void beginWriting();
  void endWriting();
  std::string uniqueFrameName(const TID3Frame& frame);
  void nameTaken(const std::string& name);
  void nameReleased(const std::string& name);
  friend class TID3Frames;
  friend class TID3Frame;
  friend class TCheckRoundScope;

  std::string FName;
  TID3ControllerStates FState;
  std::unique_ptr<TID3Stream> FStream;
  std::unique_ptr<TID3Stream> FTempStream;
  TID3Stream* FScratchStream = nullptr;
  std::unique_ptr<TID3Frames> FFrames;
  std::vector<std::pair<void*, TActivateEvent>> FClients;
  std::unique_ptr<TID3FileInfo> FFileInfo;
  std::unique_ptr<TID3Header> FHeader;
  std::unique_ptr<TID3ExtendedHeader> FExtendedHeader;
  bool FActive = false;
  std::string FFileName;
  bool FModified = false;
  std::string FUnreadableRest;
  bool FTagInChunk = false;
  TAppendedTag FAppendedTag;
  TID3ControllerOptions FOptions{coAutoCorrect, coRemoveEmptyFrames};
  TID3ForceEncoding FWriteEncodingAs = ifeAuto;
  bool FKeepUnicodeEncodings = false;
  bool FReadAudioInfo = true;
  bool FReadOnly = false;
  TID3ForceEncoding FReadEncodingAs = ifeAuto;
  TID3ForceVersion FReadVersionAs = ifvDontCare;
  TID3ForceVersion FWriteVersionAs = ifvDontCare;
  int FUpdateCount = 0;
  TStream* FOpenFrom = nullptr;
  // In the order they were added; a frame read and not yet decoded holds its
  // place with a null entry.
  std::vector<std::unique_ptr<TID3Frame>> FOwned;
  // Frames decoded from the tag read, until each takes its place in FOwned.
  std::vector<std::unique_ptr<TID3Frame>> FWaiting;
  // While a frame is decoded from the tag read: no names, no events.
  int FQuiet = 0;
  // While a commit runs, the round in which a frame found itself as read
  // stays true until the frame is written, so that it is encoded to compare
  // once, not once per check; 0 outside a commit. A new round starts
  // whenever the controller's listener runs, as it may change any frame.
  // Rounds are numbered across all controllers, so that a frame moved from
  // one to another never finds its old round again.
  std::uint64_t FCheckRound = 0;
  static std::uint64_t nextCheckRound();
  // How many of the last owned frames have no name yet.
  std::size_t FUnnamed = 0;
  // Names of the owned frames (with how many bear each), and for each name
  // stem the lowest number whose candidate may still be free: every candidate
  // below it is taken. Together they keep naming a frame constant in time.
  std::unordered_map<std::string, int> FOwnedNames;
  std::unordered_map<std::string, int> FFreeNameFrom;
};

// Padding of a rebuilt tag area, so that it totals a multiple of 2048 bytes.
std::int64_t PaddingFor(std::int64_t oldSize, std::int64_t dataSize);

// Replaces the tag area at the start of the file with newSize zero bytes,
// moving the audio; the file is rebuilt beside itself and renamed over.
void ResizeTagArea(const std::string& path, std::int64_t newSize);

}  // namespace varlo::tags
