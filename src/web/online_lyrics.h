// Lyrics from an LRCLIB-compatible service for a track that has none of its
// own: one GET of /api/get with the artist, title, album and duration; the
// timed ("syncedLyrics") text is preferred over the plain one. Answers and
// misses are cached, so a track is asked about once; nothing is ever written
// into the track's file.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "web/http_get.h"

namespace varlo::web {

inline constexpr char kLyricsApiVariable[] = "VARLO_LYRICS_API";
inline constexpr char kDefaultLyricsApi[] = "https://lrclib.net";
inline constexpr char kLyricsCacheName[] = "Lyrics";

struct TLyricsQuery {
  std::u16string Artist, Title, Album;
  int DurationSec = 0;
};

enum TOnlineLyricsStatus : std::uint8_t {
  olsFound = 0,     // Text holds the lyrics
  olsNotFound = 1,  // the service has none (a 404, or an entry without text)
  olsFailed = 2,    // not reached, too slow, too large or not understood: Message says which
  olsNotAsked = 3,  // no artist or no title to ask with
};

struct TOnlineLyrics {
  TOnlineLyricsStatus Status = olsNotAsked;
  bool Synced = false;  // Text is LRC
  std::u16string Text;
  bool FromCache = false;
  std::string Message;
};

struct TOnlineLyricsSettings {
  // "scheme://host[:port]" with no trailing slash.
  std::string Api = kDefaultLyricsApi;
  // Lyrics are text: 2 MiB is far above any song's.
  THttpLimits Limits{10'000, 20'000, 2 * 1024 * 1024};
  std::string CacheFolder;  // none: no cache
  // A miss is asked again after this many days: the service grows.
  int MissDays = 30;
};

// The base address: VARLO_LYRICS_API when set and not empty, else the
// settings file's value when not empty, else kDefaultLyricsApi.
std::string LyricsApiFrom(const std::string& settingsValue);

// The cache folder beside the picture cache ("…/VarloPlayer/Data" gives
// "…/VarloPlayer/Lyrics").
std::string LyricsCacheFolder(const std::string& pictureCache);

// The address asked for a track.
std::string LyricsAddress(const std::string& api, const TLyricsQuery& query);

// Reads a reply body of /api/get. False when it is not such a reply.
bool LyricsFromReply(const std::string& reply, TOnlineLyrics& out);

// The lyrics of the track: from the cache, else from one request. Blocking;
// cancel ends a transfer within about a second.
TOnlineLyrics FetchOnlineLyrics(const TLyricsQuery& query, const TOnlineLyricsSettings& settings,
                                const std::atomic<bool>* cancel = nullptr);

// The window's loader: one fetch per track on a thread of its own; the
// result is handed to deliver on the thread of context (through its event
// loop), unless a newer Start or Stop came first. The loader must go before
// context does (a member of the window, say).
class TOnlineLyricsLoader {
 public:
  TOnlineLyricsLoader() = default;
  ~TOnlineLyricsLoader();
  TOnlineLyricsLoader(const TOnlineLyricsLoader&) = delete;
  TOnlineLyricsLoader& operator=(const TOnlineLyricsLoader&) = delete;

  void Start(const TLyricsQuery& query, const TOnlineLyricsSettings& settings, QObject* context,
             std::function<void(const TOnlineLyrics&)> deliver);
  // Cancels the fetch in progress; waits (about a second at most) for its thread.
  void Stop();

 private:
  struct TJob;
  std::shared_ptr<TJob> FJob;
  std::thread FThread;
};

}  // namespace varlo::web
