/*
 * Builds the default catalogue from a constant table. Each entry's place in the table gives both
 * its RecId and its Order, counting from 1, so the rows come out already in table order. A
 * sentinel frame ID or a null Hebrew name leaves that field as an empty optional.
 */
#include "default_catalogue.h"

#include <climits>
#include <iterator>

namespace varlo::player {

namespace {

// Marks a row with no frame: INT_MIN lies outside both the frame members and the built-in IDs, so
// DefaultCatalogueRows leaves FrameID null for it, as for BPMStr.
constexpr int kNoFrameID = INT_MIN;

// One table entry; Order and RecId are not stored here, since they come from the entry's place in
// kDefaultRows.
struct TDefaultRow {
  const char16_t* Name;
  int FrameID;
  int FrameType;
  bool Checked;
  const char16_t* HebName;  // nullptr: null
};

// In Order 1 to 57. Names and spellings are what stored files hold; keep them.
constexpr TDefaultRow kDefaultRows[] = {
    {u"Album", 31, 0, true, u"אלבום"},
    {u"AlbumSortOrder", 75, 0, false, u"מיון אלבום"},
    {u"Band", 64, 0, false, u"להקה"},
    {u"BPM", 32, 2, false, u"פעימות לדקה"},
    {u"BPMStr", kNoFrameID, 0, false, u"פעימות לדקה"},
    {u"Composer", 33, 4, false, u"מחבר המנגינה"},
    {u"Conductor", 65, 0, false, u"מנצח"},
    {u"ContentType", 34, 4, false, u"סוג מנצח"},
    {u"ConentGroup", 48, 0, false, u"קבוצת תוכן"},
    {u"Copyright", 35, 0, false, u"זכויות יוצרים"},
    {u"Date", 36, 0, false, u"תאריך"},
    {u"EncodedBy", 44, 0, false, u"קודד ע\"י"},
    {u"EncoderSettings", 79, 0, false, u"הגדרות מקודד"},
    {u"FileName", kFrameIDFileName, 0, true, u"שם קובץ"},
    {u"FileOwner", 62, 0, false, u"בעל הקובץ"},
    {u"FilePath", kFrameIDFilePath, 0, false, u"מחיצת הקובץ"},
    {u"FileType", 46, 0, false, u"סוג הקובץ"},
    {u"initialKey", 51, 0, false, u"מפתח התחלתי"},
    {u"ISRC", 78, 0, false, nullptr},
    {u"Language", 52, 4, false, u"שפה"},
    {u"LeadArtist", 63, 4, false, u"אומן מוביל"},
    {u"Lyricist", 45, 4, false, u"מחבר המילים"},
    {u"MediaType", 55, 0, false, u"סוג מדיה"},
    {u"MixArtist", 66, 0, false, u"אומן MIX"},
    {u"Mood", 56, 0, false, u"מצב רוח"},
    {u"NetRadioOwner", 73, 0, false, u"בעל רדיו רשת "},
    {u"NetRadioStation", 72, 0, false, u"תחנת רדיו רשת"},
    {u"OrigAlbum", 57, 0, false, u"אלבום מקורי"},
    {u"OrigArtist", 60, 4, false, u"אומן מקורי"},
    {u"OrigFileName", 58, 0, false, u"שם קובץ מקורי"},
    {u"OrigLyricist", 59, 4, false, u"מחבר המילים מקורי"},
    {u"OrReleaseTime", 39, 1, false, u"תאריך שחרור מקורי"},
    {u"OrigYear", 61, 2, false, u"שנה מקורית"},
    {u"PathImages", kFrameIDPathImages, 0, true, u"מחיצת תמונות"},
    {u"PartInSet", 67, 0, false, u"חלק בחבילה"},
    {u"PerformerSortOrder", 76, 0, false, u" סדר מבצע "},
    {u"PlaylistDelay", 38, 2, false, u"השהייה ברשימת שירים"},
    {u"ProduceNotice", 68, 0, false, u"הערת מפיק"},
    {u"Publisher", 69, 0, false, u"מפרסם"},
    {u"RecordingDates", 71, 0, false, u"תאריך הקלטה"},
    {u"RecordingTime", 40, 1, false, u"זמן הקלטה"},
    {u"ReleaseTime", 41, 1, false, u"זמן שחרור"},
    {u"ScrollText", kFrameIDScrollText, 0, true, u"גלילת טקסט"},
    {u"SetSubTitle", 80, 0, false, u"כותרת בסט"},
    {u"Size", 74, 2, false, u"גודל"},
    {u"SongLen", 53, 2, false, u"אורך השיר"},
    {u"StaticProperties", kFrameIDStaticProperties, 0, true, u"פרמטרים קבועים"},
    {u"SubTitle", 50, 0, false, u"כותרת משנית"},
    {u"TaggingTime", 42, 1, false, u"זמן תיוג"},
    {u"Time", 47, 0, false, u"זמן"},
    {u"Title", 49, 0, true, u"שם השיר"},
    {u"TitleSortOrder", 77, 0, false, u"מיון שם השיר"},
    {u"TrackNum", 70, 0, false, u"מספר רצועה"},
    {u"Year", 82, 2, false, u"שנה"},
    // Above the frame range; a frame lookup uses only the low 8 bits.
    {u"z", 300, 0, false, nullptr},
    {u"a", 301, 0, false, nullptr},
    {u"DisplayWikiImages", kFrameIDOptions, 0, true, nullptr},
};

}  // namespace

std::vector<TCatalogueRow> DefaultCatalogueRows() {
  std::vector<TCatalogueRow> rows;
  rows.reserve(std::size(kDefaultRows));
  int order = 0;
  for (const TDefaultRow& d : kDefaultRows) {
    TCatalogueRow row;
    // Counting before use makes the first entry Order 1 and RecId 1 and the last one 57,
    // ascending, so TCatalogueTable::Assign finds the rows already sorted and moves none.
    ++order;
    row.RecId = order;
    row.Order = order;
    row.Checked = d.Checked;
    row.Name = d.Name;
    // Only the sentinel leaves FrameID null; every other entry, including the built-in IDs from
    // 200 up, gets its value.
    if (d.FrameID != kNoFrameID) row.FrameID = d.FrameID;
    // FrameType is always set, even for the frameless entry, whose code is 0.
    row.FrameType = d.FrameType;
    // A null pointer in the table gives an empty optional, not an empty string, as for ISRC.
    if (d.HebName) row.HebName = d.HebName;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace varlo::player
