/*
 * Checks the binary catalogue format through WriteCatalogue and ReadCatalogue, building files by
 * hand with little-endian helpers. A file is a "Ver" signature, an 8-byte version and a field
 * count, then descriptors (width, type code, zero-terminated name), then rows of values in
 * descriptor order. The tests pin the exact bytes of a written row and round-trip the default
 * rows. They read older layouts and foreign field sets, and require refusal of descriptors the row
 * type cannot hold. They also fix how cut or oversized input ends a read: the whole rows before
 * the cut are kept, and Complete tells whether the data stopped on a boundary.
 */
#include "player/catalogue_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "player/default_catalogue.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;

// Only the low bytes are kept, so Le16(-1) gives FF FF and Le32(-1) gives four FF bytes; the
// refusal tests use this to write negative lengths.
Bytes Le16(int v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
Bytes Le32(std::int64_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
// Copies the double's bit pattern and emits it low byte first, giving the little-endian image of
// an 8-byte double.
Bytes F64(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  Bytes b;
  for (int i = 0; i < 64; i += 8) b.push_back(std::uint8_t(u >> i));
  return b;
}
// The name length counts the terminator. For example, Desc(4, 3, "Order") is 4 + 2 + 2 + 5 + 1 =
// 14 bytes.
Bytes Desc(int size, int type, const std::string& name) {
  return Concat({Le32(size), Le16(type), Le16(int(name.size()) + 1), BytesOf(name), {0}});
}
// The header of the current layout; the layouts in OlderVersions drop the signature or store
// values differently.
Bytes Header(double version, int count) {
  return Concat({BytesOf("Ver"), F64(version), Le32(count)});
}
// The six descriptors as the writer puts them.
Bytes CatalogueHeader() {
  return Concat({Header(1.91, 6), Desc(2, 5, "Checked"), Desc(20, 1, "Name"), Desc(4, 3, "FrameID"),
                 Desc(4, 3, "FrameType"), Desc(4, 3, "Order"), Desc(50, 1, "HebName")});
}

TCatalogueRow AlbumRow() { return DefaultCatalogueRows().front(); }

// A nullopt argument leaves that column null, and recId is the 1-based row position, which is what
// the reader is expected to assign.
TCatalogueRow Row(std::optional<bool> checked, std::optional<std::u16string> name,
                  std::optional<int> frameId, std::optional<int> frameType,
                  std::optional<int> order, std::optional<std::u16string> hebName, int recId) {
  TCatalogueRow r;
  r.RecId = recId;
  r.Checked = checked;
  r.Name = std::move(name);
  r.FrameID = frameId;
  r.FrameType = frameType;
  r.Order = order;
  r.HebName = std::move(hebName);
  return r;
}

// The bytes WriteCatalogue must produce for AlbumRow after the 108-byte header.
const Bytes kAlbumBytes = {0x01, 0x01, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x41, 0x6C,
                           0x62, 0x75, 0x6D, 0x01, 0x1F, 0x00, 0x00, 0x00, 0x01, 0x00,
                           0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05,
                           0x00, 0x00, 0x00, 0xE0, 0xEC, 0xE1, 0xE5, 0xED};

TCatalogueReadResult Read(const Bytes& b) { return ReadCatalogue(b.data(), b.size()); }

TEST(CatalogueFileTest, AlbumRowIsWrittenAndReadByteForByte) {
  const Bytes header = CatalogueHeader();
  // The header is 3 + 8 + 4 = 15 bytes, and the six descriptors are 9 bytes plus their names (16,
  // 13, 16, 18, 14 and 16), which totals 108.
  ASSERT_EQ(header.size(), 108u);
  // Bytes 3 to 10 are the F64 image of the written version, so a change to the writer's version
  // shows here.
  EXPECT_EQ(Bytes(header.begin() + 3, header.begin() + 11),
            (Bytes{0x8F, 0xC2, 0xF5, 0x28, 0x5C, 0x8F, 0xFE, 0x3F}));
  const Bytes file = WriteCatalogue({AlbumRow()});
  EXPECT_EQ(file, Concat({header, kAlbumBytes}));

  const TCatalogueReadResult read = Read(file);
  EXPECT_TRUE(read.Complete);
  ASSERT_EQ(read.Rows.size(), 1u);
  EXPECT_EQ(read.Rows[0], AlbumRow());
  // HebName holds Hebrew in UTF-16, so this also checks that non-ASCII text comes back unchanged.
  EXPECT_EQ(*read.Rows[0].HebName, u"אלבום");
}

TEST(CatalogueFileTest, NullValuesAreWrittenAsThePresenceByteAndZeros) {
  // Every value starts with a presence byte. A null fixed-width value still fills its width with
  // zeros, but a null text is the presence byte alone, as the expected bytes show in descriptor
  // order.
  TCatalogueRow r = Row(std::nullopt, std::nullopt, std::nullopt, 0, 5, std::nullopt, 1);
  const Bytes expected = Concat(
      {CatalogueHeader(), {0, 0, 0}, {0}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 5, 0, 0, 0}, {0}});
  EXPECT_EQ(WriteCatalogue({r}), expected);
  EXPECT_EQ(Read(expected).Rows, std::vector<TCatalogueRow>{r});
}

TEST(CatalogueFileTest, DefaultCatalogueSurvivesSaveAndLoad) {
  const std::vector<TCatalogueRow> rows = DefaultCatalogueRows();
  ASSERT_EQ(rows.size(), 57u);
  const TCatalogueReadResult read = Read(WriteCatalogue(rows));
  EXPECT_TRUE(read.Complete);
  EXPECT_EQ(read.Rows, rows);
  // These nulls must survive the round trip as null, not as 0 or an empty string.
  EXPECT_FALSE(rows[4].FrameID.has_value());   // "BPMStr"
  EXPECT_FALSE(rows[18].HebName.has_value());  // "ISRC"
  EXPECT_EQ(*rows[11].HebName, u"קודד ע\"י");
}

TEST(CatalogueFileTest, DefaultCatalogueHoldsTheListedRows) {
  const std::vector<TCatalogueRow> rows = DefaultCatalogueRows();
  ASSERT_EQ(rows.size(), 57u);
  std::vector<std::u16string> checked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Order runs from 1 to 57 in row order, which the lookup at the end relies on.
    EXPECT_EQ(rows[i].Order, int(i) + 1);
    if (rows[i].IsChecked()) checked.push_back(*rows[i].Name);
  }
  EXPECT_EQ(checked,
            (std::vector<std::u16string>{u"Album", u"FileName", u"PathImages", u"ScrollText",
                                         u"StaticProperties", u"Title", u"DisplayWikiImages"}));
  // Rows whose oddities stored files carry.
  const std::vector<TCatalogueRow> odd = {
      Row(false, u"BPMStr", std::nullopt, 0, 5, u"פעימות לדקה", 5),
      Row(false, u"ContentType", 34, 4, 8, u"סוג מנצח", 8),
      Row(false, u"ConentGroup", 48, 0, 9, u"קבוצת תוכן", 9),
      Row(false, u"NetRadioOwner", 73, 0, 26, u"בעל רדיו רשת ", 26),
      Row(false, u"OrReleaseTime", 39, 1, 32, u"תאריך שחרור מקורי", 32),
      Row(false, u"PerformerSortOrder", 76, 0, 36, u" סדר מבצע ", 36),
      Row(false, u"z", 300, 0, 55, std::nullopt, 55),
      Row(false, u"a", 301, 0, 56, std::nullopt, 56),
      Row(true, u"DisplayWikiImages", 205, 0, 57, std::nullopt, 57),
  };
  // Each odd row is found through its Order, which is one more than its index.
  for (const TCatalogueRow& r : odd) EXPECT_EQ(rows[std::size_t(*r.Order) - 1], r);
}

