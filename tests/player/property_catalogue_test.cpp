/*
 * Drives TPropertyCatalogue through loading, editing, dragging and saving its rows, against files
 * made by WriteCatalogue. A missing file leaves the default rows as they are and writes nothing. A
 * file saved from the defaults gains four repaired rows at the top. Short, cut or corrupt files
 * are renamed aside to a ".bad" name, numbered when one already exists, and reported in
 * LoadProblem. SetChecked and drag-and-drop save at once, and a failed SaveCatalogue must leave
 * the old file and its mode untouched.
 */
#include "player/property_catalogue.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>

#include "player/catalogue_file.h"
#include "player/default_catalogue.h"
#include "support/test_files.h"

namespace varlo::player {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using test::FolderEntries;

// True when stat succeeds for the path, whatever kind of entry it is.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Row names in table order, with "<null>" for a row whose Name is empty, so comparisons stay plain
// vectors.
std::vector<std::u16string> Names(const TCatalogueTable& t) {
  std::vector<std::u16string> names;
  for (const auto& r : t.Rows()) names.push_back(r.Name.value_or(u"<null>"));
  return names;
}

// Throws when no row has the name, so the test fails on that name instead of calling Row(-1).
const TCatalogueRow& RowNamed(const TCatalogueTable& t, const std::u16string& name) {
  const int i = t.FindByName(name);
  if (i < 0) throw std::runtime_error("no row");
  return t.Row(i);
}

// A catalogue loaded from a file saved from the default one.
struct LoadedFromDefault {
  // dir is declared before path, and members initialize in declaration order, so path is built
  // from a folder that already exists.
  TempDir dir;
  std::string path = dir.File("VarloPlayer.dat");
  TPropertyCatalogue cat;
  LoadedFromDefault() {
    WriteFileBytes(path, WriteCatalogue(DefaultCatalogueRows()));
    cat.LoadCatalogue(path);
  }
};

// Without a file the defaults stay untouched: no repaired rows (kDeleteImagesFrames is absent),
// ScrollText keeps frame type 0 so IsScroll is false, and nothing is written to the folder.
TEST(PropertyCatalogueTest, WithoutAFileTheDefaultStaysAsItIs) {
  TempDir dir;
  TPropertyCatalogue cat;
  cat.LoadCatalogue(dir.File("VarloPlayer.dat"));
  EXPECT_EQ(cat.Table().Rows(), DefaultCatalogueRows());
  EXPECT_EQ(cat.Table().FindByName(kDeleteImagesFrames), -1);
  EXPECT_EQ(RowNamed(cat.Table(), kScrollText).FrameType, 0);
  EXPECT_FALSE(cat.IsScroll());
  EXPECT_TRUE(cat.IsDisplayWikiImages());
  EXPECT_TRUE(cat.LoadProblem().empty());
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(PropertyCatalogueTest, AFileSavedFromTheDefaultGainsTheRepairedRows) {
  LoadedFromDefault f;
  const TCatalogueTable& t = f.cat.Table();
  // 61 rows: four repaired rows first, then every default row shifted by four, with Order
  // renumbered from 0.
  ASSERT_EQ(t.Count(), 61);
  const std::vector<std::u16string> added = {u"DeleteImagesFrames", u"Langauge", u"EncodingTime",
                                             u"OrigReleaseTime"};
  const std::vector<TCatalogueRow> defaults = DefaultCatalogueRows();
  for (int i = 0; i < t.Count(); ++i) {
    EXPECT_EQ(t.Row(i).Order, i);
    if (i < 4)
      EXPECT_EQ(*t.Row(i).Name, added[std::size_t(i)]);
    else
      EXPECT_EQ(t.Row(i).Name, defaults[std::size_t(i - 4)].Name);
  }
  EXPECT_EQ(t.Row(0).Checked, true);
  EXPECT_EQ(t.Row(0).FrameID, kFrameIDOptions);
  EXPECT_EQ(t.Row(0).FrameType, kFrameTypeOption);
  EXPECT_FALSE(t.Row(0).HebName.has_value());
  // Only the first repaired row gets a Checked value; the other three leave it empty.
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(t.Row(i).Checked.has_value());
  EXPECT_EQ(t.Row(1).FrameID, 52);
  EXPECT_EQ(t.Row(1).FrameType, kFrameTypeSimpleList);
  EXPECT_EQ(t.Row(3).FrameID, 39);
  EXPECT_EQ(t.Row(3).FrameType, kFrameTypeTimestamp);
  // Loading also retypes these existing default rows as options, which is why IsScroll turns true
  // below.
  for (auto name : {kPathImages, kScrollText, kStaticProperties})
    EXPECT_EQ(RowNamed(t, name).FrameType, kFrameTypeOption);
  EXPECT_EQ(RowNamed(t, kDisplayWikiImages).FrameType, kFrameTypeText);
  EXPECT_EQ(RowNamed(t, u"BPM").FrameID, 32);
  EXPECT_EQ(RowNamed(t, u"BPM").FrameType, kFrameTypeNumber);
  EXPECT_TRUE(f.cat.IsScroll());
  EXPECT_TRUE(f.cat.IsDisplayWikiImages());
  EXPECT_FALSE(f.cat.IsLoading());
  EXPECT_TRUE(f.cat.LoadProblem().empty());
  EXPECT_EQ(FolderEntries(f.dir.Path()), std::set<std::string>{"VarloPlayer.dat"});
}

// Empty, truncated or foreign bytes give 24 rows. The first four are the checked option rows; the
// rest are unchecked, from "Date" to kDisplayWikiImages. The original bytes move to ".bad", and
// the path is left free for the next save.
TEST(PropertyCatalogueTest, EmptyOrShortFilesLoadOnlyTheRepairedRowsAndAreKept) {
  for (const Bytes& file : {Bytes{}, BytesOf("Ve"), BytesOf("Ver\x8F\xC2"), BytesOf("XY")}) {
    SCOPED_TRACE(file.size());
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.dat");
    WriteFileBytes(path, file);
    TPropertyCatalogue cat;
    cat.LoadCatalogue(path);
    const TCatalogueTable& t = cat.Table();
    ASSERT_EQ(t.Count(), 24);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(t.Row(i).IsChecked());
      EXPECT_EQ(t.Row(i).FrameType, kFrameTypeOption);
    }
    for (int i = 4; i < 24; ++i) EXPECT_FALSE(t.Row(i).IsChecked());
    EXPECT_EQ(*t.Row(4).Name, u"Date");
    EXPECT_EQ(*t.Row(23).Name, kDisplayWikiImages);
    EXPECT_FALSE(cat.IsDisplayWikiImages());
    EXPECT_TRUE(cat.IsScroll());
    // The bytes stay beside it, and the next save writes a whole catalogue.
    EXPECT_FALSE(cat.LoadProblem().empty());
    EXPECT_EQ(ReadFileBytes(path + ".bad"), file);
    EXPECT_FALSE(Exists(path));
    ASSERT_TRUE(cat.SaveCatalogue());
    EXPECT_EQ(ReadFileBytes(path), WriteCatalogue(t.Rows()));
  }
}

// Renaming ScrollText only in case keeps it recognized, so a reload finds 61 rows. Any other name
// drops IsScroll until the reload, which adds a fresh repaired ScrollText row and gives 62.
TEST(PropertyCatalogueTest, RenamingScrollText) {
  struct Case {
    const char16_t* NewName;
    bool ScrollAfter;
  } cases[] = {{u"Scrolling", false}, {u"SCROLLTEXT", true}, {u"scrolltext", true}};
  for (const auto& c : cases) {
    LoadedFromDefault f;
    const int row = f.cat.Table().FindByName(kScrollText);
    f.cat.SetName(row, c.NewName);
    EXPECT_EQ(f.cat.IsScroll(), c.ScrollAfter);
    EXPECT_TRUE(f.cat.IsChanged());
    ASSERT_TRUE(f.cat.SaveCatalogue());

    TPropertyCatalogue next;
    next.LoadCatalogue(f.path);
    EXPECT_TRUE(next.IsScroll());
    EXPECT_EQ(next.Table().Count(), c.ScrollAfter ? 61 : 62);
    EXPECT_GE(next.Table().FindByName(c.NewName), 0);
  }
}

// SetChecked saves at once, since the file matches the table right after it. The compose callback
// runs only while the play callback reports true, so the first change leaves the count at 0 and
// the second raises it to 1.
TEST(PropertyCatalogueTest, FieldChangesAreTrackedAndCheckBoxesSave) {
  LoadedFromDefault f;
  int composed = 0;
  bool playing = false;
  f.cat.SetOnIsPlaying([&] { return playing; });
  f.cat.SetOnComposeDetails([&] { ++composed; });
  EXPECT_FALSE(f.cat.IsChanged());

  const int wiki = f.cat.Table().FindByName(kDisplayWikiImages);
  f.cat.SetChecked(wiki, false);
  EXPECT_TRUE(f.cat.IsChanged());
  EXPECT_FALSE(f.cat.IsDisplayWikiImages());
  EXPECT_EQ(composed, 0);
  EXPECT_EQ(ReadFileBytes(f.path), WriteCatalogue(f.cat.Table().Rows()));

  playing = true;
  f.cat.SetChecked(f.cat.Table().FindByName(u"Band"), true);
  EXPECT_EQ(composed, 1);
  TPropertyCatalogue next;
  next.LoadCatalogue(f.path);
  EXPECT_TRUE(RowNamed(next.Table(), u"Band").IsChecked());
  EXPECT_FALSE(next.IsDisplayWikiImages());
}

// No file is loaded, so this is the default table. The name lookup ignores case, and each hit
// moves the current row to the row found. kDeleteImagesFrames is not among the defaults, so that
// miss leaves the current row on Band.
TEST(PropertyCatalogueTest, IsPropertyCheckedFindsByNameAndMovesTheCurrentRow) {
  TPropertyCatalogue cat;
  EXPECT_TRUE(cat.IsPropertyChecked(u"title"));
  EXPECT_EQ(*cat.Table().Current()->Name, u"Title");
  EXPECT_FALSE(cat.IsPropertyChecked(u"Band"));
  EXPECT_FALSE(cat.IsPropertyChecked(kDeleteImagesFrames));
  EXPECT_EQ(*cat.Table().Current()->Name, u"Band");
}

// Drags the row named from onto the row named onto and gives the names in order.
std::vector<std::u16string> Drag(TPropertyCatalogue& cat, const std::u16string& from,
                                 const std::u16string& onto) {
  // StartDrag takes the dragged row indexes, and AKeys then holds the FrameID of each, with 0 for
  // a row without one.
  const int source = cat.Table().FindByName(from);
  cat.StartDrag({source});
  EXPECT_EQ(cat.AKeys(), std::vector<int>{cat.Table().Row(source).FrameID.value_or(0)});
  const int target = cat.Table().FindByName(onto);
  EXPECT_TRUE(cat.DragOver(target));
  EXPECT_TRUE(cat.DragDrop(target));
  // After the drop, the moved row becomes the current one.
  EXPECT_EQ(*cat.Table().Current()->Name, from);
  return Names(cat.Table());
}

// A row dragged up lands just before its target, as Conductor before Band. A row dragged down
// lands just after, as AlbumSortOrder after BPMStr. Afterwards Order runs from 1, and the file
// named by SetFileName already holds the new table.
TEST(PropertyCatalogueTest, DragMovesARowUpOrDownAndSaves) {
  struct Case {
    const char16_t* From;
    const char16_t* Onto;
    std::vector<std::u16string> FirstFive;
  } cases[] = {
      {u"Conductor", u"Band", {u"Album", u"AlbumSortOrder", u"Conductor", u"Band", u"BPM"}},
      {u"AlbumSortOrder", u"BPMStr", {u"Album", u"Band", u"BPM", u"BPMStr", u"AlbumSortOrder"}},
      {u"Album", u"AlbumSortOrder", {u"AlbumSortOrder", u"Album", u"Band", u"BPM", u"BPMStr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.From, c.From + std::char_traits<char16_t>::length(c.From)));
    TempDir dir;
    TPropertyCatalogue cat;
    cat.SetFileName(dir.File("VarloPlayer.dat"));
    const std::vector<std::u16string> names = Drag(cat, c.From, c.Onto);
    EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 5), c.FirstFive);
    for (int i = 0; i < cat.Table().Count(); ++i) EXPECT_EQ(cat.Table().Row(i).Order, i + 1);
    EXPECT_EQ(ReadFileBytes(cat.FileName()), WriteCatalogue(cat.Table().Rows()));
  }
}

// StartDrag makes the dragged row current. DragOver refuses that row and indexes outside the table
// (-1 and Count), and accepts a neighbour.
TEST(PropertyCatalogueTest, DragOverRefusesTheFocusedRowAndEmptySpace) {
  TPropertyCatalogue cat;
  cat.StartDrag({5});
  EXPECT_EQ(cat.Table().CurrentIndex(), 5);
  EXPECT_FALSE(cat.DragOver(5));
  EXPECT_FALSE(cat.DragOver(-1));
  EXPECT_FALSE(cat.DragOver(cat.Table().Count()));
  EXPECT_TRUE(cat.DragOver(4));
}

// Each dragged row shares its FrameID with its twin. The drop still moves the row named, to just
// before Band, and leaves the twin exactly as it was.
TEST(PropertyCatalogueTest, DraggingARowThatSharesItsFrameIDMovesThatRow) {
  struct Case {
    const char16_t* From;
    const char16_t* Twin;
  } cases[] = {{kDisplayWikiImages, kDeleteImagesFrames}, {u"Language", u"Langauge"}};
  for (const auto& c : cases) {
    LoadedFromDefault f;
    const TCatalogueRow twin = RowNamed(f.cat.Table(), c.Twin);
    const std::vector<std::u16string> names = Drag(f.cat, c.From, u"Band");
    const int band = f.cat.Table().FindByName(u"Band");
    EXPECT_EQ(names[std::size_t(band - 1)], c.From);
    EXPECT_EQ(RowNamed(f.cat.Table(), c.Twin), twin);
  }
}

// Each corrupt file is renamed to ".bad.2" because ".bad" already exists and must be kept.
// LoadProblem names the new file, and ClearLoadProblem empties it.
TEST(PropertyCatalogueTest, UnreadableFilesAreKeptAsideAndTheDefaultIsUsed) {
  const Bytes good = WriteCatalogue(DefaultCatalogueRows());
  auto withByte = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  const Bytes cases[] = {
      withByte(19, 7),     // type code of "Checked"
      withByte(22, 0x01),  // name length 256
      withByte(11, 0xFF),  // field count: descriptors run into rows
      test::Concat({good, BytesOf("Ver")}),
  };
  for (const Bytes& file : cases) {
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.dat");
    WriteFileBytes(path, file);
    WriteFileBytes(path + ".bad", BytesOf("older"));
    TPropertyCatalogue cat;
    cat.LoadCatalogue(path);
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::set<std::string>{"VarloPlayer.dat.bad", "VarloPlayer.dat.bad.2"}));
    EXPECT_EQ(ReadFileBytes(path + ".bad.2"), file);
    EXPECT_EQ(ReadFileBytes(path + ".bad"), BytesOf("older"));
    EXPECT_NE(cat.LoadProblem().find(u"VarloPlayer.dat.bad.2"), std::u16string::npos);
    cat.ClearLoadProblem();
    EXPECT_TRUE(cat.LoadProblem().empty());
  }
  // The data is incorrect: the default catalogue, options as without a file.
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.dat");
  // The name-length case is read as incorrect data: the default rows load with IsScroll false, and
  // a save writes exactly the default bytes.
  WriteFileBytes(path, cases[1]);
  TPropertyCatalogue cat;
  cat.LoadCatalogue(path);
  EXPECT_EQ(cat.Table().Rows(), DefaultCatalogueRows());
  EXPECT_NE(cat.LoadProblem().find(u"The data is incorrect"), std::u16string::npos);
  EXPECT_FALSE(cat.IsScroll());
  ASSERT_TRUE(cat.SaveCatalogue());
  EXPECT_EQ(ReadFileBytes(path), good);
}

