/*
 * Holds the property catalogue table and keeps it usable across loads, saves and grid edits.
 * LoadCatalogue reads the file and hands its rows to LoadCatalogueRows, which applies the fixed
 * list of row repairs, renumbers Order and rereads the option flags. A file that fails to load is
 * moved aside by keepAside; when it cannot be moved, FSaveBlocked stops SaveCatalogue from
 * replacing it. Grid edits post single rows and then go through NameChange and
 * CheckedPropertiesChange, which reread the flags, save and ask for the details to be rebuilt. A
 * drag runs StartDrag, then DragOver while moving, then DragDrop, which shares FDragRows with
 * StartDrag and empties it.
 */
#include "property_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <iterator>

#include "catalogue_file.h"
#include "default_catalogue.h"
#include "tags/text_codec.h"

namespace varlo::player {

namespace {

// One repair: the frame type, and for frame rows the FrameID, that a row named Name must carry
// after a load.
struct TRowRepair {
  const char16_t* Name;
  int FrameType;
  int FrameID;
  // An option row found keeps its FrameID; a new one is checked.
  bool Option;
};

// What a load repairs, in this order: the option rows, then the frame rows.
// "Langauge" and "OrigReleaseTime" are what older catalogues were repaired
// with; existing files carry them, so the spellings stay.
constexpr TRowRepair kRowRepairs[] = {
    {kPathImages, kFrameTypeOption, kFrameIDPathImages, true},
    {kScrollText, kFrameTypeOption, kFrameIDScrollText, true},
    {kStaticProperties, kFrameTypeOption, kFrameIDStaticProperties, true},
    {kDeleteImagesFrames, kFrameTypeOption, kFrameIDOptions, true},
    {u"Date", kFrameTypeText, 36, false},
    {u"BPM", kFrameTypeNumber, 32, false},
    {u"OrigYear", kFrameTypeNumber, 61, false},
    {u"PlaylistDelay", kFrameTypeNumber, 38, false},
    {u"Size", kFrameTypeNumber, 74, false},
    {u"SongLen", kFrameTypeNumber, 53, false},
    {u"Year", kFrameTypeNumber, 82, false},
    {u"Lyricist", kFrameTypeSimpleList, 45, false},
    {u"Composer", kFrameTypeSimpleList, 33, false},
    {u"ContentType", kFrameTypeSimpleList, 34, false},
    {u"Langauge", kFrameTypeSimpleList, 52, false},
    {u"LeadArtist", kFrameTypeSimpleList, 63, false},
    {u"OrigArtist", kFrameTypeSimpleList, 60, false},
    {u"OrigLyricist", kFrameTypeSimpleList, 59, false},
    {u"EncodingTime", kFrameTypeTimestamp, 37, false},
    {u"OrigReleaseTime", kFrameTypeTimestamp, 39, false},
    {u"RecordingTime", kFrameTypeTimestamp, 40, false},
    {u"ReleaseTime", kFrameTypeTimestamp, 41, false},
    {u"TaggingTime", kFrameTypeTimestamp, 42, false},
    {kDisplayWikiImages, kFrameTypeText, kFrameIDOptions, false},
};
// Sizes the found-index table in LoadCatalogueRows and the cached names.
constexpr std::size_t kRepairCount = std::size(kRowRepairs);

// Names as u16string, built once on first use, so the search in LoadCatalogueRows compares lengths
// and text without building a string for each row and repair.
const std::u16string& repairName(std::size_t k) {
  static const auto names = [] {
    std::array<std::u16string, kRepairCount> n;
    for (std::size_t i = 0; i < kRepairCount; ++i) n[i] = kRowRepairs[i].Name;
    return n;
  }();
  return names[k];
}

// Used both by the load repairs and by ensureRow; Checked, Name and Order of the row are left as
// they were.
void repair(TCatalogueRow& row, const TRowRepair& r) {
  row.FrameType = r.FrameType;
  if (!r.Option) row.FrameID = r.FrameID;
}

// RecId comes from the caller and the name is cut to kNameWidth. Checked is set only on option
// rows, so a frame row keeps the TCatalogueRow default. Order is left unset.
TCatalogueRow newRow(int recId, const std::u16string& name, const TRowRepair& r, bool checked) {
  TCatalogueRow row;
  row.RecId = recId;
  if (r.Option) row.Checked = checked;
  row.Name = name.substr(0, kNameWidth);
  row.FrameID = r.FrameID;
  row.FrameType = r.FrameType;
  return row;
}

// Orders typed by the user may sit near the ends of the range.
int clampOrder(std::int64_t v) {
  // DragDrop shifts Orders in 64 bits; this pins the result to the int range instead of letting it
  // wrap, so INT_MAX + 2 stays INT_MAX.
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The path as UTF-16 in double quotes, for the problem texts.
std::u16string quoted(const std::string& path) { return u"\"" + tags::FromUtf8(path) + u"\""; }

}  // namespace

// The default rows stay until a load replaces them; a missing catalogue file keeps them.
TPropertyCatalogue::TPropertyCatalogue() { FTable.Assign(DefaultCatalogueRows()); }

void TPropertyCatalogue::LoadCatalogue(const std::string& path) {
  FFileName = path;
  FLoadProblem.clear();
  FSaveBlocked = false;
  struct stat st {};
  // A missing file, or a path that runs through a non-folder, is no problem: the current rows stay
  // and no text is set. FFileName is already set, so a later save creates the file. Other stat
  // failures go on to the read.
  if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;

  TCatalogueReadResult file;
  try {
    // A throw means nothing usable was read; the table keeps the rows it had before the load.
    file = ReadCatalogueFile(path);
  } catch (const ECatalogueError& e) {
    keepAside(e.what(), false);
    return;
  }

  // Rows from an incomplete read are still used; the file is then moved aside with rowsKept set,
  // so the message says so.
  LoadCatalogueRows(std::move(file.Rows));
  if (!file.Complete) keepAside({}, true);
}

void TPropertyCatalogue::LoadCatalogueRows(std::vector<TCatalogueRow> rows) {
  // Stays set for the whole pass, so NameChange ignores what the load posts.
  FIsLoading = true;
  FTable.Assign(std::move(rows));
  // The rows come back out of the table; std::merge below takes them as ordered by OrderedBefore.
  std::vector<TCatalogueRow> sorted = FTable.TakeRows();

  // The rows as EnsureOptionRow and EnsureFrameRow would leave them, one repair
  // after another, without a search and a move of the rows behind per repair.
  // Each repair finds the first row of its name; names differ, so no repair
  // moves what another one finds.
  constexpr std::size_t kNone = SIZE_MAX;
  // found[k] is the index of the first row named like repair k, or kNone. The walk stops once
  // every repair has its row, and rows without a name are passed over.
  std::size_t found[kRepairCount];
  std::fill(std::begin(found), std::end(found), kNone);
  std::size_t left = kRepairCount;
  for (std::size_t i = 0; i < sorted.size() && left > 0; ++i) {
    if (!sorted[i].Name) continue;
    const std::u16string& name = *sorted[i].Name;
    for (std::size_t k = 0; k < kRepairCount; ++k) {
      if (found[k] == kNone && name.size() == repairName(k).size() &&
          tags::SameText(name, repairName(k))) {
        found[k] = i;
        --left;
        break;
      }
    }
  }
  // A repaired row goes behind the rows of its Order, a new row behind the null
  // Orders, in the order of the repairs.
  std::vector<TCatalogueRow> repaired;
  repaired.reserve(kRepairCount);
  std::vector<bool> taken(sorted.size());
  std::size_t count = sorted.size();
  for (std::size_t k = 0; k < kRepairCount; ++k) {
    if (found[k] == kNone) {
      // A missing row gets the next free RecId: with 10 rows loaded and two repairs missing, those
      // two get 11 and 12, in kRowRepairs order. Option rows made here start checked.
      repaired.push_back(newRow(static_cast<int>(++count), repairName(k), kRowRepairs[k], true));
    } else {
      // The found row is repaired, marked taken and moved out, so it ends up once, in repaired,
      // and not in sorted.
      repair(sorted[found[k]], kRowRepairs[k]);
      taken[found[k]] = true;
      repaired.push_back(std::move(sorted[found[k]]));
    }
  }
  // Compacts the rows no repair took and keeps their order, so sorted stays ordered for the merge.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (!taken[i]) {
      if (kept != i) sorted[kept] = std::move(sorted[i]);
      ++kept;
    }
  sorted.erase(sorted.begin() + static_cast<std::ptrdiff_t>(kept), sorted.end());
  // Stable, so repairs with equal Order keep their kRowRepairs order.
  std::stable_sort(repaired.begin(), repaired.end(), OrderedBefore);
  std::vector<TCatalogueRow> merged;
  merged.reserve(sorted.size() + repaired.size());
  // Of equal Orders, merge takes the kept rows first.
  std::merge(std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()),
             std::make_move_iterator(repaired.begin()), std::make_move_iterator(repaired.end()),
             std::back_inserter(merged), OrderedBefore);
  // Orders become 0 to n-1, which drops any gaps, duplicates and null Orders the file had.
  for (std::size_t i = 0; i < merged.size(); ++i) merged[i].Order = static_cast<int>(i);
  FTable.Assign(std::move(merged));
  // ReadOptions moves the current row through its lookups, so the first row is made current only
  // after it.
  ReadOptions();
  FTable.SetCurrentIndex(0);
  FIsLoading = false;
}