TEST(CatalogueFileTest, TextsAreCutToTheFieldWidthAndTheNextValueStillReads) {
  // A 25-byte text sits in a field declared 20 wide. The reader keeps the first 20 characters but
  // must skip all 25 bytes, so that Order still reads as 7.
  const Bytes file = Concat({Header(1.91, 2),
                             Desc(20, 1, "Name"),
                             Desc(4, 3, "Order"),
                             {1},
                             Le32(25),
                             BytesOf("ABCDEFGHIJKLMNOPQRSTUVWXY"),
                             {1},
                             Le32(7)});
  const TCatalogueReadResult read = Read(file);
  ASSERT_EQ(read.Rows.size(), 1u);
  EXPECT_EQ(*read.Rows[0].Name, u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(read.Rows[0].Order, 7);
  // The writer never stores more than the field holds.
  TCatalogueRow longName = read.Rows[0];
  longName.Name = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
  // Writing the 25-character name and reading it back yields the same 20 characters.
  EXPECT_EQ(Read(WriteCatalogue({longName})).Rows[0].Name, read.Rows[0].Name);
}

TEST(CatalogueFileTest, ExtraFieldsAreSkippedAndMissingFieldsAreNull) {
  // Field names match regardless of case: NAME fills Name and checked fills Checked, while Extra
  // and Note have no column and are read past. Row 1 turns the value 7 into Checked true; row 2
  // gives null for absent values and false for a present 0.
  const Bytes file = Concat({Header(1.91, 4),
                             Desc(4, 3, "Extra"),
                             Desc(20, 1, "NAME"),
                             Desc(9, 1, "Note"),
                             Desc(2, 5, "checked"),  // row 1
                             {1},
                             Le32(99),
                             {1},
                             Le32(2),
                             BytesOf("Ab"),
                             {1},
                             Le32(3),
                             BytesOf("xyz"),
                             {1},
                             Le16(7),  // row 2
                             {0},
                             Le32(0),
                             {0},
                             {0},
                             {1},
                             Le16(0)});
  const TCatalogueReadResult read = Read(file);
  EXPECT_TRUE(read.Complete);
  EXPECT_EQ(
      read.Rows,
      (std::vector<TCatalogueRow>{
          Row(true, u"Ab", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1),
          Row(false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2)}));
}

// One row (Checked true, Name "Ab", Order 3, HebName null) in each older layout.
struct OlderVersionCase {
  const char* Label;
  Bytes File;
};

// In each layout the descriptors name the same four columns. Without a signature the file opens
// with the count, and values carry no presence byte. Up to 1.5, texts have no presence byte, their
// length counts the terminator and the widths are 21 and 51. From 1.85 on, texts take a presence
// byte and a length without the terminator. 1.905 narrows the widths to 20 and 50.
std::vector<OlderVersionCase> OlderVersions() {
  const Bytes oldDescs = Concat(
      {Desc(2, 5, "Checked"), Desc(21, 1, "Name"), Desc(4, 3, "Order"), Desc(51, 1, "HebName")});
  // The length 3 covers "Ab" and its terminator.
  const Bytes oldText = Concat({Le32(3), BytesOf("Ab"), {0}});
  const Bytes newText = Concat({{1}, Le32(2), BytesOf("Ab")});
  return {
      {"no signature", Concat({Le32(4), oldDescs, Le16(1), oldText, Le32(3), Le32(1), {0}})},
      {"below 1 counts as 1",
       Concat({Header(0.5, 4), oldDescs, {1}, Le16(1), oldText, {1}, Le32(3), Le32(0)})},
      {"1.5",
       Concat({Header(1.5, 4), oldDescs, {1}, Le16(1), oldText, {1}, Le32(3), Le32(1), {0}})},
      {"1.85", Concat({Header(1.85, 4), oldDescs, {1}, Le16(1), newText, {1}, Le32(3), {0}})},
      {"1.9", Concat({Header(1.9, 4), oldDescs, {1}, Le16(1), newText, {1}, Le32(3), {0}})},
      {"1.905", Concat({Header(1.905, 4),
                        Desc(2, 5, "Checked"),
                        Desc(20, 1, "Name"),
                        Desc(4, 3, "Order"),
                        Desc(50, 1, "HebName"),
                        {1},
                        Le16(1),
                        newText,
                        {1},
                        Le32(3),
                        {0}})},
  };
}

TEST(CatalogueFileTest, OlderVersionsAreRead) {
  // HebName must read as null in every layout, whether it is stored as a lone terminator, as a
  // zero length or behind a presence byte of 0.
  const TCatalogueRow expected = Row(true, u"Ab", std::nullopt, std::nullopt, 3, std::nullopt, 1);
  for (const auto& c : OlderVersions()) {
    SCOPED_TRACE(c.Label);
    const TCatalogueReadResult read = Read(c.File);
    EXPECT_TRUE(read.Complete);
    EXPECT_EQ(read.Rows, std::vector<TCatalogueRow>{expected});
  }
}

// Each case must throw ECatalogueError with the same message. The cases cover a name length
// outside 0..255 and a type code that is not accepted. They also include a width that does not
// suit its type, even for Extra, which matches no column. The rest are a text column declared as
// an integer, one field given twice in different case, and a negative text length.
TEST(CatalogueFileTest, DescriptorsTheCatalogueCannotHoldAreRefused) {
  struct Case {
    const char* Label;
    Bytes File;
  } cases[] = {
      {"name length 256",
       Concat({Header(1.91, 1), Le32(4), Le16(3), Le16(256), Bytes(256, 'a'), {1}, Le32(1)})},
      {"negative name length", Concat({Header(1.91, 1), Le32(4), Le16(3), Le16(-1)})},
      {"type code 2", Concat({Header(1.91, 1), Desc(4, 2, "Order"), {1}, Le32(1)})},
      {"type code 6 unmatched", Concat({Header(1.91, 1), Desc(8, 6, "Float"), {1}, F64(1)})},
      {"integer of 8 bytes", Concat({Header(1.91, 1), Desc(8, 3, "Order"), {1}, F64(1)})},
      {"boolean of 4 bytes", Concat({Header(1.91, 1), Desc(4, 5, "Extra"), {1}, Le32(1)})},
      {"text as integer", Concat({Header(1.91, 1), Desc(4, 3, "Name"), {1}, Le32(1)})},
      {"field twice", Concat({Header(1.91, 2), Desc(4, 3, "Order"), Desc(4, 3, "order")})},
      {"negative text length", Concat({Header(1.91, 1), Desc(20, 1, "Name"), {1}, Le32(-1)})},
  };
  // Read must throw; returning at all counts as a failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      Read(c.File);
      ADD_FAILURE() << "no error";
    } catch (const ECatalogueError& e) {
      EXPECT_STREQ(e.what(), "The data is incorrect");
    }
  }
}

