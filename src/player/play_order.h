// Which entry of the track list plays next: repeat off, all or one, and
// shuffle. Repeat off is the player's auto-continue: the list plays once from
// the current entry on and then stops; with auto-continue off play stops at
// the end of every track (but for repeat one). Shuffle plays every entry once per
// round, in a fresh order each round; Previous walks back through what was
// played. Indices are those of the track list; -1 means "nothing: stop".
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace varlo::player {

enum TRepeatMode : std::uint8_t { rmOff = 0, rmAll = 1, rmOne = 2 };

class TPlayOrder {
 public:
  TPlayOrder();

  TRepeatMode Repeat() const { return FRepeat; }
  void SetRepeat(TRepeatMode mode) { FRepeat = mode; }
  bool AutoContinue() const { return FAutoContinue; }
  void SetAutoContinue(bool on) { FAutoContinue = on; }
  bool Shuffle() const { return FShuffle; }
  // Switching shuffle on starts a fresh round in which the current entry
  // counts as played; switching it off goes on in list order from there.
  void SetShuffle(bool on);

  // The track list's length. The list grows at its end (new entries join the
  // unplayed part of the round at random places); anything else, a shorter
  // list or a cleared one, starts afresh, with no current entry.
  int Count() const { return FCount; }
  void SetCount(int count);

  // The entry that plays, -1 before any.
  int Current() const { return FCurrent; }
  // An entry the user chose (a click, a drop, a restored list): it plays
  // now, counts as played in this round and is what Previous comes back to.
  // An index outside the list clears the current entry.
  void SetCurrent(int index);
  // An entry played without moving the place the list goes on from (a
  // choice from the drop-down, which leaves FileIndex where it is): in list
  // order nothing changes; under shuffle it counts as played in this round
  // and Previous comes back to it.
  void NotePlayed(int index);

  // The entry after the current one, made current; -1 (and nothing changes)
  // when play stops. trackEnded: the current track ran out by itself, where
  // repeat one plays it again and auto-continue off stops; a Next from the
  // user moves on in either case.
  int Next(bool trackEnded);
  // The entry Next(trackEnded) would give, without moving there, so that it
  // can be made ready ahead. Under shuffle at the end of a round it deals the
  // next round now, which Next then follows.
  int PeekNext(bool trackEnded);
  // The entry to go back to, made current; -1 (and nothing changes) when
  // there is none: before the list's start or the start of what was played.
  int Previous();

 private:
  void play(int index, bool record);
  void newRound(int first);
  // The round after this one, dealt by PeekNext or now.
  void startNextRound();
  std::vector<int> dealt();
  void placeOrder();
  int linearNext() const;

  TRepeatMode FRepeat = rmOff;
  bool FAutoContinue = true;
  bool FShuffle = false;
  int FCount = 0;
  int FCurrent = -1;
  // Shuffle: FOrder is this round's order; its first FPlayed entries have
  // played. FWhere[i] is the place of entry i in FOrder, so that a chosen
  // entry is moved into the played part in constant time.
  std::vector<int> FOrder;
  std::vector<int> FWhere;
  std::size_t FPlayed = 0;
  // The next round when PeekNext has dealt it already; empty otherwise.
  std::vector<int> FNextRound;
  // What was played under shuffle, oldest first; FBack is how far Previous
  // went back (0: at the newest), so Next goes forward again the same way.
  std::deque<int> FHistory;
  std::size_t FBack = 0;
  std::mt19937 FRandom;
};

}  // namespace varlo::player
