// The player's downloads run in the fetch helper beside the test binary; its
// answers must be the in-process transfer's, byte for byte and failure for failure.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>

#include "support/test_files.h"
#include "web/curl_get.h"
#include "web/fake_wiki.h"
#include "web/http_get.h"

namespace varlo::web {
namespace {

using test::TFakeWiki;
using test::TReply;

// Every byte value, a header-like line among them, past several pipe buffers.
std::string AwkwardBytes() {
  // The loop appends i*7 mod 256, which cycles through all 256 values because 7 and 256 share no
  // factor. It stops at 300000 bytes.
  std::string bytes = "0 200 5\n";
  for (int i = 0; bytes.size() < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  return bytes;
}

// One scripted reply, plus the byte cap that both transfers get for it.
struct TCase {
  const char* Path;
  TReply Reply;
  std::size_t MaxBytes;
};

TEST(FetchHelper, AnswersAsTheTransferInThisProcessDoes) {
  TFakeWiki wiki;
  const std::string awkward = AwkwardBytes();
  // One case per outcome: a text body, a binary body, an empty 204, a body one byte over its cap,
  // a 404, a 500, and a redirect.
  const std::vector<TCase> cases = {
      {"/text", TReply{200, "hello", "text/plain"}, 1024},
      {"/bytes", TReply{200, awkward}, awkward.size()},
      {"/empty", TReply{204, ""}, 1024},
      {"/over-cap", TReply{200, awkward}, awkward.size() - 1},
      {"/not-found", TReply{404, "none", "text/plain"}, 1024},
      {"/failing", TReply{500, "oops", "text/plain"}, 1024},
      {"/moved", TReply{301, "", "text/plain", wiki.Base() + "/text"}, 1024},
  };
  for (const TCase& c : cases) {
    // /not-found is left unserved so that the fake's own 404 answers it. Its TReply only feeds the
    // expectation below.
    if (std::string(c.Path) != "/not-found") wiki.Serve(c.Path, c.Reply);
    THttpLimits limits;
    limits.MaxBytes = c.MaxBytes;
    // Both outputs start as "old", so any difference in clearing or keeping the body on failure
    // shows up as a mismatch.
    std::string viaHelper = "old", inProcess = "old";
    long helperStatus = -1, ownStatus = -1;
    const bool helperOk =
        HttpGet(wiki.Base() + c.Path, limits, nullptr, viaHelper, helperStatus);
    const bool ownOk = CurlGet(wiki.Base() + c.Path, limits, nullptr, inProcess, ownStatus);
    EXPECT_EQ(helperOk, ownOk) << c.Path;
    EXPECT_EQ(helperStatus, ownStatus) << c.Path;
    EXPECT_TRUE(viaHelper == inProcess) << c.Path;
    // Success is expected exactly for a 2xx status with a body within the cap. For example,
    // /over-cap has 300000 bytes against a 299999 cap and must fail.
    EXPECT_EQ(helperOk, c.Reply.Status / 100 == 2 && c.Reply.Body.size() <= c.MaxBytes) << c.Path;
    if (helperOk) {
      EXPECT_TRUE(viaHelper == c.Reply.Body) << c.Path;
    }
  }
  // Two requests per case, one per transfer, shows that neither transfer followed /moved's
  // Location to /text.
  EXPECT_EQ(wiki.Requests().size(), 2 * cases.size());
}

TEST(FetchHelper, AnAddressWithShellMetacharactersIsOnlyData) {
  TFakeWiki wiki;
  test::TempDir dir;
  const std::string marker = dir.File("touched");
  // Each shell separator and substitution form here would create marker if the address ever
  // reached a shell.
  const std::string path = "/a;touch${IFS}" + marker + "|touch${IFS}" + marker + "&`touch${IFS}" +
                           marker + "`$(touch${IFS}" + marker + ")'\\\"*";
  wiki.Serve(path, TReply{200, "plain", "text/plain"});
  std::string body;
  long status = 0;
  EXPECT_TRUE(HttpGet(wiki.Base() + path, THttpLimits{}, nullptr, body, status));
  EXPECT_EQ(body, "plain");
  // Exactly one request, with the exact target, shows the whole path arrived as bytes.
  EXPECT_EQ(wiki.Requests(), std::vector<std::string>{path});
  // Arguments that an option parser would take for its own are an address too.
  for (const std::string& address : {"--output=" + marker, "-o" + marker, std::string("-")}) {
    // Status 0 shows that none of these option-like strings reached a server.
    EXPECT_FALSE(HttpGet(address, THttpLimits{}, nullptr, body, status)) << address;
    EXPECT_EQ(status, 0) << address;
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(FetchHelper, CancelEndsTheHelperAndLeavesNoChildBehind) {
  TFakeWiki wiki;
  TReply hang;
  hang.Hang = true;
  wiki.Serve("/slow", hang);
  std::atomic<bool> cancel{false};
  auto result = std::async(std::launch::async, [&] {
    std::string body;
    return HttpGet(wiki.Base() + "/slow", THttpLimits{}, &cancel, body);
  });
  // Cancels only after the request has arrived, so the helper is stopped mid-transfer rather than
  // before it starts.
  ASSERT_TRUE(wiki.WaitForRequests(1, 20000));
  cancel = true;
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  errno = 0;
  // waitpid(-1, WNOHANG) failing with ECHILD means this process has no children left, running or
  // zombie, so the helper was reaped.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace varlo::web