TEST(CatalogueFileTest, EveryCutKeepsTheCompleteRowsBeforeIt) {
  const std::vector<TCatalogueRow> rows = DefaultCatalogueRows();
  const std::vector<TCatalogueRow> some(rows.begin(), rows.begin() + 5);
  const Bytes file = WriteCatalogue(some);
  // Every prefix shares the same header, so the size of a file holding the first n rows is where
  // row n ends in the full file.
  std::vector<std::size_t> ends;  // where each row ends
  for (std::size_t n = 1; n <= some.size(); ++n)
    ends.push_back(WriteCatalogue({some.begin(), some.begin() + long(n)}).size());
  // Tries every length from 0 to the whole file, both ends included.
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    SCOPED_TRACE(cut);
    const TCatalogueReadResult read = Read(Bytes(file.begin(), file.begin() + long(cut)));
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    EXPECT_EQ(read.Rows, std::vector<TCatalogueRow>(some.begin(), some.begin() + long(whole)));
    // Complete holds only when the data stops right after the 108-byte header or exactly at a row
    // end. Cut 0, and any cut inside a descriptor or a row, leave the read incomplete.
    const bool atBoundary = cut == 108 || std::count(ends.begin(), ends.end(), cut) == 1;
    EXPECT_EQ(read.Complete, atBoundary);
  }
}

