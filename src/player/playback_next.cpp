// The playback's side of gapless play and ReplayGain: which entry follows the
// track that plays, made ready on the device before the end, taken up when
// the device says it took over, and the gain each track plays at.
#include <cstdio>

#include "player/file_names.h"
#include "player/playback.h"

namespace varlo::player {

void Playback::setGapless(bool on) {
  if (on == gapless_) return;
  gapless_ = on;
  if (on)
    prepareNext();
  else
    dropNext();
}

void Playback::setReplayGain(const TReplayGainSettings& settings) {
  if (settings == replayGain_) return;
  replayGain_ = settings;
  takeOver();
  if (isOpen()) {
    gain_ = gainFor(currentFile_, current_);
    device_->SetGain(gain_);
  }
  replanNext();
}

int Playback::upcoming(bool& queued) {
  const int count = tracks_.count();
  // As advance goes: the queue first (but where auto-continue stops the
  // list), entries passed over skipped, one that cannot play stopping it.
  queued = false;
  if (!(playsInListOrder() && !autoContinue_)) {
    for (const std::uint32_t id : tracks_.queue()) {
      const int at = tracks_.indexOfId(id);
      const Candidate kind = at >= 0 ? candidate(tracks_.text(at)) : cdPassedOver;
      if (kind == cdPassedOver) continue;
      queued = true;
      return kind == cdPlayable ? at : -1;
    }
  }
  if (playsInListOrder()) {
    if (!autoContinue_) return -1;
    for (int i = std::max(fileIndex_ + 1, 0); i < count; ++i) {
      const Candidate kind = candidate(tracks_.text(i));
      if (kind != cdPassedOver) return kind == cdPlayable ? i : -1;
    }
    return -1;
  }
  syncOrder();
  const int next = order_.PeekNext(true);
  // Past an entry to pass over the order moves on by itself; the end then
  // goes the usual way.
  return next >= 0 && next < count && candidate(tracks_.text(next)) == cdPlayable ? next : -1;
}

void Playback::prepareNext() {
  if (!gapless_ || next_ || !isOpen() || state_ == Stopped) return;
  if (device_->Length() - device_->Position() > kPrepareAheadMs) return;
  bool queued = false;
  const int entry = upcoming(queued);
  if (entry < 0) {
    // Nothing follows: noted, so that the clock does not ask again and again.
    next_ = Upcoming{QString(), -1, queued, 0, replayGain_, false};
    return;
  }
  const QString file = tracks_.text(entry);
  emit aboutToOpen(file);
  const double gain = gainFor(file, entry);
  bool ready = false;
  try {
    repairInterrupted(file);
    ready = device_->SetNext(FileNameBytes(file), gain);
  } catch (const std::exception&) {
    // It cannot be played: when the track ends, opening it says why.
  }
  next_ = Upcoming{file, entry, queued, gain, replayGain_, ready};
}

void Playback::replanNext() {
  if (takeOver() || !next_) {
    prepareNext();
    return;
  }
  bool queued = false;
  const int entry = gapless_ && isOpen() ? upcoming(queued) : -1;
  const QString file = entry >= 0 ? tracks_.text(entry) : QString();
  // Its tags are read again only when the gain may have changed: other
  // settings, or neighbours that decide whether the album plays in order.
  const bool sameGain = entry < 0 ||
                        (next_->settings == replayGain_ && replayGain_.Mode != rgAlbumInOrder) ||
                        gainFor(file, entry) == next_->gain;
  if (file == next_->file && queued == next_->queued && sameGain) {
    next_->entry = entry;
    return;
  }
  dropNext();
  prepareNext();
}

void Playback::dropNext() {
  if (!next_) return;
  if (next_->ready && isOpen()) {
    device_->ClearNext();
    // Too late: it has taken over already.
    if (takeOver()) return;
  }
  next_.reset();
}

bool Playback::takeOver() {
  if (!next_ || !next_->ready || !isOpen() || device_->Followed() == followedSeen_) return false;
  followedSeen_ = device_->Followed();
  const Upcoming was = *next_;
  next_.reset();
  // The list may have changed since it was made ready.
  int entry = was.entry;
  if (entry < 0 || entry >= tracks_.count() || tracks_.text(entry) != was.file)
    entry = tracks_.indexOf(was.file);
  emit trackEnded();
  if (entry >= 0 && was.queued) {
    // Out of the queue, and the list goes on from it, as advance does.
    while (takeQueued() != entry && !tracks_.queue().empty()) {
    }
    fileIndex_ = entry;
    syncOrder();
    order_.NotePlayed(entry);
  } else if (entry >= 0) {
    if (!playsInListOrder()) {
      syncOrder();
      if (order_.Next(true) != entry) order_.SetCurrent(entry);
    }
    fileIndex_ = entry;
  }
  current_ = entry;
  currentFile_ = was.file;
  gain_ = was.gain;
  emit trackChanged();
  emit positionChanged(device_->Position());
  prepareNext();
  return true;
}

double Playback::gainFor(const QString& fileName, int entry) {
  if (replayGain_.Mode == rgOff) return 0;
  const std::string name = FileNameBytes(fileName);
  std::vector<std::string> problems;
  const TReplayGainTags tags = ReadReplayGainTags(name, problems);
  // Named once per file, where a user who wonders about a level finds it.
  if (!problems.empty() && gainReported_.insert(name).second) {
    for (const std::string& problem : problems)
      std::fprintf(stderr, "varlo-player: %s: %s\n", name.c_str(), problem.c_str());
  }
  const bool album = replayGain_.Mode == rgAlbum ||
                     (replayGain_.Mode == rgAlbumInOrder && playsAlbumInOrder(entry));
  return ReplayGainDb(tags, replayGain_, album);
}

bool Playback::playsAlbumInOrder(int entry) {
  if (order_.Shuffle() || entry < 0 || entry >= tracks_.count()) return false;
  const std::u16string album = ReadAlbumTitle(tracks_.bytes(entry));
  if (album.empty()) return false;
  for (int neighbour : {entry - 1, entry + 1}) {
    if (neighbour >= 0 && neighbour < tracks_.count() &&
        SameAlbumTitle(ReadAlbumTitle(tracks_.bytes(neighbour)), album))
      return true;
  }
  return false;
}

}  // namespace varlo::player
