// The copy between a file's ID3v1 tag (128 bytes at its end) and the frames.
#include <algorithm>
#include <cstring>
#include <string>

#include "content_frames.h"
#include "controller.h"
#include "id3_error.h"
#include "list_frames.h"
#include "term_finder.h"
#include "text_codec.h"
#include "text_frames.h"

namespace varlo::tags {

namespace {

// The decoded fields of the trailing block. A genre of 255 means no genre and a track of 0 means
// no track; both sides of the copy test these two values.
struct ID3v1Tag {
  std::u16string title, artist, album, year, comment;
  std::uint8_t genre = 255;
  std::uint8_t track = 0;
};

// The whole tag, starting with the three-byte mark, is the last 128 bytes of the file.
constexpr std::int64_t kBlock = 128;

// A field's text: up to its first zero byte; the padding spaces some
// writers leave are not part of the value.
std::u16string field(const std::uint8_t* b, std::size_t width) {
  // Example, width 30: "Abc  " followed by a zero stops n at 5, and the trailing spaces then bring
  // it to 3, so the value is "Abc". Spaces inside the text stay.
  std::size_t n = 0;
  while (n < width && b[n] != 0) ++n;
  while (n > 0 && b[n - 1] == ' ') --n;
  return AnsiToUnicode(b, n);
}

bool readID3v1(TFileStream& file, ID3v1Tag& tag) {
  // A file shorter than one block cannot end with a tag.
  if (file.Size() < kBlock) return false;
  std::uint8_t b[kBlock];
  file.SetPosition(file.Size() - kBlock);
  // Only the three-letter mark at the block's start identifies a tag. A short read counts as no
  // tag too.
  if (file.Read(b, kBlock) != kBlock || std::memcmp(b, "TAG", 3) != 0) return false;
  tag.title = field(b + 3, 30);
  tag.artist = field(b + 33, 30);
  tag.album = field(b + 63, 30);
  // The year is the four bytes 93–96; the comment runs 30 bytes, from 97 to 126.
  tag.year = field(b + 93, 4);
  tag.comment = field(b + 97, 30);
  tag.genre = b[127];
  // A zero at byte 125 marks byte 126 as the track number. The comment's field stops at that zero,
  // so the track byte never joins the comment text. With any other byte there, both bytes are
  // comment and there is no track.
  tag.track = b[125] == 0 ? b[126] : 0;
  return true;
}

// The text is cut to width characters before conversion, and at most width bytes are copied. No
// terminator is written: the caller's zeroed buffer supplies one when the value is shorter.
void put(std::uint8_t* b, const std::u16string& text, std::size_t width) {
  const std::string s = UnicodeToAnsi(text.substr(0, width));
  std::memcpy(b, s.data(), std::min(s.size(), width));
}

// Accepts plain decimal digits only, at most nine so the value fits an int. "2004" gives 2004.
// Empty text, "20a4" and a ten-digit string all give the fallback.
int toInt(const std::u16string& text, int fallback) {
  if (text.empty() || text.size() > 9) return fallback;
  int v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return fallback;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// The genre number a content type text names: "(17)", "17" or a genre name.
int genreOf(const std::u16string& text) {
  std::u16string t = text;
  if (t.size() > 2 && t[0] == u'(') {
    const auto close = t.find(u')');
    if (close != std::u16string::npos) {
      const int n = toInt(t.substr(1, close - 1), -1);
      if (n >= 0 && n < kGenreCount) return n;
      t = t.substr(close + 1);
    }
  }
  const int n = toInt(t, -1);
  if (n >= 0 && n < kGenreCount) return n;
  return GenreTextToID(t);
}

// Each byte is widened to one char16_t. It is given only digits and parentheses here.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

bool TID3Controller::CopyFromID3v1(bool overwrite) {
  if (!FActive) Error("Controller is not active");
  ID3v1Tag v1;
  {
    // The stream sits in its own scope so the file is closed before any frame is added.
    TFileStream file(FFileName, TFileStream::fmOpenRead);
    if (!readID3v1(file, v1)) return false;
  }
  // An existing frame is kept unless overwrite is set. A new frame is added even for an empty
  // value, and the text is set only when the frame is a text frame.
  auto setText = [&](TID3FrameID member, const std::u16string& value) {
    TID3Frame* f = Frames().FindFrame(member);
    if (f && !overwrite) return;
    if (!f) f = AddFrame(member);
    if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) t->SetText(value);
  };
  setText(fiTitle, v1.title);
  setText(fiLeadArtist, v1.artist);
  setText(fiAlbum, v1.album);
  // A missing year, an unparsable year or a year of 0 leaves both year frames untouched.
  if (const int year = toInt(v1.year, 0); year != 0) {
    // Version 2.4 gets a timestamp frame dated 1 January of the year; the other versions get a
    // number frame.
    if (WriteVersion() == ive2_4) {
      TID3Frame* f = Frames().FindFrame(fiRecordingTime);
      if (!f || overwrite) {
        if (!f) f = AddFrame(fiRecordingTime);
        TDateTime d = 0;
        // When the date cannot be encoded, the added frame keeps its initial value.
        if (TryEncodeDate(year, 1, 1, d)) static_cast<TID3TimestampFrame*>(f)->SetValue(d);
      }
    } else {
      TID3Frame* f = Frames().FindFrame(fiYear);
      if (!f || overwrite) {
        if (!f) f = AddFrame(fiYear);
        static_cast<TID3NumberFrame*>(f)->SetValue(static_cast<std::uint32_t>(year));
      }
    }
  }
  {
    TID3Frame* f = Frames().FindFrame(fiComment);
    if (!f || overwrite) {
      if (!f) f = AddFrame(fiComment);
      static_cast<TID3ContentFrame*>(f)->SetText(v1.comment);
    }
  }
  // Genre 17 becomes "(17)"; 255 becomes an empty content type.
  setText(fiContentType,
          v1.genre == 255 ? std::u16string() : u16("(" + std::to_string(v1.genre) + ")"));
  if (v1.track != 0) setText(fiTrackNum, u16(std::to_string(v1.track)));
  return true;
}

// The existing block is read as the starting values, and each frame fills its field in frame
// order. The block is written over the old tag when one was found, otherwise appended. Returns
// whether all 128 bytes were written.
bool TID3Controller::CopyToID3v1(bool overwrite) {
  if (!FActive) Error("Controller is not active");
  TFileStream file(FFileName, TFileStream::fmOpenReadWrite);
  ID3v1Tag v1;
  const bool had = readID3v1(file, v1);
  bool commentDone = false, yearDone = false;
  auto fill = [&](std::u16string& target, const std::u16string& value) {
    // A field is replaced only when overwrite is set or the field is still empty; the value is cut
    // to 30 characters.
    if (overwrite || target.empty()) target = value.substr(0, 30);
  };
  for (int i = 0; i < FrameCount(); ++i) {
    TID3Frame* f = Frames()[i];
    auto* text = dynamic_cast<TID3CustomTextFrame*>(f);
    switch (f->FrameID()) {
      case fiTitle:
        if (text) fill(v1.title, text->Text());
        break;
      case fiLeadArtist:
        if (text) fill(v1.artist, text->Text());
        break;
      case fiAlbum:
        if (text) fill(v1.album, text->Text());
        break;
      case fiComment:
        // Only the first comment frame in frame order is used.
        if (!commentDone) {
          if (auto* c = dynamic_cast<TID3ContentFrame*>(f)) fill(v1.comment, c->Text());
          commentDone = true;
        }
        break;
      case fiContentType:
        if (text && (overwrite || v1.genre == 255)) {
          const int g = genreOf(text->Text());
          // A genre outside 0–255 is stored as 255, that is, no genre.
          v1.genre = static_cast<std::uint8_t>(g >= 0 && g <= 255 ? g : 255);
        }
        break;
      case fiTrackNum:
        if (text && (overwrite || v1.track == 0)) {
          const std::u16string t = text->Text();
          // Only the part before "/" counts: "5/12" gives 5. Anything unparsable gives 0, which
          // means no track.
          const int n = toInt(t.substr(0, t.find(u'/')), 0);
          v1.track = static_cast<std::uint8_t>(n >= 0 && n <= 255 ? n : 0);
        }
        break;
      case fiYear:
      case fiRecordingTime:
        // The first of fiYear or fiRecordingTime in frame order decides. yearDone is set below
        // even when this frame was skipped.
        if (!yearDone && (overwrite || v1.year.empty())) {
          int year = 0;
          if (auto* n = dynamic_cast<TID3NumberFrame*>(f)) {
            // The value is capped at 9999 so it fits the four-byte field.
            year = static_cast<int>(std::min<std::uint32_t>(n->Value(), 9999));
          } else if (auto* d = dynamic_cast<TID3TimestampFrame*>(f)) {
            int m = 0, day = 0;
            DecodeDate(d->Value(), year, m, day);
          }
          char buf[8];
          // Padded to four digits: 987 becomes "0987". The buffer of 8 holds the digits and the
          // terminator.
          std::snprintf(buf, sizeof buf, "%04d", std::clamp(year, 0, 9999));
          v1.year = u16(buf);
        }
        if (f->FrameID() == fiYear || f->FrameID() == fiRecordingTime) yearDone = true;
        break;
      default:
        break;
    }
  }
  // Zeroing makes every short field end in zeros and leaves byte 125 zero unless the comment
  // reaches it.
  std::uint8_t b[kBlock] = {};
  std::memcpy(b, "TAG", 3);
  put(b + 3, v1.title, 30);
  put(b + 33, v1.artist, 30);
  put(b + 63, v1.album, 30);
  put(b + 93, v1.year, 4);
  put(b + 97, v1.comment, 30);
  // A comment of up to 28 bytes leaves byte 125 zero, so the track goes into byte 126. A 29- or
  // 30-byte comment fills byte 125 and the track is dropped.
  if (b[125] == 0) b[126] = v1.track;
  b[127] = v1.genre;
  file.SetPosition(had ? file.Size() - kBlock : file.Size());
  return file.Write(b, kBlock) == kBlock;
}

}  // namespace varlo::tags
