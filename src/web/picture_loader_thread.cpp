/*
 * Finds band pictures on a background thread: it queries the article's image names, downloads up
 * to MaxPictures JPEG candidates into hidden temporary files in the cache folder, then hands over
 * to the GUI thread, which renames them to 0.jpg, 1.jpg, ... and reports the count. Every loader
 * registers in one GUI-thread set from construction to destruction, which is what Running, StopAll
 * and StopAndFree count and wait on. TPictureLoader owns the per-window policy: it cancels the
 * previous loader before each Start and frees every loader it started when it is destroyed.
 */
#include "web/picture_loader_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/write_all.h"
#include "web/jpeg_proof.h"

namespace varlo::web {

namespace {

// Touched on the GUI thread only: loaders are created and freed there.
std::set<TPictureLoaderThread*>& Loaders() {
  // A function-local static, so the set exists before the first loader registers, however early
  // that is.
  static std::set<TPictureLoaderThread*> loaders;
  return loaders;
}

// A new file of the bytes, pushed to the disk, under a dot name no picture has.
bool WriteStaged(const std::string& folder, const std::string& bytes, std::string& staged) {
  // mkstemp replaces the six X characters in place, so the name is unique and the file is created
  // exclusively.
  std::string path = folder + "/.picture-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return false;
  // mkstemp creates the file as 0600, hence the fchmod; the && chain skips the later steps once
  // one fails, and the fsync puts the bytes on disk before the later rename can make them visible
  // as a picture.
  const bool ok = ::fchmod(fd, 0644) == 0 && platform::WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // A failed close also counts as a failure, and any failure unlinks the file, so staged is set
  // only for a complete file.
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.c_str());
    return false;
  }
  staged = path;
  return true;
}

}  // namespace

TPictureLoaderThread* TPictureLoaderThread::Create(const std::u16string& wikiSearchTerm,
                                                   const std::string& cacheFolder,
                                                   TPublishPictures publish,
                                                   const TLoaderSettings& settings) {
  auto* loader =
      new TPictureLoaderThread(wikiSearchTerm, cacheFolder, std::move(publish), settings);
  // The loader object belongs to the GUI thread, so finished queues deleteLater there; the loader
  // is freed only once that thread's events run.
  QObject::connect(loader, &QThread::finished, loader, &QObject::deleteLater);
  loader->start();
  return loader;
}

TPictureLoaderThread::TPictureLoaderThread(const std::u16string& wikiSearchTerm,
                                           const std::string& cacheFolder, TPublishPictures publish,
                                           const TLoaderSettings& settings)
    : FWikiSearchTerm(wikiSearchTerm),
      FCacheFolder(cacheFolder),
      FPublish(std::move(publish)),
      FSettings(settings) {
  // Paired with the erase in the destructor, so the set holds exactly the loaders created and not
  // yet freed.
  Loaders().insert(this);
}

TPictureLoaderThread::~TPictureLoaderThread() {
  Loaders().erase(this);
  // Waiting here keeps the QThread from being destroyed while run is still executing.
  wait();
}

void TPictureLoaderThread::Cancel() { FCancelled = true; }

int TPictureLoaderThread::Running() { return static_cast<int>(Loaders().size()); }

bool TPictureLoaderThread::StopAll(int timeoutMs) {
  // Every loader is cancelled before any waiting starts, so their transfers wind down in parallel
  // rather than one after another.
  for (TPictureLoaderThread* loader : Loaders()) loader->Cancel();
  const QDeadlineTimer deadline(timeoutMs);
  while (Running() > 0 && !deadline.hasExpired()) {
    // A loader may be waiting for its hand-over, which must run for it to end.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Sends the pending deleteLater events so that finished loaders are freed and leave the set;
    // that is what lowers Running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Running() > 0) QThread::msleep(5);
  }
  return Running() == 0;
}

bool TPictureLoaderThread::StopAndFree(const std::vector<TPictureLoaderThread*>& loaders,
                                       int timeoutMs) {
  for (TPictureLoaderThread* loader : loaders) loader->Cancel();
  const QDeadlineTimer deadline(timeoutMs);
  bool allFreed = true;
  for (TPictureLoaderThread* loader : loaders) {
    // A loader may be waiting for its hand-over, which runs here and, being
    // cancelled, does nothing.
    while (!loader->wait(QDeadlineTimer(10)) && !deadline.hasExpired())
      QCoreApplication::sendPostedEvents(loader, QEvent::MetaCall);
    // At the deadline a loader that is still running is left alone; its own deleteLater frees it
    // later.
    if (loader->isFinished())
      delete loader;  // its pending deleteLater goes with it
    else
      allFreed = false;
  }
  return allFreed;
}