// A folder at the catalogue's path is not renamed aside. Loading reports a problem and uses the
// defaults, the save fails with a SaveProblem, and the folder stays empty.
TEST(PropertyCatalogueTest, WhatCannotBeKeptAsideIsNeverReplaced) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.dat");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  TPropertyCatalogue cat;
  cat.LoadCatalogue(path);
  EXPECT_EQ(cat.Table().Rows(), DefaultCatalogueRows());
  EXPECT_FALSE(cat.LoadProblem().empty());
  EXPECT_FALSE(cat.SaveCatalogue());
  EXPECT_FALSE(cat.SaveProblem().empty());
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"VarloPlayer.dat"});
  EXPECT_TRUE(FolderEntries(path).empty());
}

// Every prefix of a three-row file loads the rows that end at or before the cut, on top of the 24
// repaired ones. A cut exactly at 108 or at a row's end loads without a problem and leaves the
// file in place; any other cut, including an empty file, is moved to ".bad".
TEST(PropertyCatalogueTest, EveryCutFileLoadsItsWholeRowsAndIsKept) {
  const std::vector<TCatalogueRow> all = DefaultCatalogueRows();
  const std::vector<TCatalogueRow> rows = {all[0], all[2], all[6]};  // not repaired by name
  const Bytes file = WriteCatalogue(rows);
  std::vector<std::size_t> ends = {108};
  for (std::size_t n = 1; n <= rows.size(); ++n)
    ends.push_back(WriteCatalogue({rows.begin(), rows.begin() + long(n)}).size());
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    SCOPED_TRACE(cut);
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.dat");
    const Bytes prefix(file.begin(), file.begin() + long(cut));
    WriteFileBytes(path, prefix);
    TPropertyCatalogue cat;
    cat.LoadCatalogue(path);
    // ends.begin() + 1 skips the first entry, so it counts as a boundary but never as a whole row.
    const long whole =
        std::count_if(ends.begin() + 1, ends.end(), [&](auto e) { return e <= cut; });
    EXPECT_EQ(cat.Table().Count(), 24 + whole);
    const bool atBoundary = std::count(ends.begin(), ends.end(), cut) == 1;
    EXPECT_EQ(cat.LoadProblem().empty(), atBoundary);
    if (atBoundary) {
      EXPECT_EQ(ReadFileBytes(path), prefix);
    } else {
      EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"VarloPlayer.dat.bad"});
      EXPECT_EQ(ReadFileBytes(path + ".bad"), prefix);
    }
  }
}

