/*
 * Maps the tool's named fields onto the ID3 frames of one tag, and reads or writes them through
 * the tag library's frame classes. memberOf picks the frame for a field and a version: for the
 * year, the recording-time frame in 2.4 and the year frame before it. ReadCommonField goes by the
 * version the tag was read as, and the writers by the version it will be written as. Each writer
 * finds or creates a frame, sets its text, then picks the encoding through ChooseEncodingFor. An
 * empty value removes the frames. Refusals are raised as EID3Error with a message for the user.
 */
#include "common_frames.h"

#include <cstring>

#include "tags/content_frames.h"
#include "tags/id3_error.h"
#include "tags/list_frames.h"
#include "tags/picture_frame.h"
#include "tags/text_codec.h"
#include "tags/text_frames.h"
#include "tags/user_url_frames.h"

using namespace varlo::tags;

namespace varlo::tools {
namespace {

// Every enumerator returns inside the switch, so fiErrorFrame comes back only for a value outside
// the enum.
TID3FrameID memberOf(TCommonField field, TID3Version version) {
  switch (field) {
    case TCommonField::Title:
      return fiTitle;
    case TCommonField::Artist:
      return fiLeadArtist;
    case TCommonField::Album:
      return fiAlbum;
    case TCommonField::Year:
      return version == ive2_4 ? fiRecordingTime : fiYear;
    case TCommonField::Track:
      return fiTrackNum;
    case TCommonField::Genre:
      return fiContentType;
    case TCommonField::Comment:
      return fiComment;
    case TCommonField::Lyrics:
      return fiUnsyncedLyrics;
    case TCommonField::Picture:
      return fiPicture;
  }
  return fiErrorFrame;
}

void removeMember(TID3Controller& tag, TID3FrameID member) {
  // The loop runs backwards, so destroying a frame does not shift the indexes that are still to be
  // visited.
  for (int i = tag.FrameCount() - 1; i >= 0; --i) {
    if (tag.Frames()[i]->FrameID() == member) tag.DestroyFrame(tag.Frames()[i]);
  }
}

// Tells the picture type from the leading signature bytes of JPEG, PNG and GIF. Any other bytes
// give an empty string, which WriteFrontCover refuses.
std::string mimeOf(const std::string& b) {
  if (b.size() >= 3 && std::memcmp(b.data(), "\xFF\xD8\xFF", 3) == 0) return "image/jpeg";
  if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1A\n", 8) == 0) return "image/png";
  if (b.size() >= 6 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
    return "image/gif";
  return "";
}

}  // namespace

void ChooseEncodingFor(TID3Frame* frame, const std::u16string& text) {
  bool ascii = true;
  // A single code unit at 0x80 or above makes the whole frame UTF-8. An empty text counts as
  // ASCII.
  for (char16_t c : text) ascii = ascii && c < 0x80;
  frame->SetEncoding(ascii ? ienISO_8859_1 : ienUTF_8);
}

std::string ReadCommonField(TID3Controller& tag, TCommonField field) {
  const TID3Version v = tag.ReadVersion();
  switch (field) {
    case TCommonField::Year: {
      // Either form of the year: the one of the tag's version first.
      for (TID3FrameID m : {memberOf(field, v), fiRecordingTime, fiYear}) {
        TID3Frame* f = nullptr;
        if (tag.FindFirstFrame(m, f)) {
          // A frame with that id that is not a text frame is passed over, and the next id is
          // tried.
          if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) return ToUtf8(t->Text());
        }
      }
      return "";
    }
    case TCommonField::Comment:
    case TCommonField::Lyrics: {
      TID3ContentFrame* f = TID3ContentFrame::Find(&tag, memberOf(field, v));
      return f ? ToUtf8(f->Text()) : "";
    }
    case TCommonField::Picture: {
      // Only the front cover counts. A tag that holds other pictures only, or an empty cover
      // frame, reads as empty.
      TID3PictureFrame* f = TID3PictureFrame::Find(&tag, ptCoverFront);
      // Example: a JPEG of 20000 bytes reads as "image/jpeg, 20000 bytes".
      return f && !f->IsEmpty() ? f->MIMEType() + ", " + std::to_string(f->DataSize()) + " bytes"
                                : "";
    }
    default: {
      TID3Frame* f = nullptr;
      if (!tag.FindFirstFrame(memberOf(field, v), f)) return "";
      auto* t = dynamic_cast<TID3CustomTextFrame*>(f);
      if (!t) return "";
      // Several values of a 2.4 frame, as players list them.
      std::string all;
      // Example: the values "A" and "B" give "A; B"; a frame with no values gives an empty string.
      for (const std::u16string& value : t->Values()) all += (all.empty() ? "" : "; ") + ToUtf8(value);
      return all;
    }
  }
}

void WriteCommonField(TID3Controller& tag, TCommonField field, const std::string& utf8) {
  // The write version can differ from the version the tag was read as, and the frame ids follow
  // the one that will be saved.
  const TID3Version v = tag.WriteVersion();
  const TID3FrameID member = memberOf(field, v);
  const std::u16string text = FromUtf8(utf8);
  // Removing a year also removes the frame of the other form, so no year of either kind is left
  // behind.
  if (text.empty()) {
    removeMember(tag, member);
    if (field == TCommonField::Year) removeMember(tag, v == ive2_4 ? fiYear : fiRecordingTime);
    return;
  }
  switch (field) {
    case TCommonField::Comment:
    case TCommonField::Lyrics: {
      TID3ContentFrame* f = TID3ContentFrame::FindOrCreate(&tag, member);
      // A content frame needs a three-letter language. A frame without a valid one gets "eng"; a
      // valid one that is already there is kept.
      if (f->Language().size() != 3) f->SetLanguage("eng");
      f->SetText(text);
      // The description goes into the check with the text, because both are stored in the frame's
      // one encoding.
      ChooseEncodingFor(f, f->Description() + text);
      return;
    }
    case TCommonField::Picture:
      throw EID3Error("the picture is set from a file");
    case TCommonField::Artist:
    case TCommonField::Genre: {
      TID3SimpleListFrame* f = TID3SimpleListFrame::FindOrCreate(&tag, member);
      // The list is cleared first, so the value replaces every earlier artist or genre instead of
      // being added to them.
      f->List().Clear();
      f->List().Add(text);
      ChooseEncodingFor(f, text);
      return;
    }
    case TCommonField::Year: {
      // One year frame, of the form the version holds.
      removeMember(tag, v == ive2_4 ? fiYear : fiRecordingTime);
      // An existing frame of the version's form is reused; otherwise a new one is added.
      TID3Frame* f = tag.FindFirstFrame(member, f) ? f : tag.AddFrame(member);
      auto* t = dynamic_cast<TID3CustomTextFrame*>(f);
      t->SetText(text);
      // SetText keeps only a value the frame accepts, so a text that comes back changed means the
      // value was refused.
      if (t->Text() != text) throw EID3Error("not a year (YYYY or YYYY-MM-DD): " + utf8);
      ChooseEncodingFor(f, text);
      return;
    }
    default: {
      TID3TextFrame* f = TID3TextFrame::FindOrCreate(&tag, member);
      f->SetText(text);
      ChooseEncodingFor(f, text);
      return;
    }
  }
}

void WriteFrontCover(TID3Controller& tag, const std::string& bytes) {
  const std::string mime = mimeOf(bytes);
  // The check runs before any frame is touched, so bytes that are not a picture leave the tag
  // unchanged.
  if (mime.empty()) throw EID3Error("not a JPEG, PNG or GIF picture");
  TID3PictureFrame* f = TID3PictureFrame::FindOrCreate(&tag, ptCoverFront);
  f->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  f->SetMIMEType(mime);
}

std::string FrontCoverBytes(TID3Controller& tag) {
  TID3PictureFrame* f = TID3PictureFrame::Find(&tag, ptCoverFront);
  if (!f) return "";
  // Copies the frame's data. A cover frame without data gives an empty string, the same as no
  // cover at all.
  return std::string(f->Data().begin(), f->Data().end());
}

void WriteFrameByID(TID3Controller& tag, const std::string& id, const std::string& utf8) {
  const TID3FrameID member = FrameIDFromText(id);
  // Padding, error and unknown ids name no frame that can be set, so they are refused the same way
  // as an id that does not exist.
  if (member == fiErrorFrame || member == fiPaddingFrame || member == fiUnknownFrame)
    throw EID3Error("no frame has the id \"" + id + "\"");
  const std::u16string text = FromUtf8(utf8);
  if (text.empty()) {
    removeMember(tag, member);
    return;
  }
  const TID3Version v = tag.WriteVersion();
  const std::string versionName = v == ive2_2 ? "2.2" : v == ive2_3 ? "2.3" : "2.4";
  // A frame that has no identifier in the write version's naming cannot be written to this tag.
  if (FrameIDToText(member, v == ive2_2 ? 3 : 4).empty())
    throw EID3Error("a version " + versionName + " tag has no " + id + " frame");
  const TID3FrameClass cls = TID3Controller::GetFrameClass(member);
  // Only frames whose whole content is one text, number, date, list or link are set here; any
  // other kind has to go through apply.
  if (cls != TID3FrameClass::fcURL && cls != TID3FrameClass::fcPlayCounter &&
      cls != TID3FrameClass::fcText && cls != TID3FrameClass::fcNumber &&
      cls != TID3FrameClass::fcTimestamp && cls != TID3FrameClass::fcSimpleList)
    throw EID3Error(id + " holds more than a text; change it with apply");
  // Of the play-counter frames, only PCST is taken here, and only with the value "1".
  if (cls == TID3FrameClass::fcPlayCounter && (member != fiPodcast || utf8 != "1"))
    throw EID3Error(member == fiPodcast ? "PCST takes 1 (a podcast), or nothing to remove it"
                                        : id + " holds more than a text; change it with apply");
  TID3Frame* f = nullptr;
  const bool existed = tag.FindFirstFrame(member, f);
  if (!existed) f = tag.AddFrame(member);
  // A frame added just for this call is destroyed before the error is raised, so a refused write
  // leaves the tag as it was. A frame that was already there stays.
  if (!f->SupportsVersion(v)) {
    if (!existed) tag.DestroyFrame(f);
    throw EID3Error("a version " + versionName + " tag cannot hold " + id);
  }
  if (auto* url = dynamic_cast<TID3URLFrame*>(f)) {
    // A URL frame holds 8-bit text, so the link is converted out of Unicode.
    url->SetURL(UnicodeToAnsi(text));
  } else if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) {
    t->SetText(text);
    // A text that the frame changed was not held as given; a frame added for this call is dropped
    // again.
    if (t->Text() != text) {
      if (!existed) tag.DestroyFrame(f);
      throw EID3Error(id + " cannot hold \"" + utf8 + "\"");
    }
    ChooseEncodingFor(f, text);
  }
}

int RemoveFramesNamed(TID3Controller& tag, const std::string& id) {
  int removed = 0;
  const TID3Version v = tag.ReadVersion();
  // Runs backwards for the same reason as removeMember.
  for (int i = tag.FrameCount() - 1; i >= 0; --i) {
    TID3Frame* f = tag.Frames()[i];
    // Matches either the identifier that the read version gives the frame or the frame's own
    // FrameName.
    if (f->FrameIDTextFor(v) == id || f->FrameName() == id) {
      tag.DestroyFrame(f);
      ++removed;
    }
  }
  return removed;
}

}  // namespace varlo::tools