void TPictureLoaderThread::run() {
  try {
    Execute();
  } catch (...) {
    // A loader ends quietly, as a failed query does.
  }
  // Runs after a hand-over, a cancel or an exception, and unlinks every staged file that was not
  // renamed.
  RemoveStaged();
}

void TPictureLoaderThread::Execute() {
  std::vector<std::u16string> list;
  if (!QueryPictureNames(list)) return;
  int tried = 0;
  // tried counts JPEG names attempted, not pictures saved: with MaxPictures 20, the loop stops
  // after 20 JPEG names even if only 5 of them downloaded.
  for (std::size_t i = 0; !FCancelled && i < list.size() && tried < FSettings.MaxPictures; ++i) {
    if (!IsJpegName(list[i])) continue;
    ++tried;
    std::string staged;
    if (FetchCommonsPicture(list[i], staged)) {
      FStaged.push_back(staged);
      ++EndIndex;
    }
  }
  // A cancelled loader skips the hand-over entirely, so it never reports.
  if (FCancelled) return;
  // Blocks this thread until the GUI thread has run PublishPictures, so FStaged is never touched
  // by both threads at once.
  QMetaObject::invokeMethod(
      this, [this] { PublishPictures(); }, Qt::BlockingQueuedConnection);
}

bool TPictureLoaderThread::QueryPictureNames(std::vector<std::u16string>& list) {
  list.clear();
  const std::string address = PictureNamesAddress(FSettings.Hosts, SearchTitle(FWikiSearchTerm));
  std::string reply;
  if (!HttpGet(address, FSettings.Query, &FCancelled, reply)) return false;
  list = PictureNamesFromReply(reply);
  return true;
}

bool TPictureLoaderThread::FetchCommonsPicture(const std::u16string& name, std::string& staged) {
  return DownloadPicture(CommonsPictureAddress(FSettings.Hosts, name), staged);
}

bool TPictureLoaderThread::DownloadPicture(const std::string& address, std::string& staged) {
  std::string bytes;
  if (!HttpGet(address, FSettings.Picture, &FCancelled, bytes)) return false;
  // The bytes are checked before anything is written, so a reply that is not a JPEG never reaches
  // the cache folder.
  if (!IsReadableJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
    return false;
  return WriteStaged(FCacheFolder, bytes, staged);
}

void TPictureLoaderThread::PublishPictures() {
  // Cancel runs on this thread too, so a loader replaced before this point never reports.
  if (FCancelled) return;
  int saved = 0;
  for (std::string& staged : FStaged) {
    // Names follow saved, not the list position: if the second rename fails, the third file
    // becomes 1.jpg, so the files 0 to saved - 1 have no gaps.
    const std::string target = FCacheFolder + "/" + std::to_string(saved) + ".jpg";
    if (std::rename(staged.c_str(), target.c_str()) == 0) {
      // Clearing the name keeps RemoveStaged from unlinking the renamed file.
      staged.clear();
      ++saved;
    }
  }
  // Replaces the count of downloads with the count of files actually renamed, which is the number
  // the report promises.
  EndIndex = saved;
  if (FPublish) FPublish(EndIndex);
}

void TPictureLoaderThread::RemoveStaged() {
  for (const std::string& staged : FStaged)
    if (!staged.empty()) ::unlink(staged.c_str());
  FStaged.clear();
}

TPictureLoader::~TPictureLoader() {
  std::vector<TPictureLoaderThread*> loaders;
  // Loaders that have already freed themselves show as null QPointers and are skipped.
  for (const auto& loader : FStarted)
    if (loader) loaders.push_back(loader.data());
  FCurrent = nullptr;
  FStarted.clear();
  // A cancelled transfer ends within about a second; the deadline only keeps
  // a stuck one from holding the window's end.
  TPictureLoaderThread::StopAndFree(loaders, 10000);
}

void TPictureLoader::Start(const std::u16string& artist, const std::string& cacheFolder,
                           TPublishPictures publish, const TLoaderSettings& settings) {
  Stop();
  // Drops entries for loaders that have freed themselves, so FStarted does not grow with every
  // track.
  FStarted.erase(std::remove_if(FStarted.begin(), FStarted.end(),
                                [](const QPointer<TPictureLoaderThread>& p) { return p.isNull(); }),
                 FStarted.end());
  FCurrent = TPictureLoaderThread::Create(artist, cacheFolder, std::move(publish), settings);
  FStarted.emplace_back(FCurrent);
}

void TPictureLoader::Stop() {
  // Stop does not wait: the cancelled loader still ends on its own and frees itself through
  // deleteLater.
  if (FCurrent) FCurrent->Cancel();
  FCurrent = nullptr;
}

}  // namespace varlo::web