TEST(CatalogueFileTest, HugeCountsNeitherAllocateNorRunPastTheEnd) {
  // A field count far beyond the bytes: the descriptors run out.
  TCatalogueReadResult read = Read(Concat({Header(1.91, 0x7FFFFFFF), Desc(4, 3, "Order")}));
  EXPECT_TRUE(read.Rows.empty());
  EXPECT_FALSE(read.Complete);
  // A text length far beyond the bytes: the row is cut.
  read = Read(Concat({Header(1.91, 2),
                      Desc(4, 3, "Order"),
                      Desc(20, 1, "Name"),
                      {1},
                      Le32(1),
                      {1},
                      Le32(2),
                      BytesOf("ab"),
                      {1},
                      Le32(2),
                      {1},
                      Le32(0x7FFFFFFF),
                      BytesOf("abc")}));
  ASSERT_EQ(read.Rows.size(), 1u);
  EXPECT_FALSE(read.Complete);
  // No field count at all, or none.
  EXPECT_TRUE(Read(Header(1.91, 0)).Rows.empty());
  // A negative field count is taken as a complete read.
  EXPECT_TRUE(Read(Header(1.91, -5)).Complete);
  // With no fields, the two bytes after the header cannot form a row, so the read is incomplete.
  EXPECT_FALSE(Read(Concat({Header(1.91, 0), {1, 2}})).Complete);
}

TEST(CatalogueFileTest, AbsurdRowCountsAreRefused) {
  // With a single text field, each zero byte is a whole row with a null Note, so this file holds
  // exactly kMaxCatalogueRows rows. One byte more must throw kCatalogueTooLarge.
  Bytes file = Concat({Header(1.91, 1), Desc(20, 1, "Note")});
  file.resize(file.size() + kMaxCatalogueRows, 0);
  EXPECT_EQ(Read(file).Rows.size(), kMaxCatalogueRows);
  file.push_back(0);
  try {
    Read(file);
    ADD_FAILURE() << "no error";
  } catch (const ECatalogueError& e) {
    EXPECT_STREQ(e.what(), kCatalogueTooLarge);
  }
}

}  // namespace
}  // namespace varlo::player
