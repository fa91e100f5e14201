/*
 * Holds the per-member table of frame identifiers and turns identifier text into members and
 * members back into text. FrameIDInfo is the one way into the table and keeps any index inside it.
 * During a read, each identifier passes through FrameIDFromText, and its padding and error results
 * end the read loop. FrameIDToText gives the text back for writing and for checking that an
 * identifier read is spelt the way the table spells it. FrameClassName supplies the names the
 * frame classes report for themselves.
 */
#include "frame_ids.h"

#include "id3_error.h"
#include "term_finder.h"

namespace varlo::tags {
namespace {

const TID3FrameIDInfo kTable[kFrameIDCount] = {
    {fiErrorFrame, "fiErrorFrame", "", "", TID3FrameClass::fcNone, false, false, false},
    {fiPaddingFrame, "fiPaddingFrame", "", "", TID3FrameClass::fcNone, false, false, false},
    {fiUnknownFrame, "fiUnknownFrame", "", "", TID3FrameClass::fcSkip, true, true, true},
    {fiAudioCrypto, "fiAudioCrypto", "CRA", "AENC", TID3FrameClass::fcAudioEncryption, true, true,
     true},
    {fiPicture, "fiPicture", "PIC", "APIC", TID3FrameClass::fcPicture, true, true, true},
    {fiAudioSeekPoint, "fiAudioSeekPoint", "", "ASPI", TID3FrameClass::fcSkip, true, true, true},
    {fiComment, "fiComment", "COM", "COMM", TID3FrameClass::fcContent, true, true, true},
    {fiCommercial, "fiCommercial", "", "COMR", TID3FrameClass::fcSkip, true, true, true},
    {fiCryptoReg, "fiCryptoReg", "", "ENCR", TID3FrameClass::fcSkip, true, true, true},
    {fiEqualization2, "fiEqualization2", "", "EQU2", TID3FrameClass::fcSkip, true, true, true},
    {fiEqualization, "fiEqualization", "EQU", "EQUA", TID3FrameClass::fcSkip, true, true, true},
    {fiEventTiming, "fiEventTiming", "ETC", "ETCO", TID3FrameClass::fcSkip, true, true, true},
    {fiGeneralObject, "fiGeneralObject", "GEO", "GEOB", TID3FrameClass::fcGeneralObj, true, true,
     true},
    {fiGroupingReg, "fiGroupingReg", "", "GRID", TID3FrameClass::fcSkip, true, true, true},
    {fiInvolvedPeople, "fiInvolvedPeople", "IPL", "IPLS", TID3FrameClass::fcDoubleList, true, true,
     false},
    {fiLinkedInfo, "fiLinkedInfo", "LNK", "LINK", TID3FrameClass::fcSkip, true, true, true},
    {fiCDID, "fiCDID", "MCI", "MCDI", TID3FrameClass::fcBinary, true, true, true},
    {fiMPEGLookup, "fiMPEGLookup", "MLL", "MLLT", TID3FrameClass::fcSkip, true, true, true},
    {fiOwnership, "fiOwnership", "", "OWNE", TID3FrameClass::fcOwnership, false, true, true},
    {fiPrivate, "fiPrivate", "", "PRIV", TID3FrameClass::fcSkip, true, true, true},
    {fiPlayCounter, "fiPlayCounter", "CNT", "PCNT", TID3FrameClass::fcPlayCounter, true, true,
     true},
    {fiPopularimeter, "fiPopularimeter", "POP", "POPM", TID3FrameClass::fcPopularimeter, true, true,
     true},
    {fiPositionsync, "fiPositionsync", "", "POSS", TID3FrameClass::fcSkip, true, true, true},
    {fiBufferSize, "fiBufferSize", "BUF", "RBUF", TID3FrameClass::fcSkip, true, true, true},
    {fiVolumeAdj2, "fiVolumeAdj2", "", "RVA2", TID3FrameClass::fcSkip, true, true, true},
    {fiVolumeAdj, "fiVolumeAdj", "RVA", "RVAD", TID3FrameClass::fcSkip, true, true, true},
    {fiReverb, "fiReverb", "REV", "RVRB", TID3FrameClass::fcSkip, true, true, true},
    {fiSeekFrame, "fiSeekFrame", "", "SEEK", TID3FrameClass::fcSkip, true, true, true},
    {fiSignature, "fiSignature", "", "SIGN", TID3FrameClass::fcSkip, true, true, true},
    {fiSyncedLyrics, "fiSyncedLyrics", "SLT", "SYLT", TID3FrameClass::fcSyncedLyrics, true, true,
     true},
    {fiSyncedTempo, "fiSyncedTempo", "STC", "SYTC", TID3FrameClass::fcSkip, true, true, true},
    {fiAlbum, "fiAlbum", "TAL", "TALB", TID3FrameClass::fcText, true, true, true},
    {fiBPM, "fiBPM", "TBP", "TBPM", TID3FrameClass::fcText, true, true, true},
    {fiComposer, "fiComposer", "TCM", "TCOM", TID3FrameClass::fcSimpleList, true, true, true},
    {fiContentType, "fiContentType", "TCO", "TCON", TID3FrameClass::fcSimpleList, true, true, true},
    {fiCopyright, "fiCopyright", "TCR", "TCOP", TID3FrameClass::fcText, true, true, true},
    {fiDate, "fiDate", "TDA", "TDAT", TID3FrameClass::fcText, true, true, false},
    {fiEncodingTime, "fiEncodingTime", "", "TDEN", TID3FrameClass::fcTimestamp, false, false, true},
    {fiPlaylistDelay, "fiPlaylistDelay", "TDY", "TDLY", TID3FrameClass::fcNumber, true, true, true},
    {fiOrigReleaseTime, "fiOrigReleaseTime", "", "TDOR", TID3FrameClass::fcTimestamp, false, false,
     true},
    {fiRecordingTime, "fiRecordingTime", "", "TDRC", TID3FrameClass::fcTimestamp, false, false,
     true},
    {fiReleaseTime, "fiReleaseTime", "", "TDRL", TID3FrameClass::fcTimestamp, false, false, true},
    {fiTaggingTime, "fiTaggingTime", "", "TDTG", TID3FrameClass::fcTimestamp, false, false, true},
    {fiInvolvedPeople2, "fiInvolvedPeople2", "", "TIPL", TID3FrameClass::fcDoubleList, false, false,
     true},
    {fiEncodedBy, "fiEncodedBy", "TEN", "TENC", TID3FrameClass::fcText, true, true, true},
    {fiLyricist, "fiLyricist", "TXT", "TEXT", TID3FrameClass::fcSimpleList, true, true, true},
    {fiFileType, "fiFileType", "TFT", "TFLT", TID3FrameClass::fcText, true, true, true},
    {fiTime, "fiTime", "TIM", "TIME", TID3FrameClass::fcText, true, true, false},
    {fiContentGroup, "fiContentGroup", "TT1", "TIT1", TID3FrameClass::fcText, true, true, true},
    {fiTitle, "fiTitle", "TT2", "TIT2", TID3FrameClass::fcText, true, true, true},
    {fiSubTitle, "fiSubTitle", "TT3", "TIT3", TID3FrameClass::fcText, true, true, true},
    {fiInitialKey, "fiInitialKey", "TKE", "TKEY", TID3FrameClass::fcText, true, true, true},
    {fiLanguage, "fiLanguage", "TLA", "TLAN", TID3FrameClass::fcSimpleList, true, true, true},
    {fiSongLen, "fiSongLen", "TLE", "TLEN", TID3FrameClass::fcNumber, true, true, true},
    {fiMusicianCreditList, "fiMusicianCreditList", "", "TMCL", TID3FrameClass::fcDoubleList, false,
     false, true},
    {fiMediaType, "fiMediaType", "TMT", "TMED", TID3FrameClass::fcText, true, true, true},
    {fiMood, "fiMood", "", "TMOO", TID3FrameClass::fcText, false, false, true},
    {fiOrigAlbum, "fiOrigAlbum", "TOT", "TOAL", TID3FrameClass::fcText, true, true, true},
    {fiOrigFileName, "fiOrigFileName", "TOF", "TOFN", TID3FrameClass::fcText, true, true, true},
    {fiOrigLyricist, "fiOrigLyricist", "TOL", "TOLY", TID3FrameClass::fcSimpleList, true, true,
     true},
    {fiOrigArtist, "fiOrigArtist", "TOA", "TOPE", TID3FrameClass::fcSimpleList, true, true, true},
    {fiOrigYear, "fiOrigYear", "TOR", "TORY", TID3FrameClass::fcNumber, true, true, false},
    {fiFileOwner, "fiFileOwner", "", "TOWN", TID3FrameClass::fcText, false, true, true},
    {fiLeadArtist, "fiLeadArtist", "TP1", "TPE1", TID3FrameClass::fcSimpleList, true, true, true},
    {fiBand, "fiBand", "TP2", "TPE2", TID3FrameClass::fcText, true, true, true},
    {fiConductor, "fiConductor", "TP3", "TPE3", TID3FrameClass::fcText, true, true, true},
    {fiMixArtist, "fiMixArtist", "TP4", "TPE4", TID3FrameClass::fcText, true, true, true},
    {fiPartInSet, "fiPartInSet", "TPA", "TPOS", TID3FrameClass::fcText, true, true, true},
    {fiProducedNotice, "fiProducedNotice", "", "TPRO", TID3FrameClass::fcText, false, false, true},
    {fiPublisher, "fiPublisher", "TPB", "TPUB", TID3FrameClass::fcText, true, true, true},
    {fiTrackNum, "fiTrackNum", "TRK", "TRCK", TID3FrameClass::fcText, true, true, true},
    {fiRecordingDates, "fiRecordingDates", "TRD", "TRDA", TID3FrameClass::fcText, true, true,
     false},
    {fiNetRadioStation, "fiNetRadioStation", "TRN", "TRSN", TID3FrameClass::fcText, true, true,
     true},
    {fiNetRadioOwner, "fiNetRadioOwner", "TRO", "TRSO", TID3FrameClass::fcText, true, true, true},
    {fiSize, "fiSize", "TSI", "TSIZ", TID3FrameClass::fcNumber, true, true, false},
    // The sort orders came from iTunes, which writes them in every version.
    {fiAlbumSortOrder, "fiAlbumSortOrder", "TSA", "TSOA", TID3FrameClass::fcText, true, true, true},
    {fiPerformerSortOrder, "fiPerformerSortOrder", "TSP", "TSOP", TID3FrameClass::fcText, true,
     true, true},
    {fiTitleSortOrder, "fiTitleSortOrder", "TST", "TSOT", TID3FrameClass::fcText, true, true, true},
    {fiISRC, "fiISRC", "TRC", "TSRC", TID3FrameClass::fcText, true, true, true},
    {fiEncoderSettings, "fiEncoderSettings", "", "TSSE", TID3FrameClass::fcText, false, true, true},
    {fiSetSubTitle, "fiSetSubTitle", "TSS", "TSST", TID3FrameClass::fcText, false, false, true},
    {fiUserText, "fiUserText", "TXX", "TXXX", TID3FrameClass::fcUser, true, true, true},
    {fiYear, "fiYear", "TYE", "TYER", TID3FrameClass::fcNumber, true, true, false},
    {fiUniqueFileID, "fiUniqueFileID", "UFI", "UFID", TID3FrameClass::fcSkip, true, true, true},
    {fiTermsOfUse, "fiTermsOfUse", "", "USER", TID3FrameClass::fcTermsOfUse, false, true, true},
    {fiUnsyncedLyrics, "fiUnsyncedLyrics", "ULT", "USLT", TID3FrameClass::fcContent, true, true,
     true},
    {fiWWWCommercialInfo, "fiWWWCommercialInfo", "WCM", "WCOM", TID3FrameClass::fcURL, true, true,
     true},
    {fiWWWCopyright, "fiWWWCopyright", "WCP", "WCOP", TID3FrameClass::fcURL, true, true, true},
    {fiWWWAudioFile, "fiWWWAudioFile", "WAF", "WOAF", TID3FrameClass::fcURL, true, true, true},
    {fiWWWArtist, "fiWWWArtist", "WAR", "WOAR", TID3FrameClass::fcURL, true, true, true},
    {fiWWWAudioSource, "fiWWWAudioSource", "WAS", "WOAS", TID3FrameClass::fcURL, true, true, true},
    {fiWWWRadioPage, "fiWWWRadioPage", "WRA", "WORS", TID3FrameClass::fcURL, true, true, true},
    {fiWWWPayment, "fiWWWPayment", "WPY", "WPAY", TID3FrameClass::fcURL, true, true, true},
    {fiWWWPublisher, "fiWWWPublisher", "WPB", "WPUB", TID3FrameClass::fcURL, true, true, true},
    {fiWWWUser, "fiWWWUser", "WXX", "WXXX", TID3FrameClass::fcURLUser, true, true, true},
    {fiMetaCrypto, "fiMetaCrypto", "CRM", "", TID3FrameClass::fcSkip, true, true, true},
    {fiMetaCompression, "fiMetaCompression", "CDM", "", TID3FrameClass::fcSkip, true, true, true},
    {fiCompilation, "fiCompilation", "TCP", "TCMP", TID3FrameClass::fcText, true, true, true},
    {fiBandSortOrder, "fiBandSortOrder", "TS2", "TSO2", TID3FrameClass::fcText, true, true, true},
    {fiComposerSortOrder, "fiComposerSortOrder", "TSC", "TSOC", TID3FrameClass::fcText, true, true,
     true},
    {fiGrouping, "fiGrouping", "GP1", "GRP1", TID3FrameClass::fcText, true, true, true},
    {fiMovementName, "fiMovementName", "MVN", "MVNM", TID3FrameClass::fcText, true, true, true},
    {fiMovementNumber, "fiMovementNumber", "MVI", "MVIN", TID3FrameClass::fcText, true, true, true},
    {fiPodcastDescription, "fiPodcastDescription", "", "TDES", TID3FrameClass::fcText, false, true,
     true},
    {fiPodcastID, "fiPodcastID", "", "TGID", TID3FrameClass::fcText, false, true, true},
    // iTunes writes the feed with an encoding byte, other taggers as a plain link.
    {fiPodcastFeed, "fiPodcastFeed", "", "WFED", TID3FrameClass::fcURL, false, true, true},
    // Four bytes, as a play counter's: the frame's presence marks a podcast.
    {fiPodcast, "fiPodcast", "", "PCST", TID3FrameClass::fcPlayCounter, false, true, true},
};

// True when every char is a zero byte. For an empty string the loop does not run and the result is
// true, but FrameIDFromText handles empty text before it calls this.
bool allZero(const std::string& s) {
  for (char c : s)
    if (c != '\0') return false;
  return true;
}

}  // namespace

// The id is checked against kFrameIDCount before it is used as an index. Any member value at or
// past that count yields the fiErrorFrame row rather than a read past the array.
const TID3FrameIDInfo& FrameIDInfo(TID3FrameID id) {
  return kTable[id < kFrameIDCount ? id : fiErrorFrame];
}

// The names match the concrete types the factory creates for each class, and TID3Frame::ClassName
// reports them through FrameClass.
const char* FrameClassName(TID3FrameClass cls) {
  switch (cls) {
    // fcNone serves no frame type, so its name is empty.
    case TID3FrameClass::fcNone:
      return "";
    case TID3FrameClass::fcSkip:
      return "TID3SkipFrame";
    case TID3FrameClass::fcBinary:
      return "TID3BinaryFrame";
    case TID3FrameClass::fcPicture:
      return "TID3PictureFrame";
    case TID3FrameClass::fcGeneralObj:
      return "TID3GeneralObjFrame";
    case TID3FrameClass::fcAudioEncryption:
      return "TID3AudioEncryptionFrame";
    case TID3FrameClass::fcContent:
      return "TID3ContentFrame";
    case TID3FrameClass::fcText:
      return "TID3TextFrame";
    case TID3FrameClass::fcNumber:
      return "TID3NumberFrame";
    case TID3FrameClass::fcTimestamp:
      return "TID3TimestampFrame";
    case TID3FrameClass::fcSimpleList:
      return "TID3SimpleListFrame";
    case TID3FrameClass::fcDoubleList:
      return "TID3DoubleListFrame";
    case TID3FrameClass::fcUser:
      return "TID3UserFrame";
    case TID3FrameClass::fcURL:
      return "TID3URLFrame";
    case TID3FrameClass::fcURLUser:
      return "TID3URLUserFrame";
    case TID3FrameClass::fcPlayCounter:
      return "TID3PlayCounterFrame";
    case TID3FrameClass::fcPopularimeter:
      return "TID3PopularimeterFrame";
    case TID3FrameClass::fcOwnership:
      return "TID3OwnershipFrame";
    case TID3FrameClass::fcTermsOfUse:
      return "TID3TermsOfUseFrame";
    case TID3FrameClass::fcSyncedLyrics:
      return "TID3SyncedLyricsFrame";
  }
  // A value outside the enumerators reaches here and also gives the empty name.
  return "";
}

TID3FrameID FrameIDFromText(const std::string& text) {
  // Empty text counts as padding, the same as a run of zero bytes.
  if (text.empty()) return fiPaddingFrame;
  // Three characters are looked up among the 2.2 identifiers. Zero bytes where an identifier
  // should be mark the padding after the last frame, and the read loop stops on them. Text with
  // even one non-zero byte, such as TI followed by a zero, is not padding and goes to the look-up.
  if (text.size() == 3) {
    if (allZero(text)) return fiPaddingFrame;
    return TermFinderInstance().ID3ShortTextToFrameID(text);
  }
  // Four characters are looked up among the 2.3/2.4 identifiers, so TIT2 resolves through the long
  // column.
  if (text.size() == 4) {
    if (allZero(text)) return fiPaddingFrame;
    return TermFinderInstance().ID3LongTextToFrameID(text);
  }
  // Any other length has no column. The read loop ends on fiErrorFrame just as it does on padding.
  return fiErrorFrame;
}

std::string FrameIDToText(TID3FrameID id, int length) {
  // The column entry is returned as it stands, so it is empty for a member without a 2.2
  // identifier: fiOwnership gives empty text for length 3. The read loop compares this text with
  // the identifier read to decide whether the frame's identifier was written as the table spells
  // it.
  if (length == 3) return FrameIDInfo(id).id22;
  if (length == 4) return FrameIDInfo(id).id34;
  // Lengths other than 3 or 4 throw rather than returning empty text, so callers derive the length
  // from the tag version: 3 for 2.2 and 4 otherwise.
  throw EComponentError("Frame ID size can only be 3 or 4");
}

}  // namespace varlo::tags
