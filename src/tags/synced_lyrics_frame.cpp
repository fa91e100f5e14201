/*
 * Reads and writes the SYLT frame: the encoding byte, a language, the timestamp format and content
 * type bytes, a descriptor, and then one text and 4-byte time pair per line. ReadFrame reads each
 * text through readEntryText, so that UTF-16 texts lacking a byte-order mark still decode.
 * GetFrameSize must count exactly the bytes WriteFrame emits. Setters call UpdateFrameSize only
 * when the value really changes. Find and FindOrCreate pick a frame by content type.
 */
#include "synced_lyrics_frame.h"

#include "content_frames.h"
#include "frame_lookup.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

// Some taggers give only the first UTF-16 text of the frame its byte-order
// mark; a text without one is read in the order of the last mark seen, as
// mutagen reads it, instead of being lost with every text after it.
void readEntryText(TID3Stream& s, bool& bigEndian, std::u16string& text) {
  // Other encodings, or fewer than two bytes left, go to the ordinary reader.
  if (s.SourceEncoding() != ienUTF_16 || s.BytesTillEndOfFrame() < 2) {
    s.ReadStringEnc(text);
    return;
  }
  const std::int64_t at = s.Position();
  std::uint8_t b[2] = {0, 0};
  s.Read(b, 2);
  const bool little = b[0] == 0xFF && b[1] == 0xFE, big = b[0] == 0xFE && b[1] == 0xFF;
  if (little || big) {
    bigEndian = big;
    // With a mark, the stream is rewound so ReadStringEnc reads the mark itself. Its byte order is
    // kept for later texts.
    s.SetPosition(at);
    s.ReadStringEnc(text);
    return;
  }
  // Without a mark, the two bytes just read are the first code unit. For example, 0x41 0x00 in
  // little-endian order gives 'A'.
  text.clear();
  for (;;) {
    const char16_t u = bigEndian ? static_cast<char16_t>((b[0] << 8) | b[1])
                                 : static_cast<char16_t>((b[1] << 8) | b[0]);
    // A zero unit is the terminator, and it has already been consumed.
    if (u == 0) return;
    text.push_back(u);
    // A frame that ends without a terminator keeps the text read so far.
    if (s.BytesTillEndOfFrame() < 2 || s.Read(b, 2) != 2) return;
  }
}

}  // namespace

void TID3SyncedLyricsFrame::ReadFrame() {
  TID3Stream& s = Stream();
  if (!s.CanRead(1)) return;
  ReadEncoding();
  s.ReadLanguage(FLanguage);
  std::uint8_t b = 0;
  if (s.ReadByte(b) == 1) FTimestampFormat = static_cast<TID3TimestampFormat>(b);
  if (s.ReadByte(b) == 1) FContentType = static_cast<TID3SyncedContentType>(b);
  // Until some text carries a mark, unmarked texts are read little-endian.
  bool bigEndian = false;
  readEntryText(s, bigEndian, FDescription);
  // A text without its four time bytes is a torn end of the frame, not a line.
  while (s.BytesTillEndOfFrame() > 0) {
    TID3SyncedText line;
    readEntryText(s, bigEndian, line.Text);
    // The line is dropped and reading stops there.
    if (!s.CanRead(4) || s.BytesTillEndOfFrame() < 4) break;
    s.ReadFixedNumber(line.Time);
    FLines.push_back(std::move(line));
  }
}

void TID3SyncedLyricsFrame::WriteFrame() {
  TID3Stream& s = Stream();
  WriteEncoding();
  s.WriteLanguage(FLanguage);
  s.WriteByte(FTimestampFormat);
  s.WriteByte(FContentType);
  s.WriteStringEnc(FDescription);
  s.WriteTerminatorEnc();
  for (const TID3SyncedText& line : FLines) {
    s.WriteStringEnc(line.Text);
    s.WriteTerminatorEnc();
    s.WriteFixedNumber(line.Time);
  }
}

std::uint32_t TID3SyncedLyricsFrame::GetFrameSize(TID3Encoding encoding) const {
  const int terminator = TerminatorLength(encoding);
  // 6 is the encoding byte, 3 language bytes, the timestamp format and the content type. If each
  // character and the terminator take one byte, a description "ab" and one line "x" give 6+2+1 +
  // 1+1+4 = 15.
  std::uint64_t size = 6 + EncodedTextLength(FDescription, encoding) + terminator;
  for (const TID3SyncedText& line : FLines)
    size += EncodedTextLength(line.Text, encoding) + terminator + 4;
  return static_cast<std::uint32_t>(size);
}

