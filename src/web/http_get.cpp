#include "web/http_get.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/own_executable.h"
#include "web/fetch_helper_protocol.h"

extern char** environ;

namespace varlo::web {

namespace {

// A helper past its own total timeout by this much is stuck, and is ended.
constexpr long kHelperGraceMs = 5000;
// How often a wait for the helper looks at the cancel flag.
constexpr int kCancelPollMs = 100;

// The helper lies beside the player (lib/varlo-player), as built and as installed.
const std::string& HelperPath() {
  static const std::string path = [] {
    const std::string folder = platform::OwnExecutableFolder();
    return folder.empty() ? std::string() : folder + "/" + kFetchHelperName;
  }();
  return path;
}

// Starts the helper with its standard output on a new pipe; returns the pid
// and sets readEnd, or -1.
pid_t StartHelper(const std::vector<std::string>& args, int& readEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // Nothing of the player's but the pipe and the standard error goes with it.
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, args[0].c_str(), &actions, &attr, argv.data(), environ) != 0) pid = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  readEnd = fds[0];
  return pid;
}

// Reads the helper's whole output, at most limit bytes. False when there is
// more, on a read error, when cancel becomes true or the deadline passes.
bool ReadReply(int fd, std::size_t limit, const std::atomic<bool>* cancel,
               std::chrono::steady_clock::time_point deadline, std::string& out) {
  char chunk[65536];
  for (;;) {
    if (cancel && cancel->load()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kCancelPollMs)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (out.size() + static_cast<std::size_t>(n) > limit) return false;
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

// Ends the helper unless done, and reaps it. True when it exited with 0.
bool EndHelper(pid_t pid, bool done) {
  if (!done) ::kill(pid, SIGKILL);
  int wstatus = 0;
  pid_t r;
  while ((r = ::waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
  }
  return done && r == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

}  // namespace

bool HttpGet(const std::string& address, const THttpLimits& limits, const std::atomic<bool>* cancel,
             std::string& body) {
  long status = 0;
  return HttpGet(address, limits, cancel, body, status);
}

bool HttpGet(const std::string& address, const THttpLimits& limits, const std::atomic<bool>* cancel,
             std::string& body, long& status) {
  body.clear();
  status = 0;
  if ((cancel && cancel->load()) || HelperPath().empty()) return false;
  int fd = -1;
  const pid_t pid = StartHelper({HelperPath(), std::to_string(limits.ConnectTimeoutMs),
                                 std::to_string(limits.TimeoutMs), std::to_string(limits.MaxBytes),
                                 address},
                                fd);
  if (pid < 0) return false;
  // No total timeout, as libcurl reads 0, leaves only cancel to end a wait.
  const auto deadline =
      limits.TimeoutMs > 0
          ? std::chrono::steady_clock::now() +
                std::chrono::milliseconds(limits.TimeoutMs + kHelperGraceMs)
          : std::chrono::steady_clock::time_point::max();
  std::string reply;
  const bool read = ReadReply(fd, kFetchHeaderMax + limits.MaxBytes, cancel, deadline, reply);
  ::close(fd);
  if (!EndHelper(pid, read)) return false;
  const std::size_t newline = reply.find('\n');
  TFetchHeader header;
  if (newline == std::string::npos || newline >= kFetchHeaderMax ||
      !ParseFetchHeader(reply.substr(0, newline), header) ||
      reply.size() - newline - 1 != header.Length || header.Length > limits.MaxBytes)
    return false;
  status = header.Status;
  if (!header.Ok) return false;
  reply.erase(0, newline + 1);
  body.swap(reply);
  return true;
}

}  // namespace varlo::web
