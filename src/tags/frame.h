// The abstract frame and the ordered frame list of a tag.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_ids.h"
#include "header.h"
#include "id3_stream.h"
#include "id3_types.h"
#include "string_list.h"

namespace varlo::tags {

class TID3Controller;
class TID3Frames;

class TID3Frame {
 public:
  // Frames are made by the controller's factory, which then calls Init.
  explicit TID3Frame(TID3Controller* owner);
  virtual ~TID3Frame();
  TID3Frame(const TID3Frame&) = delete;
  TID3Frame& operator=(const TID3Frame&) = delete;

  // Checks the member against the class and takes the identifier text.
  void Init(TID3FrameID member, const std::string& idText);

  // The class this object is, and whether it is (or derives from) another.
  virtual TID3FrameClass FrameClass() const = 0;
  virtual bool InheritsFrom(TID3FrameClass cls) const { return cls == FrameClass(); }
  std::string ClassName() const { return FrameClassName(FrameClass()); }

  // Virtual operations.
  virtual void ReadFrame() = 0;
  virtual void WriteFrame() = 0;
  virtual void ChangeToVersion(TID3Version) {}
  virtual bool SupportsVersion(TID3Version version) const;
  virtual bool GetIsEmpty() const { return true; }
  virtual bool IsDuplicateOf(const TID3Frame* later) const;
  virtual bool NeedsUnicode() const { return false; }
  virtual std::uint32_t GetFrameSize(TID3Encoding encoding) const = 0;
  virtual void UpdateFrameSize();
  virtual bool CheckFrame(TID3HandleError mode);
  virtual void Clear() { UpdateFrameSize(); }
  // Copies the base fields; subclasses copy their content first.
  virtual void Assign(const TID3Frame* source);

  bool IsEmpty() const { return GetIsEmpty(); }

  // Properties.
  TID3Encoding Encoding() const { return FEncoding; }
  void SetEncoding(TID3Encoding e);
  std::uint8_t EncryptionID() const { return FEncryptionID; }
  void SetEncryptionID(std::uint8_t v) { FEncryptionID = v; }
  TID3FrameHeaderFlags Flags() const { return FFlags; }
  void SetFlags(TID3FrameHeaderFlags flags);
  TID3FrameID FrameID() const { return FFrameID; }
  void SetFrameID(TID3FrameID member);
  std::string FrameName() const;
  void SetFrameName(const std::string& text);
  std::uint8_t GroupID() const { return FGroupID; }
  void SetGroupID(std::uint8_t v) { FGroupID = v; }
  int Index() const;
  void SetIndex(int index);
  TID3Controller* Controller() const { return FController; }
  void SetController(TID3Controller* controller);
  std::uint32_t FrameSize() const { return FFrameSize; }
  std::uint32_t DataLengthIndicator() const { return FDataLengthIndicator; }
  std::uint32_t DecompressedSize() const { return FDecompressedSize; }
  TID3Frames* List() const { return FFrames; }

  // The component name, unique among the controller's objects.
  const std::string& Name() const;
  void SetName(const std::string& name);
  TID3Controller* Owner() const { return FOwner; }

  std::string FrameIDTextFor(TID3Version version) const;

  // Reads the header rest and the body at the stream position (the
  // identifier has been read); writes identifier, header rest and body.
  // False when the body could not be decoded: the frame then holds the body
  // bytes, for the list to keep them in a raw frame.
  bool ReadFromTag(TID3Version version);
  void WriteToTag(TID3Version version);

  // True while the content is what the last read found: a commit in the
  // version it was read in then writes the body bytes exactly as they were.
  bool IsUnchanged() const;
  // True when a commit in that version writes the frame exactly as read.
  bool IsUnchangedIn(TID3Version version) const;
  // True when the flags read ask for more bytes than the frame holds: it is
  // kept as read, and left out of a tag of another version.
  bool FlagsBroken() const { return FFlagsBroken; }