void TPropertyCatalogue::keepAside(const std::string& reason, bool rowsKept) {
  // rowsKept selects the text for a partial read; otherwise the error text in reason is shown in
  // parentheses.
  const std::u16string why = rowsKept ? u" could not be read whole. The rows read from it are used."
                                      : u" could not be read (" + tags::FromUtf8(reason) +
                                            u"). The default catalogue is used.";
  struct stat st {};
  // Only a regular file or a symbolic link, checked without following the link, is moved aside.
  // Anything else at the path, or a failed lstat, leads to the blocked case below.
  if (::lstat(FFileName.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    try {
      const std::string kept = KeepAsideCatalogueFile(FFileName);
      FLoadProblem = u"The catalogue file " + quoted(FFileName) + why + u" The file was kept as " +
                     quoted(kept) + u".";
      // Moved aside: the path is free again, so saving stays allowed and writes a new file there.
      return;
    } catch (const ECatalogueError& e) {
      FLoadProblem = u"The catalogue file " + quoted(FFileName) + why +
                     u" It could not be kept aside (" + tags::FromUtf8(e.what()) +
                     u"), so changes to the catalogue will not be saved.";
    }
  } else {
    FLoadProblem = u"The catalogue file " + quoted(FFileName) + why +
                   u" Changes to the catalogue will not be saved.";
  }
  // Reached when the file could not be moved aside or was not a file that can be moved, so
  // SaveCatalogue refuses to replace it.
  FSaveBlocked = true;
}

bool TPropertyCatalogue::SaveCatalogue() {
  FSaveProblem.clear();
  if (FFileName.empty()) {
    FSaveProblem = u"No catalogue file is set.";
    return false;
  }
  if (FSaveBlocked) {
    FSaveProblem = u"The catalogue file " + quoted(FFileName) +
                   u" could not be read or kept aside, so it is not replaced.";
    return false;
  }
  try {
    WriteCatalogueFile(FFileName, FTable.Rows());
  } catch (const ECatalogueError& e) {
    FSaveProblem = tags::FromUtf8(e.what());
    return false;
  }
  return true;
}

bool TPropertyCatalogue::IsPropertyChecked(const std::u16string& name) {
  // Locate makes the found row current, which is why this method is not const; Current() is then
  // that row.
  if (!FTable.Locate(name)) return false;
  return FTable.Current()->IsChecked();
}

void TPropertyCatalogue::ReadOptions() {
  FIsScroll = IsPropertyChecked(kScrollText);
  FIsDisplayWikiImages = IsPropertyChecked(kDisplayWikiImages);
}

void TPropertyCatalogue::EnsureOptionRow(const std::u16string& name, int frameId, bool checked) {
  ensureRow(name, kFrameTypeOption, frameId, true, checked);
}

void TPropertyCatalogue::EnsureFrameRow(const std::u16string& name, int frameType, int frameId) {
  ensureRow(name, frameType, frameId, false, false);
}

void TPropertyCatalogue::ensureRow(const std::u16string& name, int frameType, int frameId,
                                   bool option, bool checked) {
  // The repair carries no name: newRow takes the name from the argument, and repair never reads
  // it.
  const TRowRepair r{nullptr, frameType, frameId, option};
  const int i = FTable.FindByName(name);
  if (i < 0) {
    // A new row's RecId is one past the row count, so 24 rows give RecId 25.
    FTable.Insert(newRow(FTable.Count() + 1, name, r, checked));
    return;
  }
  // The row is copied, changed and posted back, as each grid edit changes a row.
  TCatalogueRow row = FTable.Row(i);
  repair(row, r);
  FTable.Post(i, row);
}

void TPropertyCatalogue::Renumber() {
  // All at once: posting one by one would re-sort under the walk.
  std::vector<TCatalogueRow> rows = FTable.TakeRows();
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Order = static_cast<int>(i);
  FTable.Assign(std::move(rows));
}

void TPropertyCatalogue::SetChecked(int row, bool checked) {
  // A row outside the table, including -1, is ignored and nothing changes.
  if (row < 0 || row >= FTable.Count()) return;
  TCatalogueRow r = FTable.Row(row);
  r.Checked = checked;
  FTable.Post(row, r);
  // NameChange rereads the option flags first, so the save and the details rebuild in
  // CheckedPropertiesChange see the new state of an option row.
  NameChange();
  CheckedPropertiesChange();
}

void TPropertyCatalogue::SetName(int row, const std::u16string& name) {
  if (row < 0 || row >= FTable.Count()) return;
  TCatalogueRow r = FTable.Row(row);
  // Cut to kNameWidth as on load; nothing is saved here, the catalogue is only marked changed by
  // NameChange.
  r.Name = name.substr(0, kNameWidth);
  FTable.Post(row, r);
  NameChange();
}

void TPropertyCatalogue::SetOrder(int row, int order) {
  if (row < 0 || row >= FTable.Count()) return;
  TCatalogueRow r = FTable.Row(row);
  // Only posts: SetOrder neither marks the catalogue changed nor saves it.
  r.Order = order;
  FTable.Post(row, r);
}

void TPropertyCatalogue::CheckedPropertiesChange() {
  // The save result is not checked here; a failure stays in SaveProblem.
  SaveCatalogue();
  // Details are rebuilt only when both callbacks are set and the player reports that it is
  // playing.
  if (FOnIsPlaying && FOnIsPlaying() && FOnComposeDetails) FOnComposeDetails();
}

void TPropertyCatalogue::NameChange() {
  // While LoadCatalogueRows runs, edits do not count as changes, and the flags are read once at
  // its end.
  if (FIsLoading) return;
  FIsChanged = true;
  ReadOptions();
}

void TPropertyCatalogue::StartDrag(const std::vector<int>& selectedRows) {
  // A new drag drops any selection left from a drag that was never dropped.
  FAKeys.clear();
  FDragRows.clear();
  for (int i : selectedRows) {
    if (i < 0 || i >= FTable.Count()) continue;
    FDragRows.push_back(i);
    // A row without a FrameID adds 0, so AKeys holds one key for each row kept in FDragRows.
    FAKeys.push_back(FTable.Row(i).FrameID.value_or(0));
  }
  // As pressing the row does, this makes DragOver refuse a drop on the first dragged row.
  if (!FDragRows.empty()) FTable.SetCurrentIndex(FDragRows.front());
}

bool TPropertyCatalogue::DragOver(int row) const {
  // -1 and rows past the end are refused, as is the current row, which StartDrag set to the first
  // dragged row.
  return row >= 0 && row < FTable.Count() && row != FTable.CurrentIndex();
}

bool TPropertyCatalogue::DragDrop(int row) {
  std::vector<int> dragged;
  // FDragRows and FAKeys are emptied on every drop, taken or not, so a refused drop also ends the
  // drag.
  dragged.swap(FDragRows);
  FAKeys.clear();
  if (dragged.empty() || row < 0 || row >= FTable.Count()) return false;

  std::vector<TCatalogueRow> rows = FTable.TakeRows();
  // d is the Order of the target, f and l those of the first and last selected rows; a row without
  // an Order counts as 0.
  std::int64_t d = rows[static_cast<std::size_t>(row)].Order.value_or(0);
  const std::int64_t f = rows[static_cast<std::size_t>(dragged.front())].Order.value_or(0);
  const std::int64_t l = rows[static_cast<std::size_t>(dragged.back())].Order.value_or(0);
  const auto n = static_cast<std::int64_t>(dragged.size());
  // Moving up, rows from d up to just before f shift down by n; moving down, rows after l up to d
  // shift up by n. With Orders 0 to 5, dragging 4 and 5 onto 1 turns rows 1, 2 and 3 into 3, 4 and
  // 5, and the dragged rows take 1 and 2.
  const bool up = d < f;
  for (TCatalogueRow& r : rows) {
    // Rows without an Order are not shifted.
    if (!r.Order) continue;
    const std::int64_t o = *r.Order;
    if (up && d <= o && o < f) r.Order = clampOrder(o + n);
    if (!up && l < o && o <= d) r.Order = clampOrder(o - n);
  }
  // Moving down, the dragged rows end on the target: dragging 0 and 1 onto 4 shifts 2, 3 and 4 to
  // 0, 1 and 2, d becomes 4 - 2 + 1 = 3, and the dragged rows take 3 and 4.
  if (!up) d = d - n + 1;
  // The dragged rows themselves, not the first rows sharing their FrameID.
  for (std::size_t i = 0; i < dragged.size(); ++i)
    rows[static_cast<std::size_t>(dragged[i])].Order = clampOrder(d + static_cast<std::int64_t>(i));

  std::vector<TCatalogueRow> sorted;
  sorted.reserve(rows.size());
  int current = 0;
  // Rows are reassigned in the order TableOrder gives, and current follows the first dragged row
  // to its new index.
  for (std::size_t i : TableOrder(rows)) {
    if (i == static_cast<std::size_t>(dragged.front())) current = static_cast<int>(sorted.size());
    sorted.push_back(std::move(rows[i]));
  }
  FTable.Assign(std::move(sorted));
  FTable.SetCurrentIndex(current);
  // The new order is saved at once, and the details are rebuilt while playing.
  CheckedPropertiesChange();
  return true;
}

}  // namespace varlo::player
