/*
 * Lists the MP3 files under a folder depth-first. Each level's regular .mp3 files come first, then
 * its sub-folders are walked, both in NaturalLess order, and all paths are appended to one
 * TFolderScan. A set of device and inode pairs, shared by the whole walk, catches a folder reached
 * twice and counts it in Loops. A folder that cannot be opened or listed counts in Unreadable.
 * Sub-folders are opened relative to their parent's descriptor, with names kept as the system's
 * bytes.
 */
#include "player/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace varlo::player {

namespace {

bool isMp3Name(const char* name) {
  const std::size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".mp3") == 0;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class TScanner {
 public:
  explicit TScanner(TFolderScan& out) : out_(out) {}

  // Walks the folder open at fd (which it closes), whose path is path.
  void Walk(int fd, const std::string& path) {
    struct stat st;
    // Checked before listing: a folder reached a second time is closed unread and counted as a
    // loop, and a failed fstat is counted the same way.
    if (fstat(fd, &st) != 0 || !walked_.insert({st.st_dev, st.st_ino}).second) {
      ++out_.Loops;
      ::close(fd);
      return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
      ++out_.Unreadable;
      ::close(fd);
      return;
    }
    std::vector<std::string> files, folders;
    while (const dirent* e = readdir(dir)) {
      // Hidden names: ".", "..", a desktop's own files, and copies a change
      // in progress keeps beside a song.
      if (e->d_name[0] == '.') continue;
      unsigned char type = e->d_type;
      // File systems that do not fill d_type report DT_UNKNOWN, so both cases fall back to
      // fstatat, which follows links.
      if (type == DT_LNK || type == DT_UNKNOWN) {
        // What a link leads to, links followed; a dangling one leads nowhere.
        struct stat target;
        if (fstatat(dirfd(dir), e->d_name, &target, 0) != 0) continue;
        type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR)
        folders.emplace_back(e->d_name);
      else if (type == DT_REG && isMp3Name(e->d_name))
        files.emplace_back(e->d_name);
    }
    // The descriptor stays valid until closedir, so each sub-folder is opened with openat relative
    // to it while the DIR is still open.
    const int at = dirfd(dir);
    std::sort(files.begin(), files.end(), NaturalLess);
    std::sort(folders.begin(), folders.end(), NaturalLess);
    // Avoids a doubled slash: "/" plus "a.mp3" gives "/a.mp3".
    const std::string prefix = path.empty() || path.back() != '/' ? path + "/" : path;
    for (const std::string& f : files) out_.Files.push_back(prefix + f);
    for (const std::string& f : folders) {
      const int sub = openat(at, f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
      if (sub < 0) {
        ++out_.Unreadable;
        continue;
      }
      Walk(sub, prefix + f);
    }
    closedir(dir);
  }

 private:
  TFolderScan& out_;
  std::set<std::pair<dev_t, ino_t>> walked_;
};

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Numbers by value: leading zeros aside, the longer run is larger.
      std::size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      std::size_t ei = si, ej = sj;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      // For "007" against "10", skipping the zeros leaves runs "7" and "10" of lengths 1 and 2, so
      // "007" comes first.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    const char ca = lowerAscii(a[i]), cb = lowerAscii(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i;
    ++j;
  }
  // After equal parts, the shorter remainder comes first. "01" and "1" tie as numbers, so a < b
  // orders them by their bytes, and "01" comes first.
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;
}

TFolderScan ScanFolder(const std::string& folder) {
  TFolderScan out;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    ++out.Unreadable;
    return out;
  }
  TScanner(out).Walk(fd, folder);
  return out;
}

std::string SkippedInFolderMessage(const std::string& folder, const TFolderScan& scan) {
  if (scan.Unreadable == 0 && scan.Loops == 0) return "";
  // The folder is named by its last component with trailing slashes dropped: "/music/rock/" gives
  // "rock", while "/" stays "/".
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos && slash + 1 < name.size()) name = name.substr(slash + 1);
  std::string out;
  if (scan.Unreadable > 0)
    out = std::to_string(scan.Unreadable) +
          (scan.Unreadable == 1 ? " folder under \"" : " folders under \"") + name +
          (scan.Unreadable == 1 ? "\" could not be read" : "\" could not be read");
  if (scan.Loops > 0)
    out += (out.empty() ? std::string() : " and ") + std::to_string(scan.Loops) +
           (scan.Loops == 1 ? " link that leads back into \"" : " links that lead back into \"") +
           name + "\"";
  // The verb agrees with the total: one skipped item takes "was", any other count takes "were".
  return out + (scan.Unreadable + scan.Loops == 1 ? " was skipped." : " were skipped.");
}

}  // namespace varlo::player
