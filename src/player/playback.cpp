#include "player/playback.h"

#include <QMetaObject>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "player/file_names.h"
#include "tags/atomic_file.h"

namespace varlo::player {

namespace {

bool isMp3Name(const QString& fileName) {
  return fileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive);
}

// Why something that exists cannot be played as a track; nothing is opened, so
// a FIFO cannot block the player.
QString notAFileReason(const std::filesystem::file_status& info) {
  return std::filesystem::is_directory(info) ? Playback::tr("Is a directory")
                                             : Playback::tr("Not a regular file");
}

// Where an index lands when the entries at `removed` (sorted) leave the list.
int afterRemoval(int index, const std::vector<int>& removed, bool& gone) {
  const auto below = std::lower_bound(removed.begin(), removed.end(), index);
  gone = below != removed.end() && *below == index;
  return index - static_cast<int>(below - removed.begin());
}

int afterMove(int index, int from, int to) {
  if (index == from) return to;
  if (from < index && index <= to) return index - 1;
  if (to <= index && index < from) return index + 1;
  return index;
}

}  // namespace

Playback::Playback(std::unique_ptr<platform::TMediaDevice> device, QObject* parent)
    : QObject(parent), device_(std::move(device)) {
  clock_.setInterval(kClockMs);
  connect(&clock_, &QTimer::timeout, this, [this] { onClock(); });
  // The device tells from its own thread; the end is handled here, in order
  // with everything else, and only if it is still the track that ended.
  device_->SetOnEnded([this] {
    const std::uint64_t generation = generation_.load();
    QMetaObject::invokeMethod(
        this, [this, generation] { onEnded(generation); }, Qt::QueuedConnection);
  });
  // The track that follows is taken up the same way, at once.
  device_->SetOnFollowed([this] {
    const std::uint64_t generation = generation_.load();
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation == generation_.load()) takeOver();
        },
        Qt::QueuedConnection);
  });
  device_->SetOnLengthChanged([this] {
    const std::uint64_t generation = generation_.load();
    QMetaObject::invokeMethod(
        this, [this, generation] { onLengthChanged(generation); }, Qt::QueuedConnection);
  });
}

Playback::~Playback() {
  // The device's thread must not tell a playback that is going.
  device_->Close();
  device_->SetOnEnded(nullptr);
  device_->SetOnFollowed(nullptr);
  device_->SetOnLengthChanged(nullptr);
}

bool Playback::isOpen() const { return device_->IsOpen(); }

std::int64_t Playback::position() const { return isOpen() ? device_->Position() : 0; }

std::int64_t Playback::length() const { return isOpen() ? device_->Length() : 0; }

void Playback::setVolume(int volume) {
  volume = std::clamp(volume, 0, platform::kMaxVolume);
  if (volume == volume_) return;
  volume_ = volume;
  device_->SetVolume(volume_);
  emit volumeChanged(volume_);
}

void Playback::setAutoContinue(bool on) {
  if (on == autoContinue_) return;
  autoContinue_ = on;
  replanNext();
  emit modesChanged();
}

void Playback::setRepeat(TRepeatMode mode) {
  if (mode == order_.Repeat()) return;
  order_.SetRepeat(mode);
  replanNext();
  emit modesChanged();
}

void Playback::setShuffle(bool on) {
  if (on == order_.Shuffle()) return;
  syncOrder();
  order_.SetShuffle(on);
  replanNext();
  emit modesChanged();
}

bool Playback::hasNext() const {
  const int count = tracks_.count();
  if (!tracks_.queue().empty()) return true;
  // Repeat all and shuffle always find one more (shuffle starts a new round).
  if (!playsInListOrder() && order_.Repeat() != rmOne) return count > 0;
  return fileIndex_ + 1 < count;
}

bool Playback::hasPrevious() const { return isOpen() || fileIndex_ > 0; }

// ---- the list ----

int Playback::add(const QString& fileName) {
  const int before = tracks_.count();
  const int index = tracks_.add(fileName);
  if (tracks_.count() != before) listEdited();
  return index;
}

