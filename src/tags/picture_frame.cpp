/*
 * Reads, writes, sizes and looks up picture frames. Each holds an encoding byte, an image type
 * field, a picture type byte and a description, followed by either picture bytes or, when the MIME
 * type is "-->", a URL. Under version 2.2 the type field is a three-character format, translated
 * to and from a MIME type by the helpers here, so in memory the frame always holds a MIME type.
 * usesImageFormat picks the version from the controller's state, which keeps ReadFrame, WriteFrame
 * and GetFrameSize consistent. Assign and AssignTo exchange the bytes with a TID3Picture.
 */
#include "picture_frame.h"

#include <algorithm>

#include "frame_lookup.h"
#include "text_codec.h"

namespace varlo::tags {

namespace {

constexpr std::size_t kMaxDescription = 64;
const char* const kLinkMime = "-->";

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string subtypeOf(const std::string& mimeType) {
  const auto slash = mimeType.find('/');
  return lowerAscii(slash == std::string::npos ? mimeType : mimeType.substr(slash + 1));
}

// Version 2.2 image formats and MIME types, so that a format read is written
// back as it was (letter case aside).
std::string mimeTypeOfFormat(const std::string& format) {
  // JPG and PNG map to their MIME names; any other format is lower-cased under "image/", so "GIF"
  // reads as "image/gif" and writes back as "GIF".
  if (format == kLinkMime) return format;
  const std::string upper = upperAscii(format);
  if (upper == "JPG") return "image/jpeg";
  if (upper == "PNG") return "image/png";
  return "image/" + lowerAscii(format);
}

std::string formatOfMimeType(const std::string& mimeType) {
  if (mimeType == kLinkMime) return mimeType;
  const std::string sub = subtypeOf(mimeType);
  if (sub == "jpeg" || sub == "jpg" || sub == "pjpeg") return "JPG";
  if (sub == "png" || sub == "x-png") return "PNG";
  if (sub == "bmp" || sub == "bitmap" || sub == "x-ms-bmp") return "BMP";
  std::string format = upperAscii(sub);
  // Padded or cut to exactly three characters: "tiff" becomes "TIF", and "x" becomes "X" followed
  // by two spaces.
  format.resize(3, ' ');
  // Only a link may read back as one.
  if (format == kLinkMime) format[2] = '_';
  return format;
}

}  // namespace

bool TID3PictureFrame::usesImageFormat() const {
  if (!FController) return false;
  // While reading, the version of the tag being read decides; at any other time, the version to be
  // written decides.
  const TID3Version v = FController->State().Contains(icsReading) ? FController->Version()
                                                                  : FController->WriteVersion();
  return v == ive2_2;
}

void TID3PictureFrame::ReadFrame() {
  TID3Stream& s = Stream();
  if (!s.CanRead(1)) return;
  ReadEncoding();
  if (usesImageFormat()) {
    if (!s.CanRead(3)) return;
    char format[3];
    s.Read(format, 3);
    FMIMEType = mimeTypeOfFormat(std::string(format, 3));
  } else {
    s.ReadAnsiString(FMIMEType);
  }
  if (!s.CanRead(1)) return;
  std::uint8_t type = 0;
  s.ReadByte(type);
  // Picture type codes above ptPublisherLogotype are read as ptOther.
  FPictureType = type > ptPublisherLogotype ? ptOther : static_cast<TID3PictureType>(type);
  s.ReadStringEnc(FDescription);
  // A link frame holds a URL string instead of picture bytes.
  if (FMIMEType == kLinkMime)
    s.ReadAnsiString(FURL);
  else
    ReadData(static_cast<std::uint32_t>(std::max<std::int32_t>(s.BytesTillEndOfFrame(), 0)));
}

void TID3PictureFrame::WriteFrame() {
  TID3Stream& s = Stream();
  const bool link = IsLink();
  const std::string mime = link ? std::string(kLinkMime) : FMIMEType;
  WriteEncoding();
  if (usesImageFormat()) {
    // No terminator follows the three-character format, unlike the MIME type in the other branch.
    s.WriteAnsiString(formatOfMimeType(mime));
  } else {
    s.WriteAnsiString(mime);
    s.WriteAnsiTerminator();
  }
  s.WriteByte(FPictureType);
  s.WriteStringEnc(FDescription);
  s.WriteTerminatorEnc();
  if (link)
    s.WriteAnsiString(FURL);
  else
    WriteData();
}

std::uint32_t TID3PictureFrame::GetFrameSize(TID3Encoding encoding) const {
  const bool link = IsLink();
  // Encoding byte, MIME type field, picture type byte.
  std::size_t size = 1 + (usesImageFormat() ? 3 : (link ? 3 : FMIMEType.size()) + 1) + 1;
  size += EncodedTextLength(FDescription, encoding) + TerminatorLength(encoding);
  size += link ? FURL.size() : FData.size();
  return static_cast<std::uint32_t>(size);
}

bool TID3PictureFrame::GetIsEmpty() const {
  return FData.empty() && (FMIMEType.empty() || FMIMEType == kLinkMime) && FURL.empty() &&
         FDescription.empty();
}

bool TID3PictureFrame::NeedsUnicode() const { return TextNeedsUnicode(FDescription); }

bool TID3PictureFrame::IsDuplicateOf(const TID3Frame* later) const {
  if (later && later->InheritsFrom(TID3FrameClass::fcPicture) && FFrameID == fiPicture &&
      later->FrameID() == fiPicture) {
    const auto* f = static_cast<const TID3PictureFrame*>(later);
    if (f->FPictureType != FPictureType) return false;
    // Only one frame of each file-icon type is allowed, whatever its description; other types
    // clash only when the descriptions are also equal.
    if (FPictureType == ptFileIcon || FPictureType == ptOtherFileIcon) return true;
    return f->FDescription == FDescription;
  }
  return TID3BinaryFrame::IsDuplicateOf(later);
}

bool TID3PictureFrame::CheckFrame(TID3HandleError mode) {
  if (FDescription.size() <= kMaxDescription) return true;
  switch (mode) {
    case heAutoCorrect: {
      std::size_t keep = kMaxDescription;
      // Never half a surrogate pair.
      if (FDescription[keep - 1] >= 0xD800 && FDescription[keep - 1] <= 0xDBFF) --keep;
      FDescription.resize(keep);
      RefreshFrameSize();
      return true;
    }
    // If FrameError returns, control falls through to heBoolean and the method returns false.
    case heRaise:
      FrameError("'" + ToUtf8(FDescription) + "' is an invalid value. String is too long");
    case heBoolean:
      break;
  }
  return false;
}

void TID3PictureFrame::Clear() {
  FMIMEType.clear();
  FDescription.clear();
  FURL.clear();
  FPictureType = ptOther;
  TID3BinaryFrame::Clear();
}

void TID3PictureFrame::Assign(const TID3Frame* source) {
  if (source && source->InheritsFrom(TID3FrameClass::fcPicture)) {
    const auto* f = static_cast<const TID3PictureFrame*>(source);
    FMIMEType = f->FMIMEType;
    FPictureType = f->FPictureType;
    FDescription = f->FDescription;
    FURL = f->FURL;
  }
  TID3BinaryFrame::Assign(source);
}

void TID3PictureFrame::Assign(const TID3Picture& picture) {
  // An empty picture clears the whole frame, MIME type and description included; otherwise only
  // the data changes and the MIME type stays as it was.
  if (picture.Empty()) {
    Clear();
    return;
  }
  SetData(picture.Data());
}

bool TID3PictureFrame::AssignTo(TID3Picture& destination) const {
  // A link or an empty frame yields an empty picture and counts as success; bytes of an
  // unrecognised format return false and leave destination untouched.
  if (FData.empty() || FMIMEType == kLinkMime) {
    destination.Clear();
    return true;
  }
  if (DetectGraphicFormat(FData.data(), FData.size()) == gfUnknown) return false;
  destination.Assign(FData);
  return true;
}

void TID3PictureFrame::SetMIMEType(const std::string& value) {
  if (value == FMIMEType) return;
  FMIMEType = value;
  UpdateFrameSize();
}

void TID3PictureFrame::SetDescription(const std::u16string& value) {
  if (value == FDescription) return;
  FDescription = value;
  UpdateFrameSize();
}

void TID3PictureFrame::SetURL(const std::string& value) {
  if (value == FURL) return;
  FURL = value;
  UpdateFrameSize();
}

bool TID3PictureFrame::CanAddFrame(TID3Controller& controller, TID3FrameID member) {
  return member == fiPicture || TID3BinaryFrame::CanAddFrame(controller, member);
}

TID3PictureFrame* TID3PictureFrame::Find(TID3Controller* controller, TID3PictureType type) {
  return FindFrameOf<TID3PictureFrame>(
      controller, fiPicture, TID3FrameClass::fcPicture,
      [type](const TID3PictureFrame& f) { return f.PictureType() == type; });
}

TID3PictureFrame* TID3PictureFrame::FindOrCreate(TID3Controller* controller, TID3PictureType type) {
  RequireController(controller);
  if (TID3PictureFrame* f = Find(controller, type)) return f;
  TID3PictureFrame* f =
      AddFrameOf<TID3PictureFrame>(controller, fiPicture, TID3FrameClass::fcPicture);
  // Set on the field directly, so UpdateFrameSize is not called here.
  if (f) f->FPictureType = type;
  return f;
}

// Maps the subtype to an extension: "image/jpeg" gives ".jpg", "image/png" falls through to
// ".png", and an unlisted "image/webp" gives ".webp".
std::string MimeTypeToExtension(const std::string& mimeType) {
  const std::string part = subtypeOf(mimeType);
  if (part == "jpeg") return ".jpg";
  if (part == "x-png") return ".png";
  if (part == "bitmap" || part == "x-ms-bmp") return ".bmp";
  if (part == "tiff") return ".tif";
  if (part == "x-pict") return ".pic";
  return "." + part;
}

}  // namespace varlo::tags