  [[noreturn]] void FrameError(const std::string& message) const;

 protected:
  TID3Stream& Stream() const;
  void CheckFrameID(TID3FrameID member) const;
  void CheckFrameIDText(const std::string& text) const;
  int ReadEncoding();
  int WriteEncoding();
  void RefreshFrameSize();
  void Changed();
  // Notes what a read found, for IsUnchanged.
  virtual void rememberRead(TID3Version version, const std::uint8_t* body, std::size_t size);
  // Whether the content is still what the read found; then the body as read
  // into body, unless that is null.
  virtual bool unchangedBody(TID3Version version, std::vector<std::uint8_t>* body) const;

  TID3Controller* FController = nullptr;
  TID3Frames* FFrames = nullptr;
  TID3FrameID FFrameID = fiUnknownFrame;
  std::string FFrameIDStr;
  std::uint32_t FFrameSize = 0;
  std::uint32_t FDataLengthIndicator = 0;
  std::uint32_t FDecompressedSize = 0;
  TID3Encoding FEncoding = ienISO_8859_1;
  std::uint8_t FEncryptionID = 0;
  TID3FrameHeaderFlags FFlags;
  std::uint8_t FGroupID = 0;

 private:
  friend class TID3Frames;
  friend class TID3Controller;
  // Whether the frame whose identifier was just read can be decoded later
  // from its bytes alone (it fits, and is neither compressed, encrypted nor
  // unsynchronised): then its size after the identifier, and whether a
  // commit in this version writes its header as it stands. The position
  // stays where it was.
  static bool PlainFrameAt(TID3Stream& s, TID3Version version, std::uint32_t& length,
                           bool& headerAsWritten);
  void writeHeaderRest(TID3Version version, std::uint32_t size);
  // The body this frame writes in an encoding, made apart from any pass.
  bool encodeBodyInto(TID3Encoding encoding, TID3Stream& scratch) const;
  void writeBody(TID3Version version, const std::vector<std::uint8_t>& body);
  TID3Controller* FOwner;
  // What the last read found: the version, the encoding, a digest of the
  // body as this frame would write it, and the bytes themselves when those
  // differ from what it would write.
  // The flag bytes as read, written again while the flags are the ones read:
  // bits the library has no name for stay too.
  TID3Version FFlagsReadIn = iveLowerThan2_2;
  TID3FrameHeaderFlags FReadFlags;
  std::uint8_t FReadFlagBytes[2] = {0, 0};
  bool FFlagsBroken = false;
  bool FHasReadImage = false;
  TID3Version FReadVersion = iveLowerThan2_2;
  TID3Encoding FReadEncoding = ienISO_8859_1;
  std::size_t FReadDigest = 0;
  bool FReadBodyKept = false;
  // A body this frame cannot write again (a language that is not three
  // letters, say) is as read until a change is made to the frame.
  bool FReadUnencodable = false;
  bool FChangedSinceRead = false;
  std::vector<std::uint8_t> FReadBody;
  // The commit's round of checks in which the frame last found itself as
  // read, and its body as read then, for the write that follows.
  mutable std::uint64_t FAsReadRound = 0;
  mutable std::vector<std::uint8_t> FAsReadBody;
  std::string FName;
  // The identifier its name is made from: the one it was added with.
  TID3FrameID FNameMember = fiUnknownFrame;
};

class TID3Frames : public TID3Base {
 public:
  explicit TID3Frames(TID3Controller* controller) : TID3Base(controller) {}
  ~TID3Frames() override;

