/*
 * Checks HttpGet against a fresh fake server per test. The tests cover the body and User-Agent on
 * success, an empty body on error statuses, unfollowed redirects, the byte cap, the
 * http/https-only rule, a closed port, cancelling, and the total timeout.
 */
#include "web/http_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "web/fake_wiki.h"

namespace varlo::web {
namespace {

using test::TFakeWiki;
using test::TReply;

class HttpGetTest : public ::testing::Test {
 protected:
  // Passes nullptr as the cancel flag, so these transfers end only by reply, limit or timeout.
  bool Get(const std::string& path, std::string& body, THttpLimits limits = {}) {
    return HttpGet(wiki_.Base() + path, limits, nullptr, body);
  }
  TFakeWiki wiki_;
};

TEST_F(HttpGetTest, ReadsASuccessfulBodyAndSendsTheUserAgent) {
  wiki_.Serve("/a", TReply{200, "hello", "text/plain"});
  std::string body;
  ASSERT_TRUE(Get("/a", body));
  EXPECT_EQ(body, "hello");
  ASSERT_EQ(wiki_.UserAgents().size(), 1u);
  EXPECT_EQ(wiki_.UserAgents()[0], UserAgent());
}

TEST_F(HttpGetTest, ErrorStatusesFailWithNoBody) {
  wiki_.Serve("/e", TReply{500, "oops", "text/plain"});
  std::string body = "old";
  // /missing is unserved and gets the fake's 404. The body held "old", and it must come back
  // cleared, not kept.
  EXPECT_FALSE(Get("/missing", body));
  EXPECT_EQ(body, "");
  EXPECT_FALSE(Get("/e", body));
  EXPECT_EQ(body, "");
}

TEST_F(HttpGetTest, RedirectIsNotFollowed) {
  wiki_.Serve("/moved", TReply{301, "", "text/plain", wiki_.Base() + "/there"});
  wiki_.Serve("/there", TReply{200, "there", "text/plain"});
  std::string body;
  EXPECT_FALSE(Get("/moved", body));
  // Only /moved was requested, so the Location was never fetched.
  EXPECT_EQ(wiki_.Requests(), std::vector<std::string>{"/moved"});
}

TEST_F(HttpGetTest, DownloadLargerThanTheCapFails) {
  // 100000 bytes against a 65536 cap fails. A cap of exactly 100000 succeeds, which shows the cap
  // is inclusive.
  wiki_.Serve("/big", TReply{200, std::string(100000, 'x'), "text/plain"});
  std::string body;
  THttpLimits limits;
  limits.MaxBytes = 65536;
  EXPECT_FALSE(Get("/big", body, limits));
  EXPECT_TRUE(body.empty());
  limits.MaxBytes = 100000;
  EXPECT_TRUE(Get("/big", body, limits));
  EXPECT_EQ(body.size(), 100000u);
}

TEST_F(HttpGetTest, OnlyHttpAndHttpsAreAllowed) {
  std::string body;
  EXPECT_FALSE(HttpGet("file:///etc/hostname", THttpLimits{}, nullptr, body));
  EXPECT_FALSE(HttpGet("ftp://127.0.0.1/x", THttpLimits{}, nullptr, body));
}

TEST_F(HttpGetTest, ClosedPortFails) {
  std::string base;
  {
    // Destroying this server at the end of the scope leaves its port with no listener.
    TFakeWiki gone;
    base = gone.Base();
  }
  std::string body;
  EXPECT_FALSE(HttpGet(base + "/a", THttpLimits{}, nullptr, body));
}

TEST_F(HttpGetTest, CancelEndsAHangingTransferPromptly) {
  TReply hang;
  hang.Hang = true;
  wiki_.Serve("/slow", hang);
  std::atomic<bool> cancel{false};
  const auto started = std::chrono::steady_clock::now();
  auto result = std::async(std::launch::async, [&] {
    std::string body;
    return HttpGet(wiki_.Base() + "/slow", THttpLimits{}, &cancel, body);
  });
  // Waits until the request is in, so the cancel hits a live transfer.
  ASSERT_TRUE(wiki_.WaitForRequests(1, 20000));
  cancel = true;
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  // The server would hang for two minutes and the total timeout is one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(HttpGetTest, TotalTimeoutEndsASilentServer) {
  TReply hang;
  hang.Hang = true;
  wiki_.Serve("/slow", hang);
  THttpLimits limits;
  // 300 ms against a server that holds the request for 120 seconds, so the call must fail on the
  // total timeout.
  limits.TimeoutMs = 300;
  std::string body;
  EXPECT_FALSE(Get("/slow", body, limits));
}

}  // namespace
}  // namespace varlo::web
