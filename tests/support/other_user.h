// Running a piece of a test as an ordinary user, in a child process, so that
// file permissions count even when the tests run as root.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace varlo::test {

// Two user ids that no account needs to have: the kernel checks numbers only.
constexpr uid_t kSomeUser = 48101;
constexpr uid_t kAnotherUser = 48102;

// Whether tests may act as any user (root), or only as themselves.
inline bool CanActAsAnyUser() { return ::geteuid() == 0; }

// The user a test acts as: kSomeUser under root, otherwise the test's own.
inline uid_t PlainUser() { return CanActAsAnyUser() ? kSomeUser : ::geteuid(); }

// Runs work in a child process as uid (group id = uid under root) and returns
// its result (0 to 124), or -1 when the child died or could not switch.
inline int RunAsUser(uid_t uid, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() != uid) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(125);
    }
    ::_exit(work() & 0x7F);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 125) return -1;
  return WEXITSTATUS(status);
}

// Whether uid may reach path (every folder above it searchable), for example
// the test's own folder when the tests live in a private home.
inline bool CanReach(uid_t uid, const std::string& path) {
  return RunAsUser(uid, [&] { return ::access(path.c_str(), F_OK) == 0 ? 1 : 0; }) == 1;
}

}  // namespace varlo::test