// A failed save keeps the old file's bytes and leaves no other file in the folder. The next save
// succeeds and keeps the file's 0640 mode.
TEST(PropertyCatalogueTest, AFailedSaveLeavesTheOldFile) {
  LoadedFromDefault f;
  ASSERT_EQ(chmod(f.path.c_str(), 0640), 0);
  const Bytes before = ReadFileBytes(f.path);
  // A file size limit fails the write even for the superuser.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that exceeding the size limit makes the write fail with an error instead
  // of ending the test process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // 100 bytes is below the catalogue's size, so the save cannot complete.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  f.cat.SetChecked(f.cat.Table().FindByName(u"Band"), true);
  const bool saved = f.cat.SaveCatalogue();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_FALSE(f.cat.SaveProblem().empty());
  EXPECT_EQ(ReadFileBytes(f.path), before);
  EXPECT_EQ(FolderEntries(f.dir.Path()), std::set<std::string>{"VarloPlayer.dat"});

  ASSERT_TRUE(f.cat.SaveCatalogue());
  EXPECT_TRUE(f.cat.SaveProblem().empty());
  EXPECT_EQ(ReadFileBytes(f.path), WriteCatalogue(f.cat.Table().Rows()));
  struct stat st {};
  stat(f.path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace varlo::player
