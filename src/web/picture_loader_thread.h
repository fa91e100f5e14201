// The background loader that finds pictures of the band on Wikipedia and
// stores them in the picture cache as 0.jpg, 1.jpg, ...
//
// Each loader downloads into temporary files of its own in the cache folder.
// Only at the hand-over, on the GUI thread and only while the loader has not
// been cancelled, are they renamed to their numbered names; so the files a
// report counts are always the reporting loader's, whole, and a cancelled
// loader never reports and removes what it wrote.
#pragma once

#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "web/http_get.h"
#include "web/wiki_addresses.h"

namespace varlo::web {

// Runs on the GUI thread with the number of pictures saved (cache files 0 to
// endIndex - 1); it must not throw.
using TPublishPictures = std::function<void(int endIndex)>;

struct TLoaderSettings {
  TPictureHosts Hosts = TPictureHosts::FromEnvironment();
  THttpLimits Query{10'000, 30'000, 4 * 1024 * 1024};
  THttpLimits Picture{10'000, 60'000, 16 * 1024 * 1024};
  // JPEG names tried per band, in the reply's order; a band page can list
  // thousands of pictures, and a slideshow needs a few.
  int MaxPictures = 20;
};

class TPictureLoaderThread : public QThread {
 public:
  // Starts a loader for the term at once; it frees itself when done. Call on
  // the GUI thread, which must run an event loop for the hand-over. Use
  // TPictureLoader to keep older loaders from reporting.
  static TPictureLoaderThread* Create(const std::u16string& wikiSearchTerm,
                                      const std::string& cacheFolder, TPublishPictures publish,
                                      const TLoaderSettings& settings = {});

  // Returns at once: the transfer in progress ends within about a second, the
  // loader never reports and removes its unreported files. GUI thread only.
  void Cancel();

  // Loaders created and not yet freed.
  static int Running();
  // For program end, on the GUI thread: cancels every loader and serves their
  // calls until all have ended or the time is up. True when none is left.
  static bool StopAll(int timeoutMs);
  // Cancels the loaders and frees each as soon as its thread has ended, serving
  // only their own hand-overs meanwhile. GUI thread only. False when one still
  // ran at the deadline; that one frees itself when done.
  static bool StopAndFree(const std::vector<TPictureLoaderThread*>& loaders, int timeoutMs);

  ~TPictureLoaderThread() override;

 protected:
  void run() override;

 private:
  TPictureLoaderThread(const std::u16string& wikiSearchTerm, const std::string& cacheFolder,
                       TPublishPictures publish, const TLoaderSettings& settings);

  void Execute();
  // False when the query itself failed; the loader then ends without a report.
  bool QueryPictureNames(std::vector<std::u16string>& list);
  // On success staged names the temporary file holding the picture.
  bool FetchCommonsPicture(const std::u16string& name, std::string& staged);
  bool DownloadPicture(const std::string& address, std::string& staged);
  // On the GUI thread, while the loader waits.
  void PublishPictures();
  void RemoveStaged();

  int EndIndex = 0;
  std::u16string FWikiSearchTerm;
  std::string FCacheFolder;
  TPublishPictures FPublish;
  TLoaderSettings FSettings;
  std::atomic<bool> FCancelled{false};
  std::vector<std::string> FStaged;
};

// The window's PictureLoader: one loader per track, and only the one started
// last may report. Neither Start nor Stop waits; the destructor stops and
// frees every loader this one started, so none outlives its window.
class TPictureLoader {
 public:
  TPictureLoader() = default;
  ~TPictureLoader();
  TPictureLoader(const TPictureLoader&) = delete;
  TPictureLoader& operator=(const TPictureLoader&) = delete;

  // Cancels the previous loader and starts one for the artist.
  void Start(const std::u16string& artist, const std::string& cacheFolder, TPublishPictures publish,
             const TLoaderSettings& settings = {});
  void Stop();
  // The loader started last, until it has freed itself or been stopped.
  TPictureLoaderThread* Current() const { return FCurrent.data(); }

 private:
  QPointer<TPictureLoaderThread> FCurrent;
  // Every loader started and not yet freed, the current one included.
  std::vector<QPointer<TPictureLoaderThread>> FStarted;
};

}  // namespace varlo::web
