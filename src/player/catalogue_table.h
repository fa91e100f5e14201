// The in-memory property catalogue table: rows kept sorted by Order (null
// Orders first), found by Name without regard to letter case, with a current
// row. The window's grid shows it; the details composition walks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varlo::player {

// Built-in FrameID values beside the frame members 0..96.
constexpr int kFrameIDFileName = 200;
constexpr int kFrameIDFilePath = 201;
constexpr int kFrameIDPathImages = 202;
constexpr int kFrameIDScrollText = 203;
constexpr int kFrameIDStaticProperties = 204;
constexpr int kFrameIDOptions = 205;  // "DeleteImagesFrames" and "DisplayWikiImages"

// FrameType codes.
constexpr int kFrameTypeText = 0;
constexpr int kFrameTypeTimestamp = 1;
constexpr int kFrameTypeNumber = 2;
constexpr int kFrameTypeSimpleList = 4;
constexpr int kFrameTypeOption = 10;

// Field widths of the text fields, in characters.
constexpr int kNameWidth = 20;
constexpr int kHebNameWidth = 50;

struct TCatalogueRow {
  std::optional<int> RecId;
  std::optional<bool> Checked;
  std::optional<std::u16string> Name;
  std::optional<int> FrameID;
  std::optional<int> FrameType;
  std::optional<int> Order;
  std::optional<std::u16string> HebName;

  bool IsChecked() const { return Checked.value_or(false); }
  bool operator==(const TCatalogueRow& o) const {
    return RecId == o.RecId && Checked == o.Checked && Name == o.Name && FrameID == o.FrameID &&
           FrameType == o.FrameType && Order == o.Order && HebName == o.HebName;
  }
};

// Table order: ascending Order, null Orders first.
bool OrderedBefore(const TCatalogueRow& a, const TCatalogueRow& b);
// The positions of rows in table order, rows of equal Order in the order given.
std::vector<std::size_t> TableOrder(const std::vector<TCatalogueRow>& rows);

class TCatalogueTable {
 public:
  int Count() const { return static_cast<int>(FRows.size()); }
  // Rows in table order (ascending Order, nulls first).
  const TCatalogueRow& Row(int i) const { return FRows.at(static_cast<std::size_t>(i)); }
  const std::vector<TCatalogueRow>& Rows() const { return FRows; }

  // The current row; -1 when the table is empty.
  int CurrentIndex() const { return FCurrent; }
  void SetCurrentIndex(int i);
  const TCatalogueRow* Current() const;

  // Replaces all rows (as a load does); the first row becomes current.
  void Assign(std::vector<TCatalogueRow> rows);
  void Clear() { Assign({}); }
  // Moves the rows out, in table order, for an edit of many rows that ends in
  // Assign; the table is empty meanwhile.
  std::vector<TCatalogueRow> TakeRows();
  // Appends a row, re-sorts, and makes it current. Returns its index.
  int Insert(const TCatalogueRow& row);
  // Stores a changed row (as a post does), re-sorts, and keeps it current.
  int Post(int i, const TCatalogueRow& row);

  // The first row whose Name equals name without regard to letter case, or -1.
  int FindByName(const std::u16string& name) const;
  // As FindByName, making the row found current.
  bool Locate(const std::u16string& name);

 private:
  void sort();
  std::vector<TCatalogueRow> FRows;
  int FCurrent = -1;
};

}  // namespace varlo::player
