// Shared by the shell tests: environment changes undone at the end, a
// private runtime folder, spinning the event loop, and the built player run
// as a real process in a folder of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hand_off_protocol.h"
#include "probed_player/player_probes.h"
#include "support/test_env.h"
#include "support/test_files.h"

extern char** environ;

namespace varlo::shell::test {

using varlo::test::ScopedEnv;

// Polls until done() holds, letting this process's event loop run.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
  return varlo::test::WaitUntil(done, timeoutMs, [] { QCoreApplication::processEvents(); });
}

// A folder for the sockets: the test's own, 0700, set as XDG_RUNTIME_DIR here.
struct RuntimeFolder {
  explicit RuntimeFolder(const varlo::test::TempDir& dir)
      : Path(dir.File("run")), env_("XDG_RUNTIME_DIR", (mkdir(Path.c_str(), 0700), Path)) {}
  std::string Path;

 private:
  ScopedEnv env_;
};

// The player's window state as the test build's probe reports it.
struct PlayerState {
  std::vector<std::string> Entries;
  std::map<std::string, std::string> Values;
  int Int(const std::string& key) const {
    const auto it = Values.find(key);
    return it == Values.end() ? -1 : std::stoi(it->second);
  }
};

inline std::optional<PlayerState> QueryState(int timeoutMs = 30000) {
  platform::TChannelFrame reply;
  if (!platform::ChannelRequest(platform::PlayerSocketPath(), probeState, {}, &reply, timeoutMs))
    return std::nullopt;
  PlayerState state;
  const std::string text(reply.Payload.begin(), reply.Payload.end());
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = text.substr(start, nl - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(0, tab, "entry") == 0)
      state.Entries.push_back(line.substr(tab + 1));
    else
      state.Values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return state;
}

// The test build of the player, linked (or copied) into the test's folder, so
// that its catalogue and settings files land there.
class PlayerProcess {
 public:
  explicit PlayerProcess(const varlo::test::TempDir& dir) : folder_(dir.File("app")) {
    namespace fs = std::filesystem;
    fs::create_directories(folder_);
    exe_ = folder_ + "/varlo-player";
    if (!fs::exists(exe_) && link(VARLO_PLAYER_EXE, exe_.c_str()) != 0)
      fs::copy_file(VARLO_PLAYER_EXE, exe_);
    home_ = dir.File("home");
    fs::create_directories(home_);
  }
  // A player already in place (an installed one), run where it lies.
  PlayerProcess(const varlo::test::TempDir& dir, const std::string& exe)
      : folder_(std::filesystem::path(exe).parent_path()), exe_(exe), home_(dir.File("home")) {
    std::filesystem::create_directories(home_);
  }
  ~PlayerProcess() { Kill(); }

  const std::string& Folder() const { return folder_; }
  // Where the catalogue and the settings go unless the program folder is portable.
  std::string ConfigFolder() const { return home_ + "/config/VarloPlayer"; }
  const std::string& Home() const { return home_; }

  // Starts the player with the arguments, in the test's environment plus extra.
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    // Never the real home: every folder the player may write to is the test's.
    std::vector<std::string> env{"HOME=" + home_,
                                 "XDG_DATA_HOME=" + home_ + "/data",
                                 "XDG_CONFIG_HOME=" + home_ + "/config",
                                 "XDG_CACHE_HOME=" + home_ + "/cache",
                                 "XDG_DATA_DIRS=" + home_ + "/system-data",
                                 "XDG_CONFIG_DIRS=" + home_ + "/system-config"};
    auto overridden = [&extraEnv](const std::string& name) {
      for (const std::string& x : extraEnv)
        if (x.compare(0, name.size() + 1, name + "=") == 0) return true;
      return false;
    };
    for (char** e = environ; *e; ++e) {
      const std::string var = *e;
      const std::string name = var.substr(0, var.find('='));
      if (name != "HOME" && name.rfind("XDG_", 0) != 0) env.push_back(var);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
      env.push_back(std::string("XDG_RUNTIME_DIR=") + runtime);
    env.erase(
        std::remove_if(env.begin(), env.end(),
                       [&](const std::string& v) { return overridden(v.substr(0, v.find('='))); }),
        env.end());
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> argv{exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, exe_.c_str(), &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  // The exit status, or nullopt when it has not ended in time.
  std::optional<int> Wait(int timeoutMs = 30000) {
    std::optional<int> result;
    WaitUntil(
        [&] {
          int status = 0;
          if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
          pid_ = -1;
          result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        timeoutMs);
    return result;
  }

  pid_t Pid() const { return pid_; }

  bool running() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }

  // Sends a signal, as a session's end or a Ctrl+C does.
  void Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Asks the player to end as a termination request does (it closes its
  // window), then waits for its end: an installed player answers no probes.
  std::optional<int> Terminate() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return Wait();
  }

  // Asks the running player to close its window, then waits for its end.
  std::optional<int> Close() {
    platform::ChannelRequest(platform::PlayerSocketPath(), probeClose, {}, nullptr, 30000);
    return Wait();
  }

 private:
  std::string folder_, exe_, home_;
  pid_t pid_ = -1;
};

}  // namespace varlo::shell::test
