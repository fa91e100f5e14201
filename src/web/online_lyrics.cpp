/*
 * Looks up song lyrics from a web service with a file cache in front. FetchOnlineLyrics derives a
 * cache file from the query, returns a cached answer when one is usable, otherwise fetches through
 * HttpGet, turns the reply into a result with LyricsFromReply and caches found lyrics or a miss.
 * TOnlineLyricsLoader runs one fetch at a time on a worker thread and hands the result to a
 * callback on the context object's thread; Start stops any earlier job first.
 */
#include "online_lyrics.h"

#include <sys/stat.h>

#include <QMetaObject>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "tags/atomic_file.h"
#include "tags/text_codec.h"
#include "web/wiki_addresses.h"

namespace varlo::web {

namespace {

using nlohmann::json;

std::string withSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string cachePath(const TOnlineLyricsSettings& settings, const TLyricsQuery& q) {
  // The service and the query decide the answer; letter case does not.
  const std::u16string key = tags::FromUtf8(settings.Api) + u"\n" + tags::LowerCase(q.Artist) +
                             u"\n" + tags::LowerCase(q.Title) + u"\n" + tags::LowerCase(q.Album) +
                             u"\n" + tags::FromUtf8(std::to_string(q.DurationSec));
  // Hashing the key gives a file name of fixed form whatever characters the query holds.
  return withSlash(settings.CacheFolder) + Md5Hex(key) + ".json";
}

bool readCache(const std::string& path, const TOnlineLyricsSettings& settings, TOnlineLyrics& out) {
  struct stat st {};
  // A file larger than the reply limit plus 1024 bytes is not read, bounding what a cache entry
  // can cost.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > settings.Limits.MaxBytes + 1024)
    return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (n != bytes.size()) return false;
  const json j = json::parse(bytes, nullptr, false);
  if (!j.is_object()) return false;
  // A miss is trusted for MissDays: with MissDays 7, a miss checked eight days ago is ignored and
  // the service is asked again. A missing "checked" reads as 0, so such a miss is always stale.
  if (j.value("miss", false)) {
    const std::int64_t checked = j.value("checked", std::int64_t{0});
    if (std::time(nullptr) - checked > std::int64_t{settings.MissDays} * 86400) return false;
    out.Status = olsNotFound;
  } else {
    // A found entry without string text counts as no entry, and the service is asked.
    if (!j.contains("text") || !j["text"].is_string()) return false;
    out.Status = olsFound;
    out.Synced = j.value("synced", false);
    out.Text = tags::FromUtf8(j["text"].get<std::string>());
  }
  out.FromCache = true;
  return true;
}

// A failed cache write only costs a request next time.
void writeCache(const std::string& path, const TOnlineLyrics& result) {
  json j;
  if (result.Status == olsFound) {
    j["synced"] = result.Synced;
    j["text"] = tags::ToUtf8(result.Text);
  } else {
    j["miss"] = true;
    j["checked"] = static_cast<std::int64_t>(std::time(nullptr));
  }
  const std::string text = j.dump();
  // Creates the cache folder's parent, then the folder; a failure, such as an existing folder, is
  // ignored and shows only as a failed write.
  const std::string folder = path.substr(0, path.rfind('/'));
  ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  try {
    tags::AtomicFile out(path);
    out.Stream().WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    (void)out.Commit();
  } catch (const std::exception&) {
  }
}

bool textOf(const json& j, const char* key, std::u16string& out) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  out = tags::FromUtf8(it->get<std::string>());
  // An empty string counts as absent, so empty synced lyrics fall through to the plain ones.
  return !out.empty();
}

}  // namespace

std::string LyricsApiFrom(const std::string& settingsValue) {
  const char* env = std::getenv(kLyricsApiVariable);
  // The environment variable wins over the setting, which wins over the default; trailing slashes
  // are dropped so the appended path gets one slash.
  std::string api = env && *env ? env : !settingsValue.empty() ? settingsValue : kDefaultLyricsApi;
  while (!api.empty() && api.back() == '/') api.pop_back();
  return api;
}

