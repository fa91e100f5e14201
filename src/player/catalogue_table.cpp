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
  // Plain keys, the position breaking ties, cost less to order than rows. The
  // runs in which they already come in order are merged, pass after pass:
  // rows that come nearly in order, as after a drag, take one or two passes.
  using TKey = std::pair<std::int64_t, std::size_t>;
  const std::size_t n = rows.size();
  std::vector<TKey> keys(n), merged(n);
  std::vector<std::size_t> runs{0}, mergedRuns;  // where each run starts, then n
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = {rows[i].Order ? std::int64_t{*rows[i].Order} : std::int64_t{INT_MIN} - 1, i};
    if (i > 0 && keys[i] < keys[i - 1]) runs.push_back(i);
  }
  runs.push_back(n);
  while (runs.size() > 2) {
    mergedRuns.assign(1, 0);
    std::size_t r = 0;
    for (; r + 2 < runs.size(); r += 2) {
      std::merge(keys.begin() + runs[r], keys.begin() + runs[r + 1], keys.begin() + runs[r + 1],
                 keys.begin() + runs[r + 2], merged.begin() + runs[r]);
      mergedRuns.push_back(runs[r + 2]);
    }
    if (r + 1 < runs.size()) {
      std::copy(keys.begin() + runs[r], keys.begin() + runs[r + 1], merged.begin() + runs[r]);
      mergedRuns.push_back(runs[r + 1]);
    }
    keys.swap(merged);
    runs.swap(mergedRuns);
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].second;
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
