// The tag object the player works with: a controller plus named access to
// frames (texts, links, user-defined frames, pictures and counters).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controller.h"
#include "date_time.h"
#include "picture.h"
#include "picture_frame.h"
#include "string_list.h"

namespace varlo::tags {

class TID3v2;

// Base of the property objects: they act on the tag object that made them.
class TID3Persistent {
 public:
  // The controller is not owned, and a null one is allowed (see active()).
  explicit TID3Persistent(TID3v2* controller) : FController(controller) {}
  virtual ~TID3Persistent() = default;
  TID3v2* Controller() const { return FController; }

 protected:
  bool active() const;
  // Hands value to a setter of the frame that keeps it (found by key, made
  // when the tag lacks it); a tag that is not open takes nothing.
  template <class Frame, class Setter, class Value, class... Key>
  void setFrameValue(Setter setter, const Value& value, Key... key) {
    // Key... is passed straight to FindOrCreate: nothing for single frames such as ownership, a
    // frame ID, or a picture type.
    if (active()) (Frame::FindOrCreate(FController, key...)->*setter)(value);
  }
  // Each TID3v2 builds its property objects with itself as controller and owns them, so they do
  // not outlive it.
  TID3v2* FController;
};

// Each macro expands to a getter and a Set-prefixed setter that forward the member ID:
// VARLO_TEXT_PROPERTY(Album, fiAlbum) gives Album() and SetAlbum(v).
#define VARLO_TEXT_PROPERTY(Name, Member)                 \
  std::u16string Name() const { return GetText(Member); } \
  void Set##Name(const std::u16string& v) { SetText(Member, v); }
// List properties return a reference, with the open and closed behaviour of GetList.
#define VARLO_LIST_PROPERTY(Name, Member)         \
  TStringList& Name() { return GetList(Member); } \
  void Set##Name(const TStringList& v) { SetList(Member, v); }
#define VARLO_NUMBER_PROPERTY(Name, Member)                \
  std::uint32_t Name() const { return GetNumber(Member); } \
  void Set##Name(std::uint32_t v) { SetNumber(Member, v); }
#define VARLO_DATE_PROPERTY(Name, Member)                \
  TDateTime Name() const { return GetDateTime(Member); } \
  void Set##Name(TDateTime v) { SetDateTime(Member, v); }

// The text, number, timestamp and list frames by name.
class TID3Text : public TID3Persistent {
 public:
  using TID3Persistent::TID3Persistent;

  // By member, for callers that keep the member (the player's catalogue).
  std::u16string GetText(TID3FrameID member) const;
  void SetText(TID3FrameID member, const std::u16string& value);
  // Open tag: the live list of the frame, which is added when missing.
  // Closed tag: an empty list of this object's own.
  TStringList& GetList(TID3FrameID member);
  void SetList(TID3FrameID member, const TStringList& value);
  // Getters give 0 (numbers) or the zero TDateTime (timestamps) when the frame is missing; setters
  // do nothing on a closed tag.
  std::uint32_t GetNumber(TID3FrameID member) const;
  void SetNumber(TID3FrameID member, std::uint32_t value);
  TDateTime GetDateTime(TID3FrameID member) const;
  void SetDateTime(TID3FrameID member, TDateTime value);

  // Parsed from the BPMStr text frame; unparsable text reads as 0.
  std::uint32_t BPM() const;
  // Stores the value as decimal text in the BPM text frame.
  void SetBPM(std::uint32_t value);

