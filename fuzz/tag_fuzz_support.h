// What the tag fuzz targets share: writing and reading their scratch files,
// and failing.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace varlo::tags::fuzz {

// A scratch file that cannot be written ends the run: every later input
// would be judged on a file that is not its own.
inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The whole file in one read where it can; empty when it cannot be opened.
inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  return bytes;
}

// A run that crashed could not remove its scratch files: those beside this
// run's scratch file named prefix + the id of a process that is gone go.
inline void RemoveStaleScratchFiles(const std::string& scratchPath, const char* prefix) {
  const std::string dir = scratchPath.substr(0, scratchPath.rfind('/'));
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const std::size_t prefixLength = std::strlen(prefix);
  while (const dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, prefix, prefixLength) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(e->d_name + prefixLength, &end, 10);
    if (pid <= 0 || end == e->d_name + prefixLength || (*end != '.' && *end != '-')) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlink((dir + "/" + e->d_name).c_str());
  }
  ::closedir(d);
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  __builtin_trap();
}

}  // namespace varlo::tags::fuzz
