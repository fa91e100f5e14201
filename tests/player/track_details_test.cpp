/*
 * Checks how TTrackDetails reads a tagged MP3 and builds the details panel from a catalogue table:
 * with static properties on, names and values go in two columns, and with them off, "name: value"
 * lines go into one scrolling text. Hebrew values turn on Hebrew labels and right-to-left
 * scrolling. Row and catalogue build a small table, and Track makes a real MP3 whose tag the tests
 * fill in and save before ReadTrack. PropertyValueText's formatting for each frame type and
 * IsHebrewText's rule are checked on their own.
 */
#include "player/track_details.h"

#include <gtest/gtest.h>

#include <clocale>

#include "support/test_files.h"
#include "tags/list_frames.h"
#include "tags/text_codec.h"
#include "tags/text_frames.h"

using namespace varlo::player;
using namespace varlo::tags;
using varlo::test::TempDir;

namespace {

TCatalogueRow Row(int order, bool checked, const std::u16string& name, int frameID, int frameType,
                  std::optional<std::u16string> hebName) {
  TCatalogueRow r;
  // Record ids start at 1, while Order starts at 0.
  r.RecId = order + 1;
  r.Order = order;
  r.Checked = checked;
  r.Name = name;
  r.FrameID = frameID;
  r.FrameType = frameType;
  r.HebName = std::move(hebName);
  return r;
}

// The rows of the default catalogue that the cases below touch.
TCatalogueTable catalogue() {
  TCatalogueTable t;
  // Only Album, FileName, Title and ScrollText are checked. The unchecked rows are read directly
  // by index in ValueTexts, or checked there through Post.
  t.Assign({Row(0, true, u"Album", fiAlbum, kFrameTypeText, u"\u05D0\u05DC\u05D1\u05D5\u05DD"),
            Row(1, false, u"Band", fiBand, kFrameTypeText, u"\u05DC\u05D4\u05E7\u05D4"),
            Row(2, true, u"FileName", kFrameIDFileName, kFrameTypeText,
                u"\u05E9\u05DD \u05E7\u05D5\u05D1\u05E5"),
            Row(3, true, u"Title", fiTitle, kFrameTypeText, std::nullopt),
            Row(4, false, u"Composer", fiComposer, kFrameTypeSimpleList, std::nullopt),
            Row(5, false, u"RecordingTime", fiRecordingTime, kFrameTypeTimestamp, std::nullopt),
            Row(6, false, u"Year", fiYear, kFrameTypeNumber, std::nullopt),
            Row(7, true, u"ScrollText", kFrameIDScrollText, kFrameTypeOption, std::nullopt)});
  return t;
}

// A real MP3 tagged through the library.
struct Track {
  TempDir dir;
  std::string path;
  TID3v2 tag;
  // dir is declared before path, so it exists when path's initializer calls dir.File. If no MP3
  // can be made, the tag is never opened and Ready reports false.
  explicit Track(const std::string& name, int version = 3) : path(dir.File(name)) {
    if (!varlo::test::MakeMp3(path)) return;
    tag.SetWriteVersionAs(version == 4 ? ifv2_4 : ifv2_3);
    tag.SetFileName(path);
    tag.Open();
  }
  bool Ready() const { return tag.Active(); }
  // Commit writes the tag and Close releases the file before ReadTrack opens it again.
  void Save() {
    tag.Commit();
    tag.Close();
  }
  std::u16string Name() const { return FromUtf8(path); }
};

}  // namespace

TEST(TrackDetails, StaticPropertiesOnAndOff) {
  Track t("s.mp3");
  if (!t.Ready()) GTEST_SKIP() << "lame is missing";
  t.tag.Texts().SetAlbum(u"A");
  t.tag.Texts().SetTitle(u"T");
  t.Save();
  TTrackDetails details;
  ASSERT_TRUE(details.ReadTrack(t.tag, t.Name()));
  EXPECT_EQ(details.Lyrics(), u"\r\n") << "no lyrics frame";
  EXPECT_EQ(details.Artist(), u"");
  TCatalogueTable table = catalogue();
  // A current row is set so the test can check that ComposeDetails leaves it where it was.
  table.SetCurrentIndex(4);

  // Each name and value follows a "\r\n", so three rows give four lines, the first of them empty.
  // The checked option row ScrollText adds nothing to either column.
  TComposedDetails on = details.ComposeDetails(table, t.tag, true);
  EXPECT_EQ(on.Names, u"\r\nAlbum:\r\nFileName:\r\nTitle:");
  EXPECT_EQ(on.Values, u"\r\nA\r\ns.mp3\r\nT");
  EXPECT_EQ(on.Scroll, u"\r\n");
  EXPECT_EQ(LineCount(on.NamesLines), 4);
  EXPECT_FALSE(on.Hebrew);
  EXPECT_EQ(table.CurrentIndex(), 4) << "the current row is kept";

  TComposedDetails off = details.ComposeDetails(table, t.tag, false);
  // With static properties off, the same rows move into Scroll as "name: value" lines, with a
  // blank line at the end.
  EXPECT_EQ(off.Scroll, u"\r\nAlbum: A\r\nFileName: s.mp3\r\nTitle: T\r\n\r\n");
  EXPECT_EQ(off.Names, u"");
  EXPECT_EQ(off.Values, u"");
  EXPECT_FALSE(off.ScrollRightToLeft);
}