  // Composer, ContentType, Language, LeadArtist, Lyricist, OrigArtist and OrigLyricist are list
  // frames reached by reference; the rest return copies.
  VARLO_TEXT_PROPERTY(Album, fiAlbum)
  VARLO_TEXT_PROPERTY(AlbumSortOrder, fiAlbumSortOrder)
  VARLO_TEXT_PROPERTY(Band, fiBand)
  VARLO_TEXT_PROPERTY(BPMStr, fiBPM)
  VARLO_LIST_PROPERTY(Composer, fiComposer)
  VARLO_TEXT_PROPERTY(Conductor, fiConductor)
  VARLO_LIST_PROPERTY(ContentType, fiContentType)
  VARLO_TEXT_PROPERTY(ContentGroup, fiContentGroup)
  VARLO_TEXT_PROPERTY(Copyright, fiCopyright)
  VARLO_TEXT_PROPERTY(Date, fiDate)
  VARLO_TEXT_PROPERTY(EncodedBy, fiEncodedBy)
  VARLO_TEXT_PROPERTY(EncoderSettings, fiEncoderSettings)
  VARLO_DATE_PROPERTY(EncodingTime, fiEncodingTime)
  VARLO_TEXT_PROPERTY(FileOwner, fiFileOwner)
  VARLO_TEXT_PROPERTY(FileType, fiFileType)
  VARLO_TEXT_PROPERTY(InitialKey, fiInitialKey)
  VARLO_TEXT_PROPERTY(ISRC, fiISRC)
  VARLO_LIST_PROPERTY(Language, fiLanguage)
  VARLO_LIST_PROPERTY(LeadArtist, fiLeadArtist)
  VARLO_LIST_PROPERTY(Lyricist, fiLyricist)
  VARLO_TEXT_PROPERTY(MediaType, fiMediaType)
  VARLO_TEXT_PROPERTY(MixArtist, fiMixArtist)
  VARLO_TEXT_PROPERTY(Mood, fiMood)
  VARLO_TEXT_PROPERTY(NetRadioOwner, fiNetRadioOwner)
  VARLO_TEXT_PROPERTY(NetRadioStation, fiNetRadioStation)
  VARLO_TEXT_PROPERTY(OrigAlbum, fiOrigAlbum)
  VARLO_LIST_PROPERTY(OrigArtist, fiOrigArtist)
  VARLO_TEXT_PROPERTY(OrigFileName, fiOrigFileName)
  VARLO_LIST_PROPERTY(OrigLyricist, fiOrigLyricist)
  VARLO_DATE_PROPERTY(OrigReleaseTime, fiOrigReleaseTime)
  VARLO_NUMBER_PROPERTY(OrigYear, fiOrigYear)
  VARLO_TEXT_PROPERTY(PartInSet, fiPartInSet)
  VARLO_TEXT_PROPERTY(PerformerSortOrder, fiPerformerSortOrder)
  VARLO_NUMBER_PROPERTY(PlaylistDelay, fiPlaylistDelay)
  VARLO_TEXT_PROPERTY(ProducedNotice, fiProducedNotice)
  VARLO_TEXT_PROPERTY(Publisher, fiPublisher)
  VARLO_TEXT_PROPERTY(RecordingDates, fiRecordingDates)
  VARLO_DATE_PROPERTY(RecordingTime, fiRecordingTime)
  VARLO_DATE_PROPERTY(ReleaseTime, fiReleaseTime)
  VARLO_TEXT_PROPERTY(SetSubTitle, fiSetSubTitle)
  VARLO_NUMBER_PROPERTY(Size, fiSize)
  VARLO_NUMBER_PROPERTY(SongLen, fiSongLen)
  VARLO_TEXT_PROPERTY(SubTitle, fiSubTitle)
  VARLO_DATE_PROPERTY(TaggingTime, fiTaggingTime)
  VARLO_TEXT_PROPERTY(Time, fiTime)
  VARLO_TEXT_PROPERTY(Title, fiTitle)
  VARLO_TEXT_PROPERTY(TitleSortOrder, fiTitleSortOrder)
  VARLO_TEXT_PROPERTY(TrackNum, fiTrackNum)
  VARLO_NUMBER_PROPERTY(Year, fiYear)

 private:
  // What GetList returns while the tag is closed; it is cleared on every such call.
  TStringList FDummyList;
};

#undef VARLO_TEXT_PROPERTY
#undef VARLO_LIST_PROPERTY
#undef VARLO_NUMBER_PROPERTY
#undef VARLO_DATE_PROPERTY

#define VARLO_URL_PROPERTY(Name, Member)              \
  std::string Name() const { return GetURL(Member); } \
  void Set##Name(const std::string& v) { SetURL(Member, v); }

// The URL frames by name; WCOM and WOAR reach their first frame only.
class TID3Web : public TID3Persistent {
 public:
  using TID3Persistent::TID3Persistent;
  // URLs are narrow strings; a missing frame gives an empty one.
  std::string GetURL(TID3FrameID member) const;
  void SetURL(TID3FrameID member, const std::string& value);

