// The property catalogue: the table of properties the details show, its file,
// the option flags it feeds, and the edits the grid makes (check boxes, names,
// drag-and-drop order). The window only wires its events to these methods.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue_table.h"

namespace varlo::player {

// Names of the option rows.
constexpr const char16_t* kPathImages = u"PathImages";
constexpr const char16_t* kScrollText = u"ScrollText";
constexpr const char16_t* kStaticProperties = u"StaticProperties";
constexpr const char16_t* kDeleteImagesFrames = u"DeleteImagesFrames";
constexpr const char16_t* kDisplayWikiImages = u"DisplayWikiImages";

class TPropertyCatalogue {
 public:
  // Starts with the default catalogue.
  TPropertyCatalogue();

  TCatalogueTable& Table() { return FTable; }
  const TCatalogueTable& Table() const { return FTable; }

  bool IsScroll() const { return FIsScroll; }
  bool IsDisplayWikiImages() const { return FIsDisplayWikiImages; }
  void SetIsDisplayWikiImages(bool value) { FIsDisplayWikiImages = value; }
  bool IsChanged() const { return FIsChanged; }
  void SetIsChanged(bool value) { FIsChanged = value; }
  bool IsLoading() const { return FIsLoading; }

  // The catalogue file; LoadCatalogue sets it, SaveCatalogue writes it.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& path) { FFileName = path; }

  // Loads path when it exists, repairs the rows and reads the options. A file
  // that cannot be read leaves the default catalogue; a file that cannot be
  // read whole keeps the rows read from it. Either way the file is renamed to
  // a free "<name>.bad" name and LoadProblem tells so. Never throws for a bad file.
  void LoadCatalogue(const std::string& path);
  // The rows as a load gives them, then the repairs, options and renumbering.
  void LoadCatalogueRows(std::vector<TCatalogueRow> rows);
  // A text for the window to show once, then ClearLoadProblem; empty when none.
  const std::u16string& LoadProblem() const { return FLoadProblem; }
  void ClearLoadProblem() { FLoadProblem.clear(); }

  // Replaces the catalogue file as a whole. False, with SaveProblem, when it
  // cannot; the old file then stays as it was.
  bool SaveCatalogue();
  const std::u16string& SaveProblem() const { return FSaveProblem; }

  // Checked of the row with that name (letter case ignored), which becomes the
  // current row; false when there is none.
  bool IsPropertyChecked(const std::u16string& name);
  // IsScroll from "ScrollText", then IsDisplayWikiImages from "DisplayWikiImages".
  void ReadOptions();
  void EnsureOptionRow(const std::u16string& name, int frameId, bool checked);
  void EnsureFrameRow(const std::u16string& name, int frameType, int frameId);
  // Order := 0, 1, 2, ... in table order; the first row becomes current.
  void Renumber();

  // Edits of the grid. Each posts the row; SetChecked and SetName then run
  // NameChange, and SetChecked also CheckedPropertiesChange.
  void SetChecked(int row, bool checked);
  void SetName(int row, const std::u16string& name);
  void SetOrder(int row, int order);

  // A check box changed: save, then rebuild the details while playing.
  void CheckedPropertiesChange();
  // Checked or Name of a row changed (not tracked while loading).
  void NameChange();

  // Drag-and-drop reorder. StartDrag takes the selected rows (table indices in
  // selection order) and makes the first of them current, as pressing it does.
  void StartDrag(const std::vector<int>& selectedRows);
  // FrameID of each dragged row, in selection order.
  const std::vector<int>& AKeys() const { return FAKeys; }
  // Whether a drop on that row is taken; pass -1 when not over a data cell.
  bool DragOver(int row) const;
  // Moves the dragged rows to the row dropped on; false when nothing moved.
  bool DragDrop(int row);

  // Asked by CheckedPropertiesChange; a missing callback counts as not playing.
  void SetOnIsPlaying(std::function<bool()> f) { FOnIsPlaying = std::move(f); }
  // Rebuilds the track details (ComposeDetails).
  void SetOnComposeDetails(std::function<void()> f) { FOnComposeDetails = std::move(f); }

 private:
  void keepAside(const std::string& reason, bool rowsKept);
  void ensureRow(const std::u16string& name, int frameType, int frameId, bool option, bool checked);

  TCatalogueTable FTable;
  bool FIsScroll = false;
  bool FIsDisplayWikiImages = true;
  bool FIsChanged = false;
  bool FIsLoading = false;
  std::string FFileName;
  std::u16string FLoadProblem;
  std::u16string FSaveProblem;
  // Set when an unreadable file could not be moved aside, so no save replaces it.
  bool FSaveBlocked = false;
  std::vector<int> FAKeys;
  std::vector<int> FDragRows;
  std::function<bool()> FOnIsPlaying;
  std::function<void()> FOnComposeDetails;
};

}  // namespace varlo::player
