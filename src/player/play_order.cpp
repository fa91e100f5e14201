/*
 * Chooses which list entry plays next, in list order or shuffled. Under shuffle FOrder holds the
 * round, its first FPlayed entries played. FWhere maps each entry to its place, so play() moves a
 * chosen entry into the played part with one swap. FHistory records shuffled plays, with FBack as
 * the cursor that Previous and Next move along. PeekNext may deal the next round into FNextRound,
 * which startNextRound then takes up so the peeked entry really plays.
 */
#include "play_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace varlo::player {

namespace {

// Enough to walk back through a day of music; older entries are forgotten.
constexpr std::size_t kHistoryLimit = 10000;

}  // namespace

TPlayOrder::TPlayOrder() : FRandom(std::random_device{}()) {}

void TPlayOrder::SetShuffle(bool on) {
  if (on == FShuffle) return;
  FShuffle = on;
  FNextRound.clear();
  FHistory.clear();
  FBack = 0;
  if (on) {
    newRound(FCurrent);
    // The current entry opens the history, so Previous can come back to it.
    if (FCurrent >= 0) FHistory.push_back(FCurrent);
  }
}

void TPlayOrder::SetCount(int count) {
  count = std::max(count, 0);
  if (count == FCount) return;
  if (count < FCount) {
    FCount = count;
    // The current entry and any dealt index may now lie outside the list, so everything starts
    // over with no current entry.
    FCurrent = -1;
    FHistory.clear();
    FBack = 0;
    newRound(-1);
    return;
  }
  const int old = FCount;
  FCount = count;
  FNextRound.clear();
  if (!FShuffle) return;
  FWhere.resize(static_cast<std::size_t>(count));
  for (int i = old; i < count; ++i) {
    // A random place among the entries still to play this round.
    FOrder.push_back(i);
    const std::size_t last = FOrder.size() - 1;
    // With FPlayed 2 and FOrder 3,1,0,2, a new entry 4 lands at place 2, 3 or 4, never in the
    // played part. Both swapped entries get their FWhere updated.
    std::uniform_int_distribution<std::size_t> pick(FPlayed, last);
    const std::size_t at = pick(FRandom);
    std::swap(FOrder[at], FOrder[last]);
    FWhere[static_cast<std::size_t>(FOrder[last])] = static_cast<int>(last);
    FWhere[static_cast<std::size_t>(FOrder[at])] = static_cast<int>(at);
  }
}

void TPlayOrder::SetCurrent(int index) {
  if (index < 0 || index >= FCount) {
    FCurrent = -1;
    return;
  }
  // A choice cuts off the walk forward, as a browser's history does.
  if (FBack > 0) FHistory.resize(FHistory.size() - FBack);
  FBack = 0;
  play(index, true);
}

void TPlayOrder::NotePlayed(int index) {
  if (FShuffle) SetCurrent(index);
}

int TPlayOrder::Next(bool trackEnded) {
  if (FCount == 0) return -1;
  if (trackEnded && FRepeat == rmOne && FCurrent >= 0) return FCurrent;
  if (trackEnded && !FAutoContinue) return -1;
  if (!FShuffle) {
    const int next = linearNext();
    if (next >= 0) play(next, false);
    return next;
  }
  if (FBack > 0) {
    --FBack;
    // With history a, b, c and FBack 2 the current entry is a. Next lowers FBack to 1 and returns
    // b, recording nothing and leaving the round as it is.
    FCurrent = FHistory[FHistory.size() - 1 - FBack];
    return FCurrent;
  }
  if (FPlayed >= FOrder.size()) {
    if (FRepeat == rmOff) return -1;
    startNextRound();
  }
  const int next = FOrder[FPlayed];
  play(next, true);
  return next;
}

int TPlayOrder::PeekNext(bool trackEnded) {
  if (FCount == 0) return -1;
  if (trackEnded && FRepeat == rmOne && FCurrent >= 0) return FCurrent;
  if (trackEnded && !FAutoContinue) return -1;
  if (!FShuffle) return linearNext();
  if (FBack > 0) return FHistory[FHistory.size() - FBack];
  if (FPlayed < FOrder.size()) return FOrder[FPlayed];
  if (FRepeat == rmOff) return -1;
  // A round dealt for another count is dealt again, so the peek matches what startNextRound will
  // use.
  if (FNextRound.size() != static_cast<std::size_t>(FCount)) FNextRound = dealt();
  // As startNextRound will begin it.
  return FNextRound.size() > 1 && FNextRound[0] == FCurrent ? FNextRound[1] : FNextRound[0];
}

int TPlayOrder::Previous() {
  if (!FShuffle) {
    int previous = FCurrent - 1;
    if (FCurrent < 0 || FCurrent > FCount) previous = -1;
    if (previous < 0 && FRepeat != rmOff && FCount > 0) previous = FCount - 1;
    if (previous >= 0) FCurrent = previous;
    return previous;
  }
  // The oldest entry is as far back as it goes: with three entries FBack can reach 2.
  if (FBack + 1 >= FHistory.size()) return -1;
  ++FBack;
  FCurrent = FHistory[FHistory.size() - 1 - FBack];
  return FCurrent;
}

void TPlayOrder::play(int index, bool record) {
  FCurrent = index;
  if (!FShuffle) return;
  const std::size_t at = static_cast<std::size_t>(FWhere[static_cast<std::size_t>(index)]);
  // An entry already in the played part stays where it is, so a replay does not count twice in the
  // round.
  if (at >= FPlayed) {
    std::swap(FOrder[at], FOrder[FPlayed]);
    FWhere[static_cast<std::size_t>(FOrder[at])] = static_cast<int>(at);
    FWhere[static_cast<std::size_t>(FOrder[FPlayed])] = static_cast<int>(FPlayed);
    ++FPlayed;
  }
  if (record) {
    FHistory.push_back(index);
    if (FHistory.size() > kHistoryLimit) FHistory.pop_front();
  }
}

void TPlayOrder::newRound(int first) {
  FNextRound.clear();
  FOrder = dealt();
  placeOrder();
  if (first >= 0 && first < FCount) play(first, false);
}

void TPlayOrder::startNextRound() {
  // Takes the round PeekNext dealt, if it still fits the list, so the peeked entry is the one that
  // plays.
  FOrder = FNextRound.size() == static_cast<std::size_t>(FCount) ? std::move(FNextRound) : dealt();
  FNextRound.clear();
  // A fresh round does not open with the track that closed the last one.
  if (FOrder.size() > 1 && FOrder[0] == FCurrent) std::swap(FOrder[0], FOrder[1]);
  placeOrder();
}

std::vector<int> TPlayOrder::dealt() {
  std::vector<int> order(static_cast<std::size_t>(FCount));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), FRandom);
  return order;
}

void TPlayOrder::placeOrder() {
  FWhere.resize(FOrder.size());
  for (std::size_t i = 0; i < FOrder.size(); ++i)
    FWhere[static_cast<std::size_t>(FOrder[i])] = static_cast<int>(i);
  FPlayed = 0;
}

int TPlayOrder::linearNext() const {
  // Before any entry (or past the list) the list starts at its first entry.
  const int next = FCurrent + 1;
  if (next < FCount) return next;
  return FRepeat == rmOff ? -1 : 0;
}

}  // namespace varlo::player