  VARLO_URL_PROPERTY(Artist, fiWWWArtist)
  VARLO_URL_PROPERTY(AudioFile, fiWWWAudioFile)
  VARLO_URL_PROPERTY(AudioSource, fiWWWAudioSource)
  VARLO_URL_PROPERTY(CommercialInfo, fiWWWCommercialInfo)
  VARLO_URL_PROPERTY(Copyright, fiWWWCopyright)
  VARLO_URL_PROPERTY(Payment, fiWWWPayment)
  VARLO_URL_PROPERTY(Publisher, fiWWWPublisher)
  VARLO_URL_PROPERTY(RadioPage, fiWWWRadioPage)
};

#undef VARLO_URL_PROPERTY

// A cursor over the user-defined frames of one member (TXXX or WXXX).
class TID3UserCursor : public TID3Persistent {
 public:
  // The member decides which frames make up the items, so one class serves both TXXX and WXXX.
  TID3UserCursor(TID3v2* controller, TID3FrameID member)
      : TID3Persistent(controller), FMember(member) {}
  int ItemCount() const;
  // Not const, because it rewrites the stored index to the clamped one.
  int ItemIndex();
  void SetItemIndex(int n);

 protected:
  // Hands value to a setter of the current item's frame, when there is one.
  template <class Frame, class Setter, class Value>
  void setItemValue(Setter setter, const Value& value) {
    // Taken through ItemIndex, so the index is clamped before the frame is looked up.
    const int i = ItemIndex();
    if (!active() || i < 0) return;
    if (Frame* f = Frame::Find(FController, i)) (f->*setter)(value);
  }
  TID3FrameID FMember;
  // Starts at 0, so the first item is current as soon as one exists; -1 means no item.
  int FItemIndex = 0;
};

class TID3UDText : public TID3UserCursor {
 public:
  explicit TID3UDText(TID3v2* controller) : TID3UserCursor(controller, fiUserText) {}
  std::u16string Description();
  void SetDescription(const std::u16string& value);
  std::u16string Value();
  void SetValue(const std::u16string& value);
  // Appends a new frame without moving the cursor.
  void Add(const std::u16string& description, const std::u16string& value);
};

class TID3UDUrl : public TID3UserCursor {
 public:
  explicit TID3UDUrl(TID3v2* controller) : TID3UserCursor(controller, fiWWWUser) {}
  std::u16string Description();
  void SetDescription(const std::u16string& value);
  std::string URL();
  void SetURL(const std::string& value);
  void Add(const std::u16string& description, const std::string& url);
};

// A cursor over the entries of the involved people frame (person=job).
class TID3Ipl : public TID3Persistent {
 public:
  using TID3Persistent::TID3Persistent;
  int ItemCount() const;
  // Returns the stored index unclamped; Person and Job check it against the list themselves.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int n);
  std::u16string Person() const;
  void SetPerson(const std::u16string& value);
  std::u16string Job() const;
  void SetJob(const std::u16string& value);

 private:
  // The current item with a new person, job, or both; null keeps the old one.
  void setItem(const std::u16string* person, const std::u16string* job);
  // Starts at 0; setters do nothing while it is negative or past the list's end.
  int FItemIndex = 0;
};

// The fields of the tag's single ownership frame; getters give empty or zero values when it is
// missing.
class TID3Owner : public TID3Persistent {
 public:
  using TID3Persistent::TID3Persistent;
  std::string Price() const;
  void SetPrice(const std::string& value);
  TDateTime DatePurchased() const;
  void SetDatePurchased(TDateTime value);
  std::u16string Seller() const;
  void SetSeller(const std::u16string& value);
};

class TID3Popularimeter : public TID3Persistent {
 public:
  using TID3Persistent::TID3Persistent;
  std::string EMailAddress() const;
  void SetEMailAddress(const std::string& value);
  std::uint8_t Rating() const;
  void SetRating(std::uint8_t value);
  std::uint32_t Counter() const;
  void SetCounter(std::uint32_t value);
};

// The type value indexes FPictures directly, so every picture type passed in must be below this
// count.
constexpr int kPictureTypeCount = 21;

// One picture object per picture type. Assigning one writes it to the open tag.
class TID3Pictures : public TID3Persistent {
 public:
  explicit TID3Pictures(TID3v2* controller);
  TID3Picture& Picture(TID3PictureType type) { return *FPictures[type]; }
  // Copies into the slot's existing object rather than replacing it, so the object keeps its
  // OnChange link to this collection.
  void SetPicture(TID3PictureType type, const TID3Picture& value) {
    FPictures[type]->Assign(value);
  }
  TID3Picture& Other() { return Picture(ptOther); }
  TID3Picture& FileIcon() { return Picture(ptFileIcon); }
  TID3Picture& OtherFileIcon() { return Picture(ptOtherFileIcon); }
  TID3Picture& CoverFront() { return Picture(ptCoverFront); }
  TID3Picture& CoverBack() { return Picture(ptCoverBack); }
  TID3Picture& LeafletPage() { return Picture(ptLeafletPage); }
  TID3Picture& Media() { return Picture(ptMedia); }
  TID3Picture& LeadArtist() { return Picture(ptLeadArtist); }
  TID3Picture& Artist() { return Picture(ptArtist); }
  TID3Picture& Conductor() { return Picture(ptConductor); }
  TID3Picture& Band() { return Picture(ptBand); }
  TID3Picture& Composer() { return Picture(ptComposer); }
  TID3Picture& Lyricist() { return Picture(ptLyricist); }
  TID3Picture& RecordingLocation() { return Picture(ptRecordingLocation); }
  TID3Picture& DuringRecording() { return Picture(ptDuringRecording); }
  TID3Picture& DuringPerformance() { return Picture(ptDuringPerformance); }
  TID3Picture& MovieVideoScreenCapture() { return Picture(ptMovieVideoScreenCapture); }
  TID3Picture& BrightColouredFish() { return Picture(ptBrightColouredFish); }
  TID3Picture& Illustration() { return Picture(ptIllustration); }
  TID3Picture& BandLogotype() { return Picture(ptBandLogotype); }
  TID3Picture& PublisherLogotype() { return Picture(ptPublisherLogotype); }

