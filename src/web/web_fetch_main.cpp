// The fetch helper: one HTTP GET for the player, which starts it per transfer
// so that libcurl and the TLS libraries live here and end with the transfer
// (fetch_helper_protocol.h). Cancelling is the player ending this process.
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/write_all.h"
#include "web/curl_get.h"
#include "web/fetch_helper_protocol.h"

namespace {

template <typename T>
bool ParseNumber(const char* text, T& value) {
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && at == end && at != text && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varlo::web;
  THttpLimits limits;
  if (argc != 5 || !ParseNumber(argv[1], limits.ConnectTimeoutMs) ||
      !ParseNumber(argv[2], limits.TimeoutMs) || !ParseNumber(argv[3], limits.MaxBytes)) {
    std::cerr << kFetchHelperName
              << ": started by VarloPlayer with CONNECT_TIMEOUT_MS TIMEOUT_MS MAX_BYTES ADDRESS\n";
    return 2;
  }
  std::string body;
  long status = 0;
  const bool ok = CurlGet(argv[4], limits, nullptr, body, status);
  using varlo::platform::WriteAll;
  return WriteAll(STDOUT_FILENO, FormatFetchHeader({ok, status, body.size()})) &&
                 WriteAll(STDOUT_FILENO, body)
             ? 0
             : 1;
}
