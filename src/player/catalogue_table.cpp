#include "catalogue_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "tags/text_codec.h"

namespace varlo::player {

bool OrderedBefore(const TCatalogueRow& a, const TCatalogueRow& b) {
  if (!a.Order) return b.Order.has_value();
  if (!b.Order) return false;
  return *a.Order < *b.Order;
}

void TCatalogueTable::SetCurrentIndex(int i) {
  FCurrent = FRows.empty() ? -1 : std::clamp(i, 0, Count() - 1);
}

const TCatalogueRow* TCatalogueTable::Current() const {
  return FCurrent >= 0 ? &FRows[static_cast<std::size_t>(FCurrent)] : nullptr;
}

void TCatalogueTable::Assign(std::vector<TCatalogueRow> rows) {
  FRows = std::move(rows);
  sort();
  FCurrent = FRows.empty() ? -1 : 0;
}

std::vector<std::size_t> TableOrder(const std::vector<TCatalogueRow>& rows) {
  // Sorting plain keys, the position breaking ties, is cheaper than sorting rows.
  std::vector<std::pair<std::int64_t, std::size_t>> keys(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    keys[i] = {rows[i].Order ? std::int64_t{*rows[i].Order} : std::int64_t{INT_MIN} - 1, i};
  std::sort(keys.begin(), keys.end());
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].second;
  return order;
}

std::vector<TCatalogueRow> TCatalogueTable::TakeRows() {
  std::vector<TCatalogueRow> rows;
  rows.swap(FRows);
  FCurrent = -1;
  return rows;
}

void TCatalogueTable::sort() {
  // Rows mostly come in order (a renumbering, a saved file).
  if (std::is_sorted(FRows.begin(), FRows.end(), OrderedBefore)) return;
  std::vector<TCatalogueRow> sorted;
  sorted.reserve(FRows.size());
  for (std::size_t i : TableOrder(FRows)) sorted.push_back(std::move(FRows[i]));
  FRows = std::move(sorted);
}

int TCatalogueTable::Insert(const TCatalogueRow& row) {
  // The rows are always in order: a new row goes after its equals, where a
  // stable sort of the rows with it appended would put it.
  const auto at = std::upper_bound(FRows.begin(), FRows.end(), row, OrderedBefore);
  FCurrent = static_cast<int>(at - FRows.begin());
  FRows.insert(at, row);
  return FCurrent;
}

int TCatalogueTable::Post(int i, const TCatalogueRow& row) {
  if (i < 0 || i >= Count()) return -1;
  TCatalogueRow copy = row;
  FRows.erase(FRows.begin() + i);
  return Insert(copy);
}

int TCatalogueTable::FindByName(const std::u16string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const auto& n = FRows[static_cast<std::size_t>(i)].Name;
    if (n && tags::SameText(*n, name)) return i;
  }
  return -1;
}

bool TCatalogueTable::Locate(const std::u16string& name) {
  const int i = FindByName(name);
  if (i >= 0) FCurrent = i;
  return i >= 0;
}

}  // namespace varlo::player
