/*
 * Checks TCatalogueTable's ordering. Assign sorts rows by Order, null first, keeping ties in input
 * order. Insert and Post place a row after every row of equal Order, return its new index and make
 * it current.
 */
#include "player/catalogue_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace varlo::player;

namespace {

TCatalogueRow Row(int recId, std::optional<int> order) {
  TCatalogueRow r;
  r.RecId = recId;
  r.Order = order;
  return r;
}

std::vector<int> RecIds(const TCatalogueTable& t) {
  std::vector<int> ids;
  for (const TCatalogueRow& r : t.Rows()) ids.push_back(*r.RecId);
  return ids;
}

}  // namespace

// A new or changed row goes after the rows of equal Order (null Orders first)
// and becomes the current row.
TEST(CatalogueTable, InsertAndPostKeepTheOrderAndMakeTheRowCurrent) {
  struct Case {
    std::optional<int> order;
    int index;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {std::nullopt, 1, {1, 9, 2, 3, 4, 5}},
      {0, 2, {1, 2, 9, 3, 4, 5}},
      {1, 4, {1, 2, 3, 4, 9, 5}},
      {2, 4, {1, 2, 3, 4, 9, 5}},
      {3, 5, {1, 2, 3, 4, 5, 9}},
      {7, 5, {1, 2, 3, 4, 5, 9}},
  };
  for (const Case& c : cases) {
    TCatalogueTable t;
    // Input RecIds 3, 1, 5, 2, 4 with Orders 1, null, 3, 0, 1 sort to 1, 2, 3, 4, 5: the null, the
    // 0, the two 1s as given, then the 3.
    t.Assign({Row(3, 1), Row(1, std::nullopt), Row(5, 3), Row(2, 0), Row(4, 1)});
    ASSERT_EQ(RecIds(t), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.Insert(Row(9, c.order)), c.index);
    EXPECT_EQ(t.CurrentIndex(), c.index);
    EXPECT_EQ(RecIds(t), c.ids);
  }

  TCatalogueTable t;
  t.Assign({Row(1, 0), Row(2, 1), Row(3, 1), Row(4, 2)});
  // Row 1 leaves index 0 and comes back with Order 1 after rows 2 and 3, so it lands at index 2.
  EXPECT_EQ(t.Post(0, Row(1, 1)), 2);
  EXPECT_EQ(RecIds(t), (std::vector<int>{2, 3, 1, 4}));
  EXPECT_EQ(t.Post(3, Row(4, std::nullopt)), 0);
  EXPECT_EQ(RecIds(t), (std::vector<int>{4, 2, 3, 1}));
  EXPECT_EQ(t.CurrentIndex(), 0);
}
