// Where the sockets live. XDG_RUNTIME_DIR is the place made for them; without
// it the folder lies under the user's own cache folder, never in a shared one
// where another user could take the name first.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/local_channel.h"
#include "platform/user_files.h"
#include "platform/xdg_folders.h"

namespace varlo::platform {

namespace {

// Ours and closed to group and others; the runtime folder may be a link the
// user made.
bool isPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// A home shared by several machines gets one socket folder per machine, so
// one machine's player never takes another's socket for a dead one.
std::string hostName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
  std::string out;
  for (const char* p = buf; *p && out.size() < 32; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.' || *p == '_')
      out += *p;
  return out.empty() ? "localhost" : out;
}

// Made 0700 when missing; an existing one must be a folder of ours (not a
// link) and is closed to others if it was not.
bool makePrivateFolder(const std::string& path, std::string& why) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
  if (!ok) why = path + ": belongs to another user";
  if (ok && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    why = path + ": " + std::strerror(errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}

}  // namespace

void LogChannelProblem(const std::string& message) {
  // Each distinct problem once: a sender asks for its paths again and again.
  static std::mutex lock;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> hold(lock);
  if (!said.insert(message).second) return;
  std::fprintf(stderr, "varlo-player: %s\n", message.c_str());
}

std::string ChannelFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && isPrivateFolder(runtime)) return runtime;
  const std::string cache = XdgCacheHome();
  std::string why = "no home folder";
  if (!cache.empty()) {
    const std::string base = cache + "/varlo-player";
    const std::string folder = base + "/sockets-" + hostName();
    if (!CreateUserFolders(cache)) {
      why = cache + ": cannot be made";
    } else if (makePrivateFolder(base, why) && makePrivateFolder(folder, why)) {
      return folder;
    }
  }
  LogChannelProblem("no private folder for the sockets (" + why +
                    "); single instance and open requests are off");
  return {};
}

std::string ChannelPath(const std::string& name) {
  const std::string folder = ChannelFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return {};
  std::string path = folder + "/" + name;
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    LogChannelProblem(path + ": too long for a socket; single instance and open requests are off");
    return {};
  }
  return path;
}

}  // namespace varlo::platform
