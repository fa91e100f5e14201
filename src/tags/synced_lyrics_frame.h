// Synchronised lyrics and text (SYLT): lines of text, each with the time at
// which it starts, in milliseconds or in MPEG frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace varlo::tags {

// The time stamp format byte of the frame.
enum TID3TimestampFormat : std::uint8_t {
  tfUnknown = 0,
  tfMPEGFrames = 1,
  tfMilliseconds = 2,
};

// The content type byte of the frame.
enum TID3SyncedContentType : std::uint8_t {
  sctOther = 0,
  sctLyrics = 1,
  sctTextTranscription = 2,
  sctMovement = 3,
  sctEvents = 4,
  sctChord = 5,
  sctTrivia = 6,
  sctWebpageURLs = 7,
  sctImageURLs = 8,
};

// One timed piece of text. By the frame's convention a text that starts a
// new line begins with a line feed.
struct TID3SyncedText {
  std::u16string Text;
  std::uint32_t Time = 0;
  bool operator==(const TID3SyncedText& o) const { return Text == o.Text && Time == o.Time; }
};

class TID3SyncedLyricsFrame : public TID3Frame {
 public:
  using TID3Frame::TID3Frame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcSyncedLyrics; }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError mode) override;
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  const std::string& Language() const { return FLanguage; }
  void SetLanguage(const std::string& value);
  TID3TimestampFormat TimestampFormat() const { return FTimestampFormat; }
  void SetTimestampFormat(TID3TimestampFormat value);
  TID3SyncedContentType ContentType() const { return FContentType; }
  void SetContentType(TID3SyncedContentType value);
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& value);
  const std::vector<TID3SyncedText>& Lines() const { return FLines; }
  void SetLines(const std::vector<TID3SyncedText>& value);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  // The first SYLT frame of the content type.
  static TID3SyncedLyricsFrame* Find(TID3Controller* controller, TID3SyncedContentType type);
  // The found one, or a new one of the content type with times in milliseconds.
  static TID3SyncedLyricsFrame* FindOrCreate(TID3Controller* controller,
                                             TID3SyncedContentType type);

 private:
  std::string FLanguage;
  TID3TimestampFormat FTimestampFormat = tfMilliseconds;
  TID3SyncedContentType FContentType = sctLyrics;
  std::u16string FDescription;
  std::vector<TID3SyncedText> FLines;
};

}  // namespace varlo::tags
