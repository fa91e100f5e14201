// What the track list shows of a file, read from its tag on threads of their
// own, one per core, so that a long list fills in while the window goes on.
// Files are only ever read here: a tag left torn by a crash is shown as it is
// and mended by the next load, never by the list.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varlo::player {

struct TTrackInfo {
  std::uint32_t Id = 0;
  QString Title, Artist, Album;
  std::int32_t LengthMs = -1;  // -1: not known
  std::uint16_t TrackNumber = 0;
  // Title, artist, album and file name as a search compares them (UTF-8).
  std::string SearchKey;
  // False when the file could not be read (gone, no longer a file).
  bool Read = false;
};

// Reads one file's information; never throws.
TTrackInfo ReadTrackInfo(std::uint32_t id, const std::string& path);

class TrackInfoReader : public QObject {
  Q_OBJECT
 public:
  // threads 0: one per core the machine has.
  explicit TrackInfoReader(int threads = 0, QObject* parent = nullptr);
  // Waits for each thread to finish the file in hand.
  ~TrackInfoReader() override;

  // Adds files (an id the caller knows them by, and the path's bytes) to
  // those waiting.
  void read(std::vector<std::pair<std::uint32_t, std::string>> files);
  // Forgets the files still waiting.
  void clear();
  int threads() const { return threadCount_; }

 signals:
  // In the reader's own thread, a batch at a time, in no set order.
  void infoRead(const std::vector<varlo::player::TTrackInfo>& infos);

 private:
  void work();
  void deliver();

  int threadCount_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::uint32_t, std::string>> waiting_;
  std::vector<TTrackInfo> done_;
  std::chrono::steady_clock::time_point firstDone_;
  bool deliveryPosted_ = false;
  // Files asked for and not yet delivered.
  std::size_t pending_ = 0;
  bool stopping_ = false;
};

}  // namespace varlo::player
