#include "player/play_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace varlo::player {
namespace {

std::vector<int> Round(TPlayOrder& order, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(order.Next(true));
  return out;
}

bool IsPermutation(std::vector<int> v, int count) {
  std::sort(v.begin(), v.end());
  std::vector<int> all(static_cast<std::size_t>(count));
  std::iota(all.begin(), all.end(), 0);
  return v == all;
}

TEST(PlayOrder, AtTheListsEnd) {
  const struct {
    TRepeatMode repeat;
    bool autoContinue;
    bool trackEnded;
    int current;
    int next;
  } cases[] = {
      {rmOff, true, true, 1, 2},
      {rmOff, true, true, 2, -1},
      {rmOff, true, false, 2, -1},
      {rmAll, true, true, 1, 2},
      {rmAll, true, true, 2, 0},
      {rmAll, true, false, 2, 0},
      {rmOne, true, true, 1, 1},
      {rmOne, true, true, 2, 2},
      {rmOne, true, false, 1, 2},
      {rmOne, true, false, 2, 0},
      // Auto-continue off: a track that ends stops play; a Next still moves.
      {rmOff, false, true, 0, -1},
      {rmAll, false, true, 2, -1},
      {rmOne, false, true, 1, 1},
      {rmOff, false, false, 0, 1},
      {rmAll, false, false, 2, 0},
  };
  for (const auto& c : cases) {
    TPlayOrder order;
    order.SetCount(3);
    order.SetRepeat(c.repeat);
    order.SetAutoContinue(c.autoContinue);
    order.SetCurrent(c.current);
    // What comes is known ahead without going there.
    EXPECT_EQ(order.PeekNext(c.trackEnded), c.next) << int(c.repeat) << " " << c.current;
    EXPECT_EQ(order.Current(), c.current);
    EXPECT_EQ(order.Next(c.trackEnded), c.next) << int(c.repeat) << " " << c.current;
    EXPECT_EQ(order.Current(), c.next < 0 ? c.current : c.next);
  }
}

TEST(PlayOrder, InListOrderFromTheStart) {
  TPlayOrder order;
  order.SetCount(3);
  EXPECT_EQ(Round(order, 4), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_EQ(order.Previous(), 1);
  EXPECT_EQ(order.Previous(), 0);
  EXPECT_EQ(order.Previous(), -1);
  order.SetRepeat(rmAll);
  EXPECT_EQ(order.Previous(), 2);  // repeat all goes round backwards too
}

// A choice from the drop-down does not move where the list goes on from.
TEST(PlayOrder, AnEntryPlayedAsideInListOrder) {
  TPlayOrder order;
  order.SetCount(8);
  order.SetCurrent(0);
  order.NotePlayed(5);
  EXPECT_EQ(order.Current(), 0);
  EXPECT_EQ(order.Next(true), 1);
}

TEST(PlayOrder, ShufflePlaysEachTrackOncePerRoundInAFreshOrder) {
  constexpr int kCount = 40;
  TPlayOrder order;
  order.SetCount(kCount);
  order.SetRepeat(rmAll);
  order.SetShuffle(true);
  std::set<std::vector<int>> rounds;
  for (int r = 0; r < 5; ++r) {
    const std::vector<int> round = Round(order, kCount);
    EXPECT_TRUE(IsPermutation(round, kCount)) << "round " << r;
    rounds.insert(round);
  }
  EXPECT_EQ(rounds.size(), 5u);
  // Repeat off: the round ends and play stops.
  order.SetRepeat(rmOff);
  Round(order, kCount);
  EXPECT_EQ(order.Next(true), -1);
  EXPECT_EQ(order.Next(false), -1);
}

TEST(PlayOrder, AChosenTrackCountsAsPlayedInTheRound) {
  TPlayOrder order;
  order.SetCount(10);
  order.SetShuffle(true);
  order.NotePlayed(7);
  std::vector<int> played{7};
  for (int i = 0; i < 9; ++i) played.push_back(order.Next(true));
  EXPECT_TRUE(IsPermutation(played, 10));
  EXPECT_EQ(order.Next(true), -1);
  // Switching shuffle on mid-list counts the current track as played too.
  TPlayOrder other;
  other.SetCount(6);
  other.SetCurrent(3);
  other.SetShuffle(true);
  std::vector<int> rest{3};
  for (int i = 0; i < 5; ++i) rest.push_back(other.Next(true));
  EXPECT_TRUE(IsPermutation(rest, 6));
}

TEST(PlayOrder, PreviousWalksBackThroughWhatWasPlayed) {
  TPlayOrder order;
  order.SetCount(20);
  order.SetShuffle(true);
  order.SetCurrent(4);
  std::vector<int> played{4};
  for (int i = 0; i < 5; ++i) played.push_back(order.Next(true));
  for (int i = 4; i >= 0; --i) EXPECT_EQ(order.Previous(), played[static_cast<std::size_t>(i)]);
  EXPECT_EQ(order.Previous(), -1);
  EXPECT_EQ(order.Current(), 4);
  // Next goes forward the same way, then on to tracks not yet played.
  for (std::size_t i = 1; i < played.size(); ++i) EXPECT_EQ(order.Next(false), played[i]);
  const int fresh = order.Next(false);
  EXPECT_EQ(std::count(played.begin(), played.end(), fresh), 0);
  // A choice after walking back cuts the way forward.
  EXPECT_EQ(order.Previous(), played.back());
  EXPECT_EQ(order.Previous(), played[4]);
  order.SetCurrent(fresh);
  EXPECT_EQ(order.Previous(), played[4]);
}

TEST(PlayOrder, TheListChangesMidRound) {
  TPlayOrder order;
  order.SetCount(5);
  order.SetShuffle(true);
  std::vector<int> played = Round(order, 3);
  // Entries added at the end join this round.
  order.SetCount(8);
  for (int i = 0; i < 5; ++i) played.push_back(order.Next(true));
  EXPECT_TRUE(IsPermutation(played, 8));
  EXPECT_EQ(order.Next(true), -1);
  // A cleared list forgets everything; a new one starts a new round.
  order.SetCount(0);
  EXPECT_EQ(order.Current(), -1);
  EXPECT_EQ(order.Next(true), -1);
  EXPECT_EQ(order.Previous(), -1);
  order.SetCount(4);
  EXPECT_TRUE(IsPermutation(Round(order, 4), 4));
}

// Whatever was done before, what PeekNext says is what Next then gives,
// across rounds, walks back and forth through the history, choices and a
// growing list.
TEST(PlayOrder, PeekNextForetellsNextUnderShuffle) {
  std::mt19937 random(7);
  for (TRepeatMode repeat : {rmOff, rmAll, rmOne}) {
    TPlayOrder order;
    order.SetCount(5);
    order.SetRepeat(repeat);
    order.SetShuffle(true);
    order.SetCurrent(2);
    int peeks = 0;
    for (int step = 0; step < 400; ++step) {
      switch (random() % 6) {
        case 0:
          order.Previous();
          break;
        case 1:
          order.SetCurrent(static_cast<int>(random() % static_cast<unsigned>(order.Count())));
          break;
        case 2:
          if (order.Count() < 12) order.SetCount(order.Count() + 1);
          break;
        default: {
          const bool ended = random() % 4 != 0;
          const int current = order.Current();
          const int foretold = order.PeekNext(ended);
          EXPECT_EQ(order.PeekNext(ended), foretold);
          EXPECT_EQ(order.Current(), current);
          ASSERT_EQ(order.Next(ended), foretold) << int(repeat) << " step " << step;
          ++peeks;
          // With repeat off a round ends for good; start another.
          if (foretold < 0) {
            order.SetShuffle(false);
            order.SetShuffle(true);
          }
        }
      }
    }
    EXPECT_GT(peeks, 150);
  }
}

TEST(PlayOrder, RepeatOneUnderShuffle) {
  TPlayOrder order;
  order.SetCount(5);
  order.SetShuffle(true);
  order.SetRepeat(rmOne);
  const int first = order.Next(true);
  EXPECT_EQ(order.Next(true), first);
  EXPECT_NE(order.Next(false), first);
}

}  // namespace
}  // namespace varlo::player