  // Called by TID3v2 when the tag opens (load) and closes (clear), while ProcessPictures is on.
  void LoadPictures();
  void ClearPictures();

 private:
  void PictureChanged(TID3Picture* picture);
  // The slot index equals the picture type.
  std::array<std::unique_ptr<TID3Picture>, kPictureTypeCount> FPictures;
  // True while LoadPictures or ClearPictures runs, so PictureChanged ignores the changes they
  // make.
  bool FUpdating = false;
};

// The description of the picture of each type.
class TID3PicturesDesc : public TID3Persistent {
 public:
  using TID3Persistent::TID3Persistent;
  // Empty when the tag has no picture frame of that type.
  std::u16string Info(TID3PictureType type) const;
  void SetInfo(TID3PictureType type, const std::u16string& value);
};

// Pairs the picture objects with their descriptions, both bound to the same controller.
class TID3Images : public TID3Persistent {
 public:
  explicit TID3Images(TID3v2* controller)
      : TID3Persistent(controller), FPictures(controller), FInfos(controller) {}
  TID3Pictures& Pictures() { return FPictures; }
  TID3PicturesDesc& Infos() { return FInfos; }

 private:
  TID3Pictures FPictures;
  TID3PicturesDesc FInfos;
};

class TID3v2 : public TID3Controller {
 public:
  explicit TID3v2(const std::string& name = std::string());
  ~TID3v2() override;

  TID3Text& Texts() { return *FID3Text; }
  TID3Web& Web() { return *FWeb; }
  TID3UDText& UserDefinedText() { return *FUserDefinedText; }
  TID3UDUrl& UserDefinedWeb() { return *FUserDefinedWeb; }
  TID3Ipl& InvolvedPeople() { return *FInvolvedPeople; }
  TID3Images& Images() { return *FImages; }
  TID3Owner& Owner() { return *FOwner; }
  TID3Popularimeter& Popularimeter() { return *FPopularimeter; }

  // When off, opening or closing the tag leaves the picture objects alone.
  bool ProcessPictures() const { return FProcessPictures; }
  void SetProcessPictures(bool value) { FProcessPictures = value; }
  // 0 when the tag has no play counter frame.
  std::uint32_t PlayCounter() const;
  void SetPlayCounter(std::uint32_t value);
  // The tag version from the header's major version byte.
  TID3Version GetVersion() const { return Version(); }
  // Clamps out-of-range markers to 2.2 or 2.4 before converting.
  void SetVersion(TID3Version version);

 private:
  void ActivationChanged(bool active);

  // The property objects handed out by reference; they live as long as this tag object.
  std::unique_ptr<TID3Text> FID3Text;
  std::unique_ptr<TID3Web> FWeb;
  std::unique_ptr<TID3UDText> FUserDefinedText;
  std::unique_ptr<TID3UDUrl> FUserDefinedWeb;
  std::unique_ptr<TID3Ipl> FInvolvedPeople;
  std::unique_ptr<TID3Images> FImages;
  std::unique_ptr<TID3Owner> FOwner;
  std::unique_ptr<TID3Popularimeter> FPopularimeter;
  bool FProcessPictures = true;
};

}  // namespace varlo::tags