void Playback::add(const QStringList& fileNames) {
  std::vector<TPlaylistEntry> files;
  files.reserve(static_cast<std::size_t>(fileNames.size()));
  for (const QString& name : fileNames) {
    TPlaylistEntry file;
    file.Path = FileNameBytes(name);
    files.push_back(std::move(file));
  }
  add(files);
}

std::vector<int> Playback::add(const std::vector<TPlaylistEntry>& files) {
  const int before = tracks_.count();
  std::vector<int> at = tracks_.add(files);
  if (tracks_.count() != before) listEdited();
  return at;
}

int Playback::removeMissing() {
  std::vector<int> gone;
  for (int i = 0; i < tracks_.count(); ++i) {
    std::error_code error;
    if (!std::filesystem::exists(tracks_.bytes(i), error)) gone.push_back(i);
  }
  remove(gone);
  return static_cast<int>(gone.size());
}

void Playback::sortBy(TTrackSortKey key) {
  if (tracks_.count() < 2) return;
  const std::vector<int> moved = tracks_.sort(key);
  if (current_ >= 0) current_ = moved[static_cast<std::size_t>(current_)];
  if (fileIndex_ >= 0 && fileIndex_ < tracks_.count())
    fileIndex_ = moved[static_cast<std::size_t>(fileIndex_)];
  orderEdited();
  listEdited();
}

void Playback::toggleQueued(const std::vector<int>& indices) {
  std::vector<std::uint32_t> queue = tracks_.queue();
  for (int i : indices) {
    if (i < 0 || i >= tracks_.count()) continue;
    const std::uint32_t id = tracks_.id(i);
    const auto at = std::find(queue.begin(), queue.end(), id);
    if (at == queue.end())
      queue.push_back(id);
    else
      queue.erase(at);
  }
  tracks_.setQueue(std::move(queue));
  // Next and MPRIS's CanGoNext may answer otherwise now.
  listEdited();
}

int Playback::takeQueued() {
  std::vector<std::uint32_t> queue = tracks_.queue();
  while (!queue.empty()) {
    const int at = tracks_.indexOfId(queue.front());
    queue.erase(queue.begin());
    if (at >= 0) {
      tracks_.setQueue(std::move(queue));
      return at;
    }
  }
  tracks_.setQueue({});
  return -1;
}

void Playback::orderEdited() {
  // A shuffled round holds indices of the order before.
  order_.SetCount(0);
}

void Playback::remove(const std::vector<int>& indices) {
  std::vector<int> removed;
  for (int i : indices)
    if (i >= 0 && i < tracks_.count()) removed.push_back(i);
  if (removed.empty()) return;
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  bool gone = false;
  if (current_ >= 0) {
    current_ = afterRemoval(current_, removed, gone);
    if (gone) current_ = -1;
  }
  // A removed entry hands its place to the one after it, which Next plays.
  const int place = afterRemoval(fileIndex_, removed, gone);
  fileIndex_ = gone ? place - 1 : place;
  tracks_.remove(removed);
  // The order is made afresh for a shorter list.
  order_.SetCount(tracks_.count());
  listEdited();
}

bool Playback::move(int from, int to) {
  if (!tracks_.move(from, to)) return false;
  if (current_ >= 0) current_ = afterMove(current_, from, to);
  if (fileIndex_ >= 0 && fileIndex_ < tracks_.count()) fileIndex_ = afterMove(fileIndex_, from, to);
  orderEdited();
  listEdited();
  return true;
}

void Playback::clear() {
  if (tracks_.count() == 0) return;
  tracks_.clear();
  current_ = -1;
  fileIndex_ = 0;
  order_.SetCount(0);
  listEdited();
}

void Playback::listEdited() {
  replanNext();
  emit listChanged();
}

// ---- loading ----

