// One HTTP GET into memory through libcurl. Only the fetch helper runs it, so
// that the player never loads libcurl and the TLS libraries behind it.
#pragma once

#include <atomic>
#include <string>

#include "web/http_get.h"

namespace varlo::web {

// The transfer HttpGet promises, done in this process: the same limits, the
// same failures, status the answer's HTTP status (0 when none came).
bool CurlGet(const std::string& address, const THttpLimits& limits, const std::atomic<bool>* cancel,
             std::string& body, long& status);

}  // namespace varlo::web
