// The attached picture frame (APIC, PIC in version 2.2) and its exchange with
// the library's graphic container.
#pragma once

#include <cstdint>
#include <string>

#include "binary_frames.h"
#include "picture.h"

namespace varlo::tags {

// The ordinal is the picture-type byte of the frame.
enum TID3PictureType : std::uint8_t {
  ptOther = 0,
  ptFileIcon = 1,
  ptOtherFileIcon = 2,
  ptCoverFront = 3,
  ptCoverBack = 4,
  ptLeafletPage = 5,
  ptMedia = 6,
  ptLeadArtist = 7,
  ptArtist = 8,
  ptConductor = 9,
  ptBand = 10,
  ptComposer = 11,
  ptLyricist = 12,
  ptRecordingLocation = 13,
  ptDuringRecording = 14,
  ptDuringPerformance = 15,
  ptMovieVideoScreenCapture = 16,
  ptBrightColouredFish = 17,
  ptIllustration = 18,
  ptBandLogotype = 19,
  ptPublisherLogotype = 20,
};

class TID3PictureFrame : public TID3BinaryFrame {
 public:
  using TID3BinaryFrame::TID3BinaryFrame;

  TID3FrameClass FrameClass() const override { return TID3FrameClass::fcPicture; }
  bool InheritsFrom(TID3FrameClass cls) const override {
    return cls == TID3FrameClass::fcPicture || TID3BinaryFrame::InheritsFrom(cls);
  }

  void ReadFrame() override;
  void WriteFrame() override;
  bool GetIsEmpty() const override;
  bool IsDuplicateOf(const TID3Frame* later) const override;
  bool NeedsUnicode() const override;
  std::uint32_t GetFrameSize(TID3Encoding encoding) const override;
  bool CheckFrame(TID3HandleError mode) override;
  void Clear() override;
  void Assign(const TID3Frame* source) override;

  // The picture's bytes become the data (the MIME type is not touched); an
  // empty picture clears the frame.
  void Assign(const TID3Picture& picture);
  // The data goes to the destination as it is; a link or a frame without data
  // empties it. Data in no known graphic format leaves it as it was (false).
  bool AssignTo(TID3Picture& destination) const;

  // No data, but a URL.
  bool IsLink() const { return FData.empty() && !FURL.empty(); }

  const std::string& MIMEType() const { return FMIMEType; }
  void SetMIMEType(const std::string& value);
  TID3PictureType PictureType() const { return FPictureType; }
  void SetPictureType(TID3PictureType value) { FPictureType = value; }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& value);
  const std::string& URL() const { return FURL; }
  void SetURL(const std::string& value);

  static bool CanAddFrame(TID3Controller& controller, TID3FrameID member);
  static TID3PictureFrame* Find(TID3Controller* controller, TID3PictureType type);
  static TID3PictureFrame* FindOrCreate(TID3Controller* controller, TID3PictureType type);

 private:
  // Version 2.2 frames carry a 3-letter image format instead of a MIME type.
  bool usesImageFormat() const;

  std::string FMIMEType;
  TID3PictureType FPictureType = ptOther;
  std::u16string FDescription;
  std::string FURL;
};

// ".jpg" for "image/jpeg", ".png" for "image/png", "." for "image/".
std::string MimeTypeToExtension(const std::string& mimeType);

}  // namespace varlo::tags
