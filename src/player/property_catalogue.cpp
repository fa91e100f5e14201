#include "property_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <numeric>

#include "catalogue_file.h"
#include "default_catalogue.h"
#include "tags/text_codec.h"

namespace varlo::player {

namespace {

struct TFrameRowRepair {
  const char16_t* Name;
  int FrameType;
  int FrameID;
};

// "Langauge" and "OrigReleaseTime" are what older catalogues were repaired
// with; existing files carry them, so the spellings stay.
constexpr TFrameRowRepair kFrameRowRepairs[] = {
    {u"Date", kFrameTypeText, 36},
    {u"BPM", kFrameTypeNumber, 32},
    {u"OrigYear", kFrameTypeNumber, 61},
    {u"PlaylistDelay", kFrameTypeNumber, 38},
    {u"Size", kFrameTypeNumber, 74},
    {u"SongLen", kFrameTypeNumber, 53},
    {u"Year", kFrameTypeNumber, 82},
    {u"Lyricist", kFrameTypeSimpleList, 45},
    {u"Composer", kFrameTypeSimpleList, 33},
    {u"ContentType", kFrameTypeSimpleList, 34},
    {u"Langauge", kFrameTypeSimpleList, 52},
    {u"LeadArtist", kFrameTypeSimpleList, 63},
    {u"OrigArtist", kFrameTypeSimpleList, 60},
    {u"OrigLyricist", kFrameTypeSimpleList, 59},
    {u"EncodingTime", kFrameTypeTimestamp, 37},
    {u"OrigReleaseTime", kFrameTypeTimestamp, 39},
    {u"RecordingTime", kFrameTypeTimestamp, 40},
    {u"ReleaseTime", kFrameTypeTimestamp, 41},
    {u"TaggingTime", kFrameTypeTimestamp, 42},
    {kDisplayWikiImages, kFrameTypeText, kFrameIDOptions},
};

bool orderLess(const TCatalogueRow& a, const TCatalogueRow& b) {
  if (!a.Order) return b.Order.has_value();
  if (!b.Order) return false;
  return *a.Order < *b.Order;
}

// Orders typed by the user may sit near the ends of the range.
int clampOrder(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

std::u16string quoted(const std::string& path) { return u"\"" + tags::FromUtf8(path) + u"\""; }

}  // namespace

TPropertyCatalogue::TPropertyCatalogue() { FTable.Assign(DefaultCatalogueRows()); }

void TPropertyCatalogue::LoadCatalogue(const std::string& path) {
  FFileName = path;
  FLoadProblem.clear();
  FSaveBlocked = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;

  TCatalogueReadResult file;
  try {
    file = ReadCatalogueFile(path);
  } catch (const ECatalogueError& e) {
    keepAside(e.what(), false);
    return;
  }

  LoadCatalogueRows(std::move(file.Rows));
  if (!file.Complete) keepAside({}, true);
}

void TPropertyCatalogue::LoadCatalogueRows(std::vector<TCatalogueRow> rows) {
  FIsLoading = true;
  FTable.Assign(std::move(rows));
  EnsureOptionRow(kPathImages, kFrameIDPathImages, true);
  EnsureOptionRow(kScrollText, kFrameIDScrollText, true);
  EnsureOptionRow(kStaticProperties, kFrameIDStaticProperties, true);
  EnsureOptionRow(kDeleteImagesFrames, kFrameIDOptions, true);
  for (const TFrameRowRepair& r : kFrameRowRepairs) EnsureFrameRow(r.Name, r.FrameType, r.FrameID);
  ReadOptions();
  Renumber();
  FIsLoading = false;
}

void TPropertyCatalogue::keepAside(const std::string& reason, bool rowsKept) {
  const std::u16string why = rowsKept ? u" could not be read whole. The rows read from it are used."
                                      : u" could not be read (" + tags::FromUtf8(reason) +
                                            u"). The default catalogue is used.";
  struct stat st {};
  if (::lstat(FFileName.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    try {
      const std::string kept = KeepAsideCatalogueFile(FFileName);
      FLoadProblem = u"The catalogue file " + quoted(FFileName) + why + u" The file was kept as " +
                     quoted(kept) + u".";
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
  if (!FTable.Locate(name)) return false;
  return FTable.Current()->IsChecked();
}

void TPropertyCatalogue::ReadOptions() {
  FIsScroll = IsPropertyChecked(kScrollText);
  FIsDisplayWikiImages = IsPropertyChecked(kDisplayWikiImages);
}

void TPropertyCatalogue::EnsureOptionRow(const std::u16string& name, int frameId, bool checked) {
  const int i = FTable.FindByName(name);
  if (i >= 0) {
    TCatalogueRow row = FTable.Row(i);
    row.FrameType = kFrameTypeOption;
    FTable.Post(i, row);
    return;
  }
  TCatalogueRow row;
  row.RecId = FTable.Count() + 1;
  row.Checked = checked;
  row.Name = name.substr(0, kNameWidth);
  row.FrameID = frameId;
  row.FrameType = kFrameTypeOption;
  FTable.Insert(row);
}

void TPropertyCatalogue::EnsureFrameRow(const std::u16string& name, int frameType, int frameId) {
  const int i = FTable.FindByName(name);
  TCatalogueRow row;
  if (i >= 0) {
    row = FTable.Row(i);
  } else {
    row.RecId = FTable.Count() + 1;
    row.Name = name.substr(0, kNameWidth);
  }
  row.FrameType = frameType;
  row.FrameID = frameId;
  if (i >= 0)
    FTable.Post(i, row);
  else
    FTable.Insert(row);
}

void TPropertyCatalogue::Renumber() {
  // All at once: posting one by one would re-sort under the walk.
  std::vector<TCatalogueRow> rows = FTable.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Order = static_cast<int>(i);
  FTable.Assign(std::move(rows));
}

void TPropertyCatalogue::SetChecked(int row, bool checked) {
  if (row < 0 || row >= FTable.Count()) return;
  TCatalogueRow r = FTable.Row(row);
  r.Checked = checked;
  FTable.Post(row, r);
  NameChange();
  CheckedPropertiesChange();
}

void TPropertyCatalogue::SetName(int row, const std::u16string& name) {
  if (row < 0 || row >= FTable.Count()) return;
  TCatalogueRow r = FTable.Row(row);
  r.Name = name.substr(0, kNameWidth);
  FTable.Post(row, r);
  NameChange();
}

void TPropertyCatalogue::SetOrder(int row, int order) {
  if (row < 0 || row >= FTable.Count()) return;
  TCatalogueRow r = FTable.Row(row);
  r.Order = order;
  FTable.Post(row, r);
}

void TPropertyCatalogue::CheckedPropertiesChange() {
  SaveCatalogue();
  if (FOnIsPlaying && FOnIsPlaying() && FOnComposeDetails) FOnComposeDetails();
}

void TPropertyCatalogue::NameChange() {
  if (FIsLoading) return;
  FIsChanged = true;
  ReadOptions();
}

void TPropertyCatalogue::StartDrag(const std::vector<int>& selectedRows) {
  FAKeys.clear();
  FDragRows.clear();
  for (int i : selectedRows) {
    if (i < 0 || i >= FTable.Count()) continue;
    FDragRows.push_back(i);
    FAKeys.push_back(FTable.Row(i).FrameID.value_or(0));
  }
  if (!FDragRows.empty()) FTable.SetCurrentIndex(FDragRows.front());
}

bool TPropertyCatalogue::DragOver(int row) const {
  return row >= 0 && row < FTable.Count() && row != FTable.CurrentIndex();
}

bool TPropertyCatalogue::DragDrop(int row) {
  std::vector<int> dragged;
  dragged.swap(FDragRows);
  FAKeys.clear();
  if (dragged.empty() || row < 0 || row >= FTable.Count()) return false;

  std::vector<TCatalogueRow> rows = FTable.Rows();
  std::int64_t d = rows[static_cast<std::size_t>(row)].Order.value_or(0);
  const std::int64_t f = rows[static_cast<std::size_t>(dragged.front())].Order.value_or(0);
  const std::int64_t l = rows[static_cast<std::size_t>(dragged.back())].Order.value_or(0);
  const auto n = static_cast<std::int64_t>(dragged.size());
  const bool up = d < f;
  for (TCatalogueRow& r : rows) {
    if (!r.Order) continue;
    const std::int64_t o = *r.Order;
    if (up && d <= o && o < f) r.Order = clampOrder(o + n);
    if (!up && l < o && o <= d) r.Order = clampOrder(o - n);
  }
  if (!up) d = d - n + 1;
  // The dragged rows themselves, not the first rows sharing their FrameID.
  for (std::size_t i = 0; i < dragged.size(); ++i)
    rows[static_cast<std::size_t>(dragged[i])].Order = clampOrder(d + static_cast<std::int64_t>(i));

  std::vector<std::size_t> index(rows.size());
  std::iota(index.begin(), index.end(), std::size_t{0});
  std::stable_sort(index.begin(), index.end(),
                   [&rows](std::size_t a, std::size_t b) { return orderLess(rows[a], rows[b]); });
  std::vector<TCatalogueRow> sorted;
  sorted.reserve(rows.size());
  int current = 0;
  for (std::size_t k = 0; k < index.size(); ++k) {
    if (index[k] == static_cast<std::size_t>(dragged.front())) current = static_cast<int>(k);
    sorted.push_back(std::move(rows[index[k]]));
  }
  FTable.Assign(std::move(sorted));
  FTable.SetCurrentIndex(current);
  CheckedPropertiesChange();
  return true;
}

}  // namespace varlo::player