Playback::Candidate Playback::candidate(const QString& fileName) {
  // exists and is_regular_file follow links; a dangling link is a missing file.
  const std::filesystem::file_status info = FileNameStatus(fileName);
  if (fileName.isEmpty() || !std::filesystem::exists(info) || !isMp3Name(fileName))
    return cdPassedOver;
  return std::filesystem::is_regular_file(info) ? cdPlayable : cdNotAFile;
}

void Playback::repairInterrupted(const QString& fileName) {
  try {
    tags::RepairInterruptedRewrites(FileNameBytes(fileName));
  } catch (const std::exception&) {
    // What cannot be put back is the tag's to say; the audio may still play.
  }
}

Playback::LoadResult Playback::open(const QString& fileName, bool start) {
  const Candidate kind = candidate(fileName);
  if (kind == cdPassedOver) return lrPassedOver;
  if (kind == cdNotAFile) {
    emit openFailed(fileName, ShownFileName(fileName) + QStringLiteral(": ") +
                                  notAFileReason(FileNameStatus(fileName)));
    return lrFailed;
  }
  const int index = add(fileName);
  emit aboutToOpen(fileName);
  const bool wasOpen = isOpen();
  ++generation_;
  // The device drops what it had made ready with the track it closes.
  next_.reset();
  followedSeen_ = 0;
  try {
    repairInterrupted(fileName);
    device_->Open(FileNameBytes(fileName));
  } catch (const std::exception& e) {
    // The track before is closed by now.
    current_ = -1;
    currentFile_.clear();
    gain_ = 0;
    setState(Stopped);
    if (wasOpen) emit trackChanged();
    emit openFailed(fileName, QString::fromUtf8(e.what()));
    return lrFailed;
  }
  current_ = index;
  currentFile_ = fileName;
  gain_ = gainFor(fileName, index);
  device_->SetGain(gain_);
  device_->SetVolume(volume_);
  if (start) device_->Play();
  emit trackChanged();
  setState(start ? Playing : Paused);
  emit positionChanged(0);
  prepareNext();
  return lrOpened;
}

bool Playback::load(const QString& fileName) {
  const LoadResult result = open(fileName, true);
  // Under shuffle it counts as played in this round, and Previous comes back to it.
  if (result == lrOpened && order_.Shuffle()) {
    syncOrder();
    order_.NotePlayed(current_);
  }
  return result == lrOpened;
}

bool Playback::playEntry(int index) {
  if (index < 0 || index >= tracks_.count()) return false;
  fileIndex_ = index;
  syncOrder();
  order_.SetCurrent(index);
  return open(tracks_.text(index), true) == lrOpened;
}

bool Playback::restore(int index, std::int64_t positionMs) {
  if (index < 0 || index >= tracks_.count()) return false;
  fileIndex_ = index;
  syncOrder();
  order_.SetCurrent(index);
  if (open(tracks_.text(index), false) != lrOpened) return false;
  const std::int64_t at = std::clamp<std::int64_t>(positionMs, 0, device_->Length());
  device_->Seek(at);
  emit positionChanged(at);
  prepareNext();
  return true;
}

// ---- the transport ----

void Playback::setState(State state) {
  if (state == Playing)
    clock_.start();
  else
    clock_.stop();
  if (state == state_) return;
  state_ = state;
  emit stateChanged(state_);
}

void Playback::play() {
  takeOver();
  if (!isOpen()) {
    const int count = tracks_.count();
    if (count > 0) playEntry(std::clamp(fileIndex_, 0, count - 1));
    return;
  }
  if (state_ == Playing) return;
  // A track restored from the last close is loaded but was never started.
  if (device_->Mode() == platform::mpPaused)
    device_->Resume();
  else
    device_->Play();
  setState(Playing);
}

void Playback::pause() {
  takeOver();
  if (!isOpen() || state_ != Playing) return;
  device_->Pause();
  setState(Paused);
  emit positionChanged(device_->Position());
}

void Playback::playPause() {
  if (state_ == Playing)
    pause();
  else
    play();
}

void Playback::stop() {
  takeOver();
  if (!isOpen()) {
    setState(Stopped);
    return;
  }
  device_->Stop();
  setState(Stopped);
  emit positionChanged(device_->Position());
}