std::string LyricsCacheFolder(const std::string& pictureCache) {
  // Trailing slashes go first, so "a/b/pics/" gives the parent "a/b"; a path without a slash uses
  // the current folder.
  std::string parent = pictureCache;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? std::string(".") : parent.substr(0, slash);
  return withSlash(parent) + kLyricsCacheName;
}

std::string LyricsAddress(const std::string& api, const TLyricsQuery& q) {
  std::string address = api + "/api/get?artist_name=" + UrlEncode(tags::ToUtf8(q.Artist)) +
                        "&track_name=" + UrlEncode(tags::ToUtf8(q.Title));
  // Album and duration are sent only when known.
  if (!q.Album.empty()) address += "&album_name=" + UrlEncode(tags::ToUtf8(q.Album));
  if (q.DurationSec > 0) address += "&duration=" + std::to_string(q.DurationSec);
  return address;
}

bool LyricsFromReply(const std::string& reply, TOnlineLyrics& out) {
  const json j = json::parse(reply, nullptr, false);
  if (!j.is_object()) return false;
  out.Text.clear();
  // Synced lyrics are preferred; plain text is tried only when they are absent or empty. False
  // only for a reply that is not a JSON object.
  out.Synced = textOf(j, "syncedLyrics", out.Text);
  if (out.Synced || textOf(j, "plainLyrics", out.Text)) {
    out.Status = olsFound;
  } else {
    // An instrumental, or an entry without text.
    out.Status = olsNotFound;
  }
  return true;
}

TOnlineLyrics FetchOnlineLyrics(const TLyricsQuery& query, const TOnlineLyricsSettings& settings,
                                const std::atomic<bool>* cancel) {
  TOnlineLyrics out;
  if (query.Artist.empty() || query.Title.empty()) return out;
  const std::string cached = settings.CacheFolder.empty() ? "" : cachePath(settings, query);
  if (!cached.empty() && readCache(cached, settings, out)) return out;
  std::string body;
  long status = 0;
  const bool ok =
      HttpGet(LyricsAddress(settings.Api, query), settings.Limits, cancel, body, status);
  if (ok && LyricsFromReply(body, out)) {
    if (!cached.empty()) writeCache(cached, out);
    return out;
  }
  // A 404 is cached as a miss, so the service is not asked again until MissDays pass; other
  // failures are not cached and are retried on the next request.
  if (status == 404) {
    out.Status = olsNotFound;
    if (!cached.empty()) writeCache(cached, out);
    return out;
  }
  out.Status = olsFailed;
  // A usable reply that is not lyrics, a non-2xx status, or no status at all each get their own
  // message.
  out.Message = ok ? "the lyrics service gave an answer that is not lyrics"
                : status
                    ? "the lyrics service answered with status " + std::to_string(status)
                    : "the lyrics service was not reached in time, or its answer was too large";
  return out;
}

struct TOnlineLyricsLoader::TJob {
  std::atomic<bool> Cancelled{false};
};

TOnlineLyricsLoader::~TOnlineLyricsLoader() { Stop(); }

// The flag is set before the join, so a running fetch ends early instead of holding Stop until its
// timeout.
void TOnlineLyricsLoader::Stop() {
  if (FJob) FJob->Cancelled = true;
  if (FThread.joinable()) FThread.join();
  FJob.reset();
}

void TOnlineLyricsLoader::Start(const TLyricsQuery& query, const TOnlineLyricsSettings& settings,
                                QObject* context,
                                std::function<void(const TOnlineLyrics&)> deliver) {
  Stop();
  auto job = std::make_shared<TJob>();
  FJob = job;
  // Stop joins the thread before the owner, and so context, can go; a call
  // queued to a context that is gone is dropped by Qt.
  FThread = std::thread([job, query, settings, context, deliver = std::move(deliver)] {
    TOnlineLyrics result = FetchOnlineLyrics(query, settings, &job->Cancelled);
    // A job cancelled while fetching delivers nothing.
    if (job->Cancelled) return;
    QMetaObject::invokeMethod(
        context,
        [job, deliver, result] {
          // Checked again on the context's thread, as Stop may run between queuing and delivery;
          // the captured job keeps the flag alive after the loader drops it.
          if (!job->Cancelled) deliver(result);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace varlo::web
