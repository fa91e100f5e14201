#include "player/track_info_reader.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/thread_priority.h"
#include "player/freed_memory.h"
#include "player/file_names.h"
#include "player/search_text.h"
#include "tags/file_reader.h"
#include "tags/tag_facade.h"

namespace varlo::player {

namespace {

// An empty text takes no memory: most files leave some fields empty, and a
// long list keeps each entry's.
QString text(const std::u16string& s) {
  return s.empty() ? QString() : QString::fromStdU16String(s).trimmed();
}

// Files a thread takes at once: few enough that the threads share a short list evenly.
constexpr std::size_t kTakeAtOnce = 8;
// What is read goes to the window in batches of this many, or of what the last
// stretch brought: each delivery wakes the window's thread, which then takes
// its time from the roll and from the readers.
constexpr std::size_t kDeliverAtOnce = 256;
constexpr auto kDeliverAfter = std::chrono::milliseconds(40);
// Read and not yet taken by the window's thread: past this many the readers
// wait for it. While the window is busy (its first showing) they would
// otherwise pile up thousands of files' information, and each thread's heap
// keeps, once freed, the room it grew to.
constexpr std::size_t kMostUndelivered = 4 * kDeliverAtOnce;

}  // namespace

TTrackInfo ReadTrackInfo(std::uint32_t id, const std::string& path) {
  TTrackInfo info;
  info.Id = id;
  try {
    // Opened here, read only: the list never mends or writes a file.
    tags::TFileReader file(path);
    tags::TID3v2 tag;
    tag.SetReadOnly(true);
    tag.SetFileName(path);
    tag.Open(file);
    info.Title = text(tag.Texts().Title());
    const tags::TStringList& lead = tag.Texts().LeadArtist();
    QStringList artists;
    for (int i = 0; i < lead.Count(); ++i)
      if (!text(lead.Strings(i)).isEmpty()) artists << text(lead.Strings(i));
    info.Artist = artists.isEmpty() ? text(tag.Texts().Band()) : artists.join(QStringLiteral(", "));
    info.Album = text(tag.Texts().Album());
    bool ok = false;
    const int number = text(tag.Texts().TrackNum()).section(u'/', 0, 0).trimmed().toInt(&ok);
    if (ok && number > 0 && number < 65536) info.TrackNumber = static_cast<std::uint16_t>(number);
    const int seconds = tag.FileInfo().LengthInSec();
    if (seconds > 0) info.LengthMs = seconds * 1000;
    info.Read = true;
  } catch (const std::exception&) {
    // Gone, no longer a file, or unreadable: the list shows its name.
  }
  const QString name = FileNameText(path).section(u'/', -1);
  const QString all = info.Title + u'\n' + info.Artist + u'\n' + info.Album + u'\n' + name;
  info.SearchKey = SearchFolded(all).toStdString();
  return info;
}

TrackInfoReader::TrackInfoReader(int threads, QObject* parent)
    : QObject(parent),
      threadCount_(threads > 0 ? threads
                               : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))) {
}

TrackInfoReader::~TrackInfoReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TrackInfoReader::read(std::vector<std::pair<std::uint32_t, std::string>> files) {
  if (files.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ += files.size();
    for (auto& f : files) waiting_.push_back(std::move(f));
    // The threads start with the first files, not with the player.
    while (static_cast<int>(threads_.size()) < threadCount_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_all();
}

void TrackInfoReader::clear() {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ -= waiting_.size();
    waiting_.clear();
    // What was read and held back for a fuller batch goes now.
    post = !deliveryPosted_ && !done_.empty();
    deliveryPosted_ = deliveryPosted_ || post;
  }
  if (post) QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void TrackInfoReader::work() {
  // The roll goes on at its pace while a long list is read.
  platform::GiveWayToTheWindow();
  std::vector<std::pair<std::uint32_t, std::string>> taken;
  for (;;) {
    taken.clear();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] {
        return stopping_ || (!waiting_.empty() && done_.size() < kMostUndelivered);
      });
      if (stopping_) return;
      while (!waiting_.empty() && taken.size() < kTakeAtOnce) {
        taken.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
      }
    }
    std::vector<TTrackInfo> infos;
    infos.reserve(taken.size());
    for (const auto& [id, path] : taken) infos.push_back(ReadTrackInfo(id, path));
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      const auto now = std::chrono::steady_clock::now();
      if (done_.empty()) firstDone_ = now;
      for (TTrackInfo& info : infos) done_.push_back(std::move(info));
      // The last files of a list, a full batch, or a slow disk's few go at once.
      post = !deliveryPosted_ && (waiting_.empty() || done_.size() >= kDeliverAtOnce ||
                                  now - firstDone_ >= kDeliverAfter);
      deliveryPosted_ = deliveryPosted_ || post;
    }
    // One delivery for whatever piles up until the window's thread comes to it.
    if (post) QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
  }
}

void TrackInfoReader::deliver() {
  std::vector<TTrackInfo> batch;
  bool allRead = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(done_);
    deliveryPosted_ = false;
    pending_ -= batch.size();
    allRead = pending_ == 0;
  }
  // Readers that waited for the window go on.
  if (batch.size() >= kMostUndelivered) wake_.notify_all();
  if (!batch.empty()) emit infoRead(batch);
  // Reading a long list's tags leaves the threads' heaps holding what each
  // file took while it was read; the system gets it back once all are read.
  if (allRead && !batch.empty()) ReturnFreedMemorySoon();
}

}  // namespace varlo::player