TEST(TrackDetails, HebrewValuesTurnHebrewNamesOn) {
  // These bytes are a UTF-8 Hebrew name, so the FileName value is Hebrew text.
  Track t("\xD7\xA9\xD7\x99\xD7\xA8.mp3");  // a Hebrew file name
  if (!t.Ready()) GTEST_SKIP() << "lame is missing";
  t.tag.Texts().SetAlbum(u"A");
  t.tag.Texts().SetTitle(u"T");
  t.Save();
  TTrackDetails details;
  ASSERT_TRUE(details.ReadTrack(t.tag, t.Name()));
  TCatalogueTable table = catalogue();
  TComposedDetails d = details.ComposeDetails(table, t.tag, false);
  EXPECT_TRUE(d.Hebrew);
  EXPECT_TRUE(d.ScrollRightToLeft);
  // Rows with a Hebrew name use it as the label. Title has none, so it shows as ": T".
  EXPECT_EQ(d.Scroll, u"\r\n\u05D0\u05DC\u05D1\u05D5\u05DD: A\r\n\u05E9\u05DD \u05E7\u05D5\u05D1\u05E5: "
                      u"\u05E9\u05D9\u05E8.mp3\r\n: T\r\n\r\n")
      << "a row without a Hebrew name shows the value alone";
}

TEST(TrackDetails, ValueTexts) {
  Track t("v.mp3", 4);
  if (!t.Ready()) GTEST_SKIP() << "lame is missing";
  t.tag.Texts().SetBand(u"Band\u05D0");  // Hebrew only as the last character
  TStringList composers;
  composers.Add(u"One");
  composers.Add(u"Two");
  t.tag.Texts().SetComposer(composers);
  // TDateTime counts in days, so midnight is the date with no fraction and morning adds the time
  // of day as a fraction.
  TDateTime midnight = 0, morning = 0, time = 0;
  TryEncodeDate(2014, 12, 3, midnight);
  TryEncodeTime(9, 2, 56, 0, time);
  morning = midnight + time;
  t.tag.Texts().SetRecordingTime(midnight);
  t.Save();
  TTrackDetails details;
  ASSERT_TRUE(details.ReadTrack(t.tag, t.Name()));
  EXPECT_EQ(details.Artist(), u"Band\u05D0");

  // The "C" time locale fixes the format to mm/dd/yy, which the expected strings rely on.
  std::setlocale(LC_TIME, "C");
  const TCatalogueTable table = catalogue();
  const auto value = [&](int row) { return PropertyValueText(table.Row(row), t.tag, t.Name()); };
  // Rows 4 to 7 of catalogue() are Composer, RecordingTime, Year and ScrollText.
  EXPECT_EQ(value(4), u"One\r\nTwo") << "list items on lines, the last break trimmed";
  EXPECT_EQ(value(5), u"12/03/14") << "a midnight timestamp shows the date only";
  EXPECT_EQ(DateTimeText(morning), u"12/03/14 09:02:56");
  EXPECT_EQ(value(6), u"") << "no year frame";
  EXPECT_EQ(value(7), u"") << "option rows show nothing";
  // The FileName row gives the last part of the path, and the FilePath row gives the folder with
  // its trailing slash.
  EXPECT_EQ(PropertyValueText(table.Row(2), t.tag, u"/music/x/y.mp3"), u"y.mp3");
  TCatalogueRow path = table.Row(2);
  path.FrameID = kFrameIDFilePath;
  EXPECT_EQ(PropertyValueText(path, t.tag, u"/music/x/y.mp3"), u"/music/x/");

  TCatalogueTable withBand = catalogue();
  TCatalogueRow band = withBand.Row(1);
  band.Checked = true;
  // Post writes the changed row back at index 1, so Band is composed along with the others.
  withBand.Post(1, band);
  EXPECT_FALSE(details.ComposeDetails(withBand, t.tag, false).Hebrew)
      << "a Hebrew letter in last place does not count";

  // A row that names a frame of another kind shows nothing.
  TCatalogueRow odd = table.Row(3);
  odd.FrameType = kFrameTypeSimpleList;
  EXPECT_EQ(PropertyValueText(odd, t.tag, t.Name()), u"");
  // A missing file makes ReadTrack fail and keeps the details it read before.
  EXPECT_FALSE(details.ReadTrack(t.tag, u"/no/such/file.mp3"));
  EXPECT_EQ(details.Artist(), u"Band\u05D0") << "nothing changes for a missing file";
}

// The cases show the rule: a Hebrew letter (U+05D0–U+05EA) or a letter such as é (U+00E9) counts,
// but not in last place. So a single letter, or one at the end, gives false. ß (U+00DF) and U+05EB
// never count.
TEST(TrackDetails, HebrewTest) {
  struct Case {
    std::u16string text;
    bool hebrew;
  } cases[] = {{u"", false},          {u"\u05D0", false},      {u"\u05D0a", true},
               {u"a\u05D0", false},   {u"caf\u00E9!", true},   {u"\u00DF\u00DF", false},
               {u"\u05EA\u05EA", true}, {u"\u05EB\u05EB", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHebrewText(c.text), c.hebrew) << ToUtf8(c.text);
}