void Playback::next() {
  takeOver();
  advance(false);
}

void Playback::previous() {
  takeOver();
  if (isOpen() && device_->Position() > kRestartAfterMs) {
    restart();
    return;
  }
  int previous = -1;
  if (!playsInListOrder()) {
    syncOrder();
    previous = order_.Previous();
  } else if (fileIndex_ >= 1) {
    // The entry before the one Next counts from.
    previous = std::min(fileIndex_, tracks_.count()) - 1;
  }
  if (previous < 0) {
    restart();
    return;
  }
  fileIndex_ = previous;
  open(tracks_.text(previous), true);
}

void Playback::restart() {
  if (!isOpen()) return;
  seek(0);
}

void Playback::seek(std::int64_t ms) {
  takeOver();
  if (!isOpen()) return;
  // Not onto the very end: playing from there would start the track over.
  const std::int64_t last = std::max<std::int64_t>(0, device_->Length() - 1);
  const std::int64_t target = std::clamp<std::int64_t>(ms, 0, last);
  // A track that has ended is stopped by the device; a seek from the user
  // takes it up where it was.
  device_->Seek(target);
  if (state_ == Playing && device_->Mode() != platform::mpPlaying) device_->Play();
  emit seeked(target);
  emit positionChanged(target);
  prepareNext();
}

void Playback::onClock() {
  takeOver();
  if (!isOpen()) return;
  emit positionChanged(device_->Position());
  prepareNext();
  // A device that stopped at its end without telling is caught here.
  if (state_ == Playing && device_->Mode() == platform::mpStopped) onEnded(generation_.load());
}

void Playback::onEnded(std::uint64_t generation) {
  if (generation == generation_.load()) takeOver();
  if (generation != generation_.load() || state_ != Playing || !isOpen() ||
      device_->Mode() == platform::mpPlaying)
    return;
  emit positionChanged(device_->Position());
  emit trackEnded();
  advance(true);
}

void Playback::onLengthChanged(std::uint64_t generation) {
  if (generation != generation_.load() || !isOpen()) return;
  emit lengthChanged(device_->Length());
}

void Playback::syncOrder() {
  order_.SetAutoContinue(autoContinue_);
  order_.SetCount(tracks_.count());
  if (fileIndex_ >= 0 && fileIndex_ < tracks_.count() && order_.Current() != fileIndex_)
    order_.SetCurrent(fileIndex_);
}

void Playback::advance(bool trackEnded) {
  const int count = tracks_.count();
  // The queue comes first, whatever the order; the list then goes on from
  // the queued entry. Auto-continue off still stops at a track's end.
  if (!(trackEnded && playsInListOrder() && !autoContinue_)) {
    for (int queued = takeQueued(); queued >= 0; queued = takeQueued()) {
      fileIndex_ = queued;
      syncOrder();
      order_.NotePlayed(queued);
      if (open(tracks_.text(queued), true) != lrPassedOver) return;
    }
  }
  if (!playsInListOrder()) {
    syncOrder();
    const int next = order_.Next(trackEnded);
    if (next < 0) {
      stop();
      return;
    }
    playFromOrder(next, trackEnded);
    return;
  }
  if (trackEnded && !autoContinue_) {
    stop();
    return;
  }
  // Past the last entry the transport stops; the place stays just past it.
  for (;;) {
    fileIndex_ = std::min(fileIndex_ + 1, count);
    if (fileIndex_ >= count) {
      stop();
      return;
    }
    if (open(tracks_.text(fileIndex_), true) != lrPassedOver) return;
  }
}

void Playback::playFromOrder(int first, bool trackEnded) {
  int next = first;
  for (int tries = tracks_.count(); tries > 0 && next >= 0; --tries) {
    fileIndex_ = next;
    if (open(tracks_.text(next), true) != lrPassedOver) return;
    next = order_.Next(trackEnded);
  }
  stop();
}

}  // namespace varlo::player