// A frame with only a language, or only format bytes, still counts as empty.
bool TID3SyncedLyricsFrame::GetIsEmpty() const { return FLines.empty() && FDescription.empty(); }

bool TID3SyncedLyricsFrame::NeedsUnicode() const {
  if (TextNeedsUnicode(FDescription)) return true;
  for (const TID3SyncedText& line : FLines)
    if (TextNeedsUnicode(line.Text)) return true;
  return false;
}

// One per language and descriptor, as for the unsynchronised lyrics; and per
// content type, since taggers give lyrics and chords the same language and an
// empty descriptor, and neither may be lost.
bool TID3SyncedLyricsFrame::IsDuplicateOf(const TID3Frame* later) const {
  if (!later || !later->InheritsFrom(TID3FrameClass::fcSyncedLyrics)) return false;
  // Frames of this class under another frame ID are never duplicates.
  if (later->FrameID() != FFrameID) return false;
  const auto* f = static_cast<const TID3SyncedLyricsFrame*>(later);
  return f->FLanguage == FLanguage && f->FDescription == FDescription &&
         f->FContentType == FContentType;
}

bool TID3SyncedLyricsFrame::CheckFrame(TID3HandleError mode) {
  bool corrected = false;
  const bool ok = CheckLanguageField(*this, FLanguage, mode, corrected);
  // A corrected language can change the frame's size.
  if (corrected) RefreshFrameSize();
  return ok;
}

void TID3SyncedLyricsFrame::Clear() {
  FLanguage.clear();
  FTimestampFormat = tfMilliseconds;
  FContentType = sctLyrics;
  FDescription.clear();
  FLines.clear();
  TID3Frame::Clear();
}

void TID3SyncedLyricsFrame::Assign(const TID3Frame* source) {
  // A source of another class brings over only what the base Assign copies.
  if (source && source->InheritsFrom(TID3FrameClass::fcSyncedLyrics)) {
    const auto* f = static_cast<const TID3SyncedLyricsFrame*>(source);
    FLanguage = f->FLanguage;
    FTimestampFormat = f->FTimestampFormat;
    FContentType = f->FContentType;
    FDescription = f->FDescription;
    FLines = f->FLines;
  }
  TID3Frame::Assign(source);
}

void TID3SyncedLyricsFrame::SetLanguage(const std::string& value) {
  // Unchanged values skip the size update.
  if (value == FLanguage) return;
  FLanguage = value;
  UpdateFrameSize();
}

void TID3SyncedLyricsFrame::SetTimestampFormat(TID3TimestampFormat value) {
  if (value == FTimestampFormat) return;
  FTimestampFormat = value;
  UpdateFrameSize();
}

void TID3SyncedLyricsFrame::SetContentType(TID3SyncedContentType value) {
  if (value == FContentType) return;
  FContentType = value;
  UpdateFrameSize();
}

void TID3SyncedLyricsFrame::SetDescription(const std::u16string& value) {
  if (value == FDescription) return;
  FDescription = value;
  UpdateFrameSize();
}

void TID3SyncedLyricsFrame::SetLines(const std::vector<TID3SyncedText>& value) {
  if (value == FLines) return;
  FLines = value;
  UpdateFrameSize();
}

bool TID3SyncedLyricsFrame::CanAddFrame(TID3Controller&, TID3FrameID member) {
  return member == fiSyncedLyrics;
}

TID3SyncedLyricsFrame* TID3SyncedLyricsFrame::Find(TID3Controller* controller,
                                                   TID3SyncedContentType type) {
  return FindFrameOf<TID3SyncedLyricsFrame>(
      controller, fiSyncedLyrics, TID3FrameClass::fcSyncedLyrics,
      [type](const TID3SyncedLyricsFrame& f) { return f.ContentType() == type; });
}

TID3SyncedLyricsFrame* TID3SyncedLyricsFrame::FindOrCreate(TID3Controller* controller,
                                                           TID3SyncedContentType type) {
  if (!controller) throw EID3Error("No controller specified");
  if (TID3SyncedLyricsFrame* f = Find(controller, type)) return f;
  auto* f =
      AddFrameOf<TID3SyncedLyricsFrame>(controller, fiSyncedLyrics, TID3FrameClass::fcSyncedLyrics);
  // The other fields keep their defaults, including times in milliseconds.
  f->FContentType = type;
  return f;
}

}  // namespace varlo::tags