  void Add(TID3Frame* frame);
  void Remove(TID3Frame* frame);
  void Clear();
  TID3Frame* FindFrame(TID3FrameID member) const;
  TID3Frame* FindFrame(const std::string& name) const;
  TID3Frame* FrameByID(TID3FrameID member) const;
  TID3Frame* FrameByName(const std::string& name) const;
  void GetFrameNames(std::vector<std::string>& names) const;
  TID3FrameIDs GetFrameIDs() const;
  int IndexOf(const TID3Frame* frame) const;
  int Count() const { return static_cast<int>(FList.size()); }
  // A frame still held as its bytes in the tag read is decoded here, on first use.
  TID3Frame* GetFrame(int index) const;
  void SetFrame(int index, const TID3Frame* source) { GetFrame(index)->Assign(source); }
  TID3Frame* operator[](int index) const { return GetFrame(index); }
  bool CheckFrames(TID3HandleError mode);
  bool CheckIsUnique(const TID3Frame* frame) const;
  void RemoveEmptyFrames();
  void ChangeToVersion(TID3Version version) override;
  void Assign(const TID3Frames& other);

  // Whether the frame at the index may be of the member, decoding nothing:
  // false means it is not.
  bool MayBe(int index, TID3FrameID member) const {
    const TSlot& s = FList.at(static_cast<std::size_t>(index));
    if (s.frame) return s.frame->FrameID() == member;
    return s.Member() == member || member == fiUnknownFrame;
  }
  // Whether a frame of the member may be in the list, decoding nothing:
  // false when every frame is still its bytes and none has the member's
  // identifier, so that looking for what a large tag lacks visits nothing.
  bool MayHold(TID3FrameID member) const {
    if (member == fiUnknownFrame || FUndecoded != FList.size()) return true;
    return FUndecodedOf[static_cast<std::size_t>(member)] != 0;
  }
  // Decodes every frame still held as its bytes, and gives each decoded
  // frame its place among the controller's frames.
  void DecodeAll() { placeRead(true); }

  void Read() override;
  void Write() override;
  void Reset() override { Clear(); }

 private:
  friend class TID3Frame;
  friend class TID3Controller;
  // A frame of the list. One read from a tag whose bytes alone say what it
  // is stays those bytes (frame is null) until something asks for it; its
  // place among the controller's frames is then held by a null entry.
  struct TSlot {
    TSlot() : at(0), length(0), member(0), verbatim(0) {}
    static constexpr std::uint32_t kLimit = 1u << 28;  // the size a tag can declare
    TID3Frame* frame = nullptr;
    // Where the identifier starts in the tag read; once the frame is decoded
    // and waits for its place among the controller's frames, its index among
    // those waiting.
    std::uint64_t at : 28;
    // Identifier, header and body; 0 once the frame has its place.
    std::uint64_t length : 28;
    std::uint64_t member : 7;
    // Whether a commit in the version read writes exactly these bytes.
    std::uint64_t verbatim : 1;
    TID3FrameID Member() const { return static_cast<TID3FrameID>(member); }
    bool Placed() const { return frame && length == 0; }
  };
  static_assert(kFrameIDCount <= 128, "a slot keeps the member in 7 bits");
  void moveFrame(TID3Frame* frame, int to);
  void notify();
  void keepRaw(TID3Frame* frame);
  TID3Frame* decode(std::size_t index) const;
  void placeRead(bool decodeAll) const;
  static void copyRaw(TID3Frame& raw, TID3Frame& frame, TID3Version version);
  bool clearAsRead();
  void writeAsRead(const TSlot& slot);
  mutable std::vector<TSlot> FList;
  // The tag read, while frames lie undecoded in it, and its version.
  mutable std::unique_ptr<TID3Stream> FImage;
  TID3Version FImageVersion = iveLowerThan2_2;
  // Slots not yet holding a frame in its place: undecoded or waiting.
  mutable std::size_t FUnplaced = 0;
  // Slots still holding only bytes, in all and by member.
  mutable std::size_t FUndecoded = 0;
  mutable std::array<std::uint32_t, kFrameIDCount> FUndecodedOf{};
  // True while the list holds the controller's frames in the order it owns them.
  bool FMirrorsOwned = true;
};

}  // namespace varlo::tags
