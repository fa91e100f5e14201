/*
 * Performs one HTTP GET with libcurl's easy interface and collects the body in memory. CurlGet
 * sets up a handle whose write callback appends to the caller's string and whose progress callback
 * checks the cancel flag, both through one TTransfer. Process-wide setup runs once, on the first
 * call. The body is kept only for a 2xx answer and emptied on any failure.
 */
#include "web/curl_get.h"

#include <curl/curl.h>
#include <signal.h>

#include <csignal>
#include <memory>
#include <mutex>

#include "web/wiki_addresses.h"

namespace varlo::web {

namespace {

// Lives on CurlGet's stack, so it serves both callbacks only while curl_easy_perform runs.
struct TTransfer {
  std::string* Body;
  std::size_t MaxBytes;
  const std::atomic<bool>* Cancel;
};

// Returning less than asked makes curl end the transfer with an error.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<TTransfer*>(user);
  const std::size_t n = size * count;
  // With 10 bytes of room left and 16 arriving, nothing is appended, so the body never passes
  // MaxBytes.
  if (transfer->Body->size() + n > transfer->MaxBytes) return 0;
  transfer->Body->append(data, n);
  return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<TTransfer*>(user);
  // A nonzero return makes curl abort the transfer; with no flag given, nothing here cancels it.
  return transfer->Cancel && transfer->Cancel->load() ? 1 : 0;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // With CURLOPT_NOSIGNAL a peer that closes early may raise SIGPIPE, which would end the
    // program; no part of it wants that signal.
    struct sigaction old {};
    // The handler is replaced only when it is the default, so a handler set earlier stays.
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      std::signal(SIGPIPE, SIG_IGN);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

}  // namespace

bool CurlGet(const std::string& address, const THttpLimits& limits, const std::atomic<bool>* cancel,
             std::string& body, long& status) {
  body.clear();
  status = 0;
  if (cancel && cancel->load()) return false;
  InitCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return false;
  TTransfer transfer{&body, limits.MaxBytes, cancel};
  // Built on the first call and reused by every later one.
  static const std::string agent = UserAgent();
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed, so a 3xx answer counts as a failure.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Signals cannot serve timeouts on a thread other than the main one.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.ConnectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.TimeoutMs);
  // Lets curl refuse early a body whose announced size passes the limit.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.MaxBytes));
  curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // status keeps what curl reported even outside 2xx, so callers can tell a 404 from no answer.
  const bool ok = curl_easy_perform(h) == CURLE_OK &&
                  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                  status >= 200 && status < 300;
  if (!ok) body.clear();
  return ok;
}

std::string UserAgent() {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  return std::string("VarloPlayer/") + VARLO_VERSION +
         " (Linux desktop MP3 player; fetches band pictures and lyrics) libcurl/" +
         (curl && curl->version ? curl->version : "unknown");
}

}  // namespace varlo::web
