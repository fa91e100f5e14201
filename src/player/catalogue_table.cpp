#include "catalogue_table.h"

#include <algorithm>

#include "tags/text_codec.h"

namespace varlo::player {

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

void TCatalogueTable::sort() {
  // Stable, so rows of equal Order keep their relative order.
  std::stable_sort(FRows.begin(), FRows.end(), [](const TCatalogueRow& a, const TCatalogueRow& b) {
    if (!a.Order) return b.Order.has_value();
    if (!b.Order) return false;
    return *a.Order < *b.Order;
  });
}

int TCatalogueTable::Insert(const TCatalogueRow& row) {
  FRows.push_back(row);
  const std::size_t marker = FRows.size() - 1;
  // Find it again after sorting by identity of its position among equals.
  std::vector<std::size_t> index(FRows.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [this](std::size_t x, std::size_t y) {
    const auto& a = FRows[x];
    const auto& b = FRows[y];
    if (!a.Order) return b.Order.has_value();
    if (!b.Order) return false;
    return *a.Order < *b.Order;
  });
  std::vector<TCatalogueRow> sorted;
  sorted.reserve(FRows.size());
  for (std::size_t i : index) {
    if (i == marker) FCurrent = static_cast<int>(sorted.size());
    sorted.push_back(FRows[i]);
  }
  FRows.swap(sorted);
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
