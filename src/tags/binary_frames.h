// Frames whose body is held as raw bytes: the binary frame and the skipped
// frame that keeps frames the library does not interpret.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_block.h"
#include "frame.h"

namespace varlo::tags {

class TID3BinaryFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcBinary; }
  bool InheritsFrom(TID3FrameClass cls) const override {
    return cls == TID3FrameClass::fcBinary || TID3Frame::InheritsFrom(cls);
  }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override { return FData.empty(); }
  bool IsDuplicateOf(const TID3Frame* later) const override;
  std::uint32_t GetFrameSize(TID3Encoding) const override {
    return static_cast<std::uint32_t>(FData.size());
  }
  bool CheckFrame(TID3HandleError) override { return true; }
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  virtual void ReadData(std::uint32_t count);
  virtual void WriteData();
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;

  // False when no data is given but a size above 0.
  bool SetData(const void* data, std::uint32_t size);
  // Shares the bytes; nothing is copied.
  void SetData(TByteBlock data);
  bool GetData(void* data, std::uint32_t size) const;
  std::uint32_t DataSize() const { return static_cast<std::uint32_t>(FData.size()); }
  const TByteBlock& Data() const { return FData; }
  // Takes the body bytes of a frame read from a tag of that version.
  void TakeReadBody(std::vector<std::uint8_t>& body, TID3Version version);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3BinaryFrame* Find(TID3Controller* controller, TID3FrameID member);
  static TID3BinaryFrame* FindOrCreate(TID3Controller* controller, TID3FrameID member);

 protected:
  // The data ends the body and is never changed in place, so it is told
  // unchanged by identity: a large picture is neither copied nor encoded
  // again to find out.
  void rememberRead(TID3Version version, const std::uint8_t* body, std::size_t size) override;
  bool unchangedBody(TID3Version version, std::vector<std::uint8_t>* body) const override;

  TByteBlock FData;
  TByteBlock FReadData;
};

class TID3SkipFrame : public TID3BinaryFrame {
 public:
  using TID3BinaryFrame::TID3BinaryFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcSkip; }
  bool InheritsFrom(TID3FrameClass cls) const override {
    return cls == TID3FrameClass::fcSkip || TID3BinaryFrame::InheritsFrom(cls);
  }
  void ChangeToVersion(TID3Version version) override;
};

}  // namespace varlo::tags
