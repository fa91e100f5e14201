// What plays: the track list, the entry playing and the one the list goes on
// from, the play order, the media device and the clock that follows it. It
// changes only through its methods and tells the window, MPRIS, the desktop's
// notifications and the kept list by its signals; none of them looks at
// another's controls.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media_device.h"
#include "player/play_order.h"
#include "player/track_list.h"

namespace varlo::player {

class Playback : public QObject {
  Q_OBJECT
 public:
  enum State { Stopped, Playing, Paused };
  Q_ENUM(State)

  // Previous within this much of a track's start goes to the track before;
  // later it goes back to the start.
  static constexpr std::int64_t kRestartAfterMs = 3000;
  // How often the position is told while playing.
  static constexpr int kClockMs = 100;

  explicit Playback(std::unique_ptr<platform::TMediaDevice> device, QObject* parent = nullptr);
  ~Playback() override;

  TrackList* tracks() { return &tracks_; }
  const TrackList* tracks() const { return &tracks_; }

  // The entry that plays (or is loaded), -1 for none: nothing loaded, or its
  // entry left the list while it plays on.
  int current() const { return current_; }
  // The entry Next counts from. A drop, a start, a restored list and Next
  // itself move it; a file played by its name (a choice from the list, a
  // later start's file) does not.
  int fileIndex() const { return fileIndex_; }
  // The file loaded; empty when none is.
  QString currentFile() const { return currentFile_; }
  bool isOpen() const;
  State state() const { return state_; }
  // In milliseconds; 0 with nothing loaded.
  std::int64_t position() const;
  std::int64_t length() const;

  // 0..1000; it goes to every track loaded.
  int volume() const { return volume_; }
  void setVolume(int volume);

  // With repeat off and no shuffle: whether a track that ends is followed by
  // the next entry.
  bool autoContinue() const { return autoContinue_; }
  void setAutoContinue(bool on);
  TRepeatMode repeat() const { return order_.Repeat(); }
  void setRepeat(TRepeatMode mode);
  bool shuffle() const { return order_.Shuffle(); }
  void setShuffle(bool on);
  // Whether Next would play something now (repeat all and shuffle wrap round).
  bool hasNext() const;
  bool hasPrevious() const;

  // ---- the list ----
  // Appends the file unless it is listed (letter case ignored); its index.
  int add(const QString& fileName);
  void add(const QStringList& fileNames);
  // Removes entries; the one playing plays on.
  void remove(const std::vector<int>& indices);
  bool move(int from, int to);
  void clear();

  // ---- loading ----
  // Plays a file by its name, adding it to the list: a missing file or one
  // that is not an MP3 is passed over in silence; one that cannot be played
  // is told by openFailed, and nothing plays then. The entry Next counts
  // from stays. True when it plays.
  bool load(const QString& fileName);
  // Plays the entry, and the list goes on from it.
  bool playEntry(int index);
  // Loads the entry paused at positionMs, and the list goes on from it:
  // the list kept from the last close.
  bool restore(int index, std::int64_t positionMs);

  // ---- the transport ----
  // Plays from where it stands (from the start at the end); with nothing
  // loaded, the entry Next counts from (or the first).
  void play();
  void pause();
  void playPause();
  // Stops where it stands.
  void stop();
  void next();
  // Back to the track's start after kRestartAfterMs, else the track before
  // (by the play order); at the first, its start.
  void previous();
  // Moves within the loaded track; playing, paused or stopped stays as it was.
  void seek(std::int64_t ms);

 signals:
  // Another file is loaded, or none is (an open that failed).
  void trackChanged();
  void stateChanged(varlo::player::Playback::State state);
  // Only when someone seeks, never as the track plays on.
  void seeked(std::int64_t ms);
  // Every kClockMs while playing, and at each load and seek.
  void positionChanged(std::int64_t ms);
  // The loaded track's length became exact after it started (the file's
  // header gave none, or a wrong one).
  void lengthChanged(std::int64_t ms);
  // The loaded track played to its end by itself.
  void trackEnded();
  // Repeat, shuffle or auto-continue changed, whoever changed them.
  void modesChanged();
  // Entries were added, removed, moved or cleared.
  void listChanged();
  void volumeChanged(int volume);
  // Before a file is opened: what must happen to it first happens now.
  void aboutToOpen(const QString& fileName);
  // The file could not be played, and why.
  void openFailed(const QString& fileName, const QString& reason);

 private:
  enum LoadResult { lrOpened, lrPassedOver, lrFailed };
  LoadResult open(const QString& fileName, bool start);
  void setState(State state);
  void onClock();
  void onEnded(std::uint64_t generation);
  void onLengthChanged(std::uint64_t generation);
  // After a track's end (trackEnded) or a Next from the user.
  void advance(bool trackEnded);
  // Repeat off without shuffle goes the list's own way (auto-continue).
  bool playsInListOrder() const { return order_.Repeat() == rmOff && !order_.Shuffle(); }
  void syncOrder();
  // Entries that are missing or not MP3 files are passed over: the next is
  // tried, up to once round the list.
  void playFromOrder(int first, bool trackEnded);
  void restart();
  void listEdited();

  TrackList tracks_;
  std::unique_ptr<platform::TMediaDevice> device_;
  QTimer clock_;
  TPlayOrder order_;
  State state_ = Stopped;
  int current_ = -1;
  int fileIndex_ = 0;
  QString currentFile_;
  int volume_ = platform::kMaxVolume;
  bool autoContinue_ = true;
  // Counts the loads; an end told by the device for an earlier one is old news.
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace varlo::player
