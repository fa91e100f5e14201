// What every test program shares besides files: an environment variable set
// (or unset) for a scope, and a wait that polls for a condition.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace varlo::test {

// Sets the variable, or unsets it for nullopt; the old state comes back at
// the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Polls until done() holds; false when timeoutMs passed first. The deadline
// only ends a failing test: a loaded machine is slow, so it is generous.
// Between looks idle() runs (an event loop's turn, say), then 5 ms pass.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000,
                      const std::function<void()>& idle = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (idle) idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace varlo::test
