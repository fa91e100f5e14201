#include "platform/hand_off_sender.h"

#include <unistd.h>

#include <cerrno>

#include "platform/file_names.h"
#include "platform/hand_off_protocol.h"

namespace varlo::platform {

namespace {

// The working folder, asked once for the whole command line; empty when it is gone.
std::string workingFolder() {
  std::string buf(4096, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.c_str();
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

namespace {

// True when no part of the path is empty (but a leading root), "." or "..":
// the path is clean as it stands, as nearly every one a shell hands over is.
bool isClean(const std::string& path) {
  const std::size_t first = path[0] == '/' ? 1 : 0;
  if (path.size() == first) return true;
  for (std::size_t start = first; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::size_t n = end - start;
    if (n == 0 || (n <= 2 && path.compare(start, n, "..", n) == 0)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string CleanPath(const std::string& path) {
  if (path.empty() || isClean(path)) return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  // How many leading ".." are kept: nothing lies above them to cancel. Above
  // the root too, as the window's own cleaning keeps them.
  std::size_t keptUp = 0;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.size() > keptUp) {
        parts.pop_back();
        continue;
      }
      ++keptUp;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? std::string(".") : out;
}

std::vector<std::u16string> HandOffPaths(const std::vector<std::string>& files) {
  std::vector<std::u16string> out;
  out.reserve(files.size());
  std::string cwd;
  bool asked = false;
  for (const std::string& file : files) {
    std::string path = file;
    if (!file.empty() && file[0] != '/') {
      if (!asked) cwd = workingFolder(), asked = true;
      // Without a working folder the path goes as it was given.
      if (!cwd.empty()) path = cwd + "/" + file;
    }
    out.push_back(FileNameText(path.empty() ? path : CleanPath(path)));
  }
  return out;
}

namespace {

void send(const std::string& socket, const std::vector<std::u16string>& paths) {
  // One connection and one stream for the lot, the request to come to the
  // front included: thousands of files go over in one go, and the player
  // answers them all in one pass of its loop.
  std::vector<std::u16string> texts;
  texts.reserve(paths.size() + 1);
  texts.insert(texts.end(), paths.begin(), paths.end());
  if (!paths.empty()) texts.push_back(u"play*" + paths.front());
  TChannelSession session(socket);
  SendHandOff(session, texts, ActivationFromEnvironment());
}

}  // namespace

bool SendToRunningPlayer(const std::vector<std::u16string>& paths) {
  std::string socket;
  if (!FindRunningPlayer(socket)) return false;
  send(socket, paths);
  return true;
}

bool HandOffFiles(const std::vector<std::string>& files) {
  std::string socket;
  if (!FindRunningPlayer(socket)) return false;
  send(socket, HandOffPaths(files));
  return true;
}

}  // namespace varlo::platform
