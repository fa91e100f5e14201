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
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/media_device.h"
#include "player/play_order.h"
#include "player/replay_gain.h"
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
  // How often the position is told while playing: the bar's handle and the
  // readout's second move little faster, and each wake-up costs a playing player.
  static constexpr int kClockMs = 200;
  // How long before a track's end the one after it is opened, so that it
  // follows without a gap: time to open a long file on a busy machine, and
  // little enough that a file is seldom made ready and then not played.
  static constexpr std::int64_t kPrepareAheadMs = 10000;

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

  // Whether the next track follows the last sample of the one before without
  // a gap (when both play at the same rate). On unless switched off.
  bool gapless() const { return gapless_; }
  void setGapless(bool on);
  const TReplayGainSettings& replayGain() const { return replayGain_; }
  void setReplayGain(const TReplayGainSettings& settings);
  // The gain in dB the loaded track plays at; 0 with ReplayGain off.
  double gain() const { return gain_; }

  // ---- the list ----
  // Appends the file unless it is listed (letter case ignored); its index.
  int add(const QString& fileName);
  void add(const QStringList& fileNames);
  // Files with what a playlist said of them; the index of each one's entry.
  std::vector<int> add(const std::vector<TPlaylistEntry>& files);
  // Removes entries; the one playing plays on.
  void remove(const std::vector<int>& indices);
  // Removes the entries whose file is gone; how many went.
  int removeMissing();
  bool move(int from, int to);
  void clear();
  // Orders the list; what plays and where the list goes on stay with their entries.
  void sortBy(TTrackSortKey key);
  // Play next: each entry joins the queue of tracks played before the list
  // goes on, or leaves it when it is there already.
  void toggleQueued(const std::vector<int>& indices);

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
  // The loaded track played to its end by itself; told before the track that
  // follows it without a gap is told by trackChanged.
  void trackEnded();
  // Repeat, shuffle or auto-continue changed, whoever changed them.
  void modesChanged();
  // Entries were added, removed, moved or cleared.
  void listChanged();
  void volumeChanged(int volume);
  // Before a file is opened, to play now or to follow the track playing:
  // what must happen to it first happens now.
  void aboutToOpen(const QString& fileName);
  // The file could not be played, and why.
  void openFailed(const QString& fileName, const QString& reason);

 private:
  enum LoadResult { lrOpened, lrPassedOver, lrFailed };
  // Entries that are missing or not MP3 files are passed over; a folder or a
  // device file with an MP3's name is told as one that cannot play.
  enum Candidate { cdPlayable, cdPassedOver, cdNotAFile };
  static Candidate candidate(const QString& fileName);
  // A file a change cut short is whole again before a byte of it is played.
  static void repairInterrupted(const QString& fileName);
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
  // The list's order changed: a shuffled round starts afresh.
  void orderEdited();
  // The first entry of the queue, taken out of it; -1 when it is empty.
  int takeQueued();

  // ---- the track that follows (playback_next.cpp) ----
  // The entry that plays when the track ends by itself, -1 when none or when
  // it cannot follow without a gap (the end then goes the usual way); queued
  // tells whether it comes from the queue.
  int upcoming(bool& queued);
  // Opens the upcoming entry on the device when the track is near its end
  // (or short), once.
  void prepareNext();
  // After a change of what comes next: what is prepared and is no longer
  // what comes, or no longer at that gain, goes.
  void replanNext();
  // A prepared track that has taken over on the device becomes the track;
  // true when one did. Called first wherever the device is asked.
  bool takeOver();
  void dropNext();
  double gainFor(const QString& fileName, int entry);
  bool playsAlbumInOrder(int entry);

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

  bool gapless_ = true;
  TReplayGainSettings replayGain_;
  double gain_ = 0;
  // What was made ready to follow; Ready is false when the device could not
  // take it (another rate, or a file it cannot play), so it is not tried again.
  struct Upcoming {
    QString file;
    int entry;
    bool queued;
    double gain;
    // What the gain was found with.
    TReplayGainSettings settings;
    bool ready;
  };
  std::optional<Upcoming> next_;
  // The device's count of tracks that followed, as far as taken up here.
  std::uint64_t followedSeen_ = 0;
  // Files whose gain tags were reported, so that each is named once.
  std::set<std::string> gainReported_;
};

}  // namespace varlo::player
