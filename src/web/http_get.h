// One HTTP GET into memory through libcurl, as the picture loader needs it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace varlo::web {

struct THttpLimits {
  long ConnectTimeoutMs = 10'000;
  long TimeoutMs = 60'000;
  std::size_t MaxBytes = 16 * 1024 * 1024;
};

// Fetches address into body. False when the transfer fails, times out,
// passes MaxBytes, is answered by anything but a 2xx status (redirects are
// not followed) or when cancel becomes true, which ends the transfer within
// about a second. Only http and https are allowed; peers are verified.
bool HttpGet(const std::string& address, const THttpLimits& limits, const std::atomic<bool>* cancel,
             std::string& body);
// The same, with the answer's HTTP status in status (0 when none came), for
// callers that must tell "not there" from "not reached".
bool HttpGet(const std::string& address, const THttpLimits& limits, const std::atomic<bool>* cancel,
             std::string& body, long& status);

}  // namespace varlo::web
