/*
 * Lists the folder states a crash could leave after a recorded sequence of writes, and builds a
 * chosen state on disk. ForEachCrashState replays the writes into a per-file model that holds
 * current bytes and attributes beside synced ones. After each write it forms combinations of which
 * unsettled pages, sizes and attributes survived, for each allowed prefix of name changes, and
 * visits each distinct image once. Materialise writes one such image into a real folder,
 * hard-linking the names of one file and renaming hidden names that carry an inode number.
 */
#include "crash_states.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string_view>

namespace varlo::test {

namespace {

// The granularity at which unsynced bytes may or may not reach the disk independently.
constexpr std::uint64_t kPage = 4096;

// One file as the disk and the page cache hold it.
struct FileModel {
  // current is what a reader saw before the crash; synced is what the last sync made durable.
  // dirtyPages lists pages changed since that sync.
  Bytes current;
  Bytes synced;
  FileAttributes currentAttributes;
  FileAttributes syncedAttributes;
  std::set<std::uint64_t> dirtyPages;
  bool attributesDirty = false;
  bool justMade = false;  // its first attributes are those it was made with
};

// Marks every page overlapping [from, to); an empty range marks none. For example from 4090 to
// 4100 marks pages 0 and 1.
void markPages(FileModel& f, std::uint64_t from, std::uint64_t to) {
  for (std::uint64_t p = from / kPage; from < to && p <= (to - 1) / kPage; ++p)
    f.dirtyPages.insert(p);
}

// A create replaces any model under the same key. Folder syncs and name changes leave contents
// alone and are tracked by the caller.
void applyToModel(const RecordedWrite& w, std::map<FileKey, FileModel>& files) {
  if (w.kind == RecordedWrite::kCreate) {
    FileModel& f = files[w.file];
    f = FileModel{};
    f.justMade = true;
    return;
  }
  if (w.kind == RecordedWrite::kSyncFolder || w.ChangesNames()) return;
  FileModel& f = files[w.file];
  const bool made = f.justMade;
  // Cleared on any later write, so only an attributes write that comes straight after the create
  // counts as already synced.
  f.justMade = false;
  switch (w.kind) {
    case RecordedWrite::kWrite:
      markPages(f, w.offset, w.offset + w.bytes.size());
      // Growing past the end also marks the zero-filled gap. Size 100 with 10 bytes written at
      // 9000 marks page 2 from the write and pages 0 to 2 from the gap.
      if (f.current.size() < w.offset + w.bytes.size()) {
        markPages(f, f.current.size(), w.offset);
        f.current.resize(w.offset + w.bytes.size(), 0);
      }
      std::copy(w.bytes.begin(), w.bytes.end(),
                f.current.begin() + static_cast<std::ptrdiff_t>(w.offset));
      break;
    // Both shrinking and growing mark the pages between the old and the new size.
    case RecordedWrite::kSize:
      markPages(f, std::min<std::uint64_t>(w.size, f.current.size()),
                std::max<std::uint64_t>(w.size, f.current.size()));
      f.current.resize(w.size, 0);
      break;
    case RecordedWrite::kAttributes:
      f.currentAttributes = w.attributes;
      if (made)
        f.syncedAttributes = w.attributes;
      else
        f.attributesDirty = true;
      break;
    case RecordedWrite::kSync:
      f.synced = f.current;
      f.syncedAttributes = f.currentAttributes;
      f.dirtyPages.clear();
      f.attributesDirty = false;
      break;
    default:
      break;
  }
}

// Swaps the map into a FolderImage so that Apply can edit the names without a copy, then swaps it
// back.
void changeNames(const RecordedWrite& w, std::map<std::string, FileKey>& names) {
  FolderImage image;
  image.names.swap(names);
  Apply(w, image);
  names.swap(image.names);
}

// An empty tail never matches, so an empty ScratchSuffix marks no name as scratch.
bool endsWith(const std::string& s, const std::string& tail) {
  return !tail.empty() && s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What may be unsettled at a cut: a page, the size or the attributes of a file.
struct Choice {
  FileKey file;
  enum { kPage, kSize, kAttributes } what;
  std::uint64_t page = 0;
};

// The length comes from current if the size change survived, else from synced, and each page comes
// from whichever side was kept for it, clipped to that side's length. Synced 5000 bytes, current
// 3000, old size, page 0 kept: bytes 0 to 2999 come from current, 3000 to 4095 stay zero, 4096 to
// 4999 come from synced.
Bytes compose(const FileModel& f, const std::set<std::uint64_t>& keptPages, bool keptSize) {
  const Bytes& sizeFrom = keptSize ? f.current : f.synced;
  Bytes out(sizeFrom.size(), 0);
  for (std::uint64_t p = 0; p * kPage < out.size(); ++p) {
    const Bytes& from = keptPages.count(p) ? f.current : f.synced;
    const std::uint64_t end = std::min<std::uint64_t>({(p + 1) * kPage, out.size(), from.size()});
    if (p * kPage < end)
      std::copy(from.begin() + static_cast<std::ptrdiff_t>(p * kPage),
                from.begin() + static_cast<std::ptrdiff_t>(end),
                out.begin() + static_cast<std::ptrdiff_t>(p * kPage));
  }
  return out;
}

// Files are numbered by first appearance in name order, so images differing only in FileKey values
// give the same key. Contents enter as size and hash, and attributes as mode, owner and extended
// values.
std::string keyOf(const FolderImage& image) {
  std::string key;
  std::map<FileKey, std::size_t> order;
  for (const auto& [name, file] : image.names) {
    const auto [it, added] = order.emplace(file, order.size());
    key += name + '\0' + std::to_string(it->second) + '\0';
    if (!added) continue;
    const Bytes& b = image.bytes.at(file);
    const FileAttributes& a = image.attributes.at(file);
    key += std::to_string(b.size()) + ':' +
           std::to_string(std::hash<std::string_view>()(
               std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))) +
           ':' + std::to_string(a.mode) + ':' + std::to_string(a.uid) + ':' + std::to_string(a.gid);
    for (const auto& [n, v] : a.extended) key += '\0' + n + '=' + v;
    key += '\n';
  }
  return key;
}

// The mixes of n choices to build: every one when few, else a spread.
std::vector<std::vector<bool>> mixes(std::size_t n, const CrashStateLimits& limits,
                                     std::mt19937& random) {
  std::vector<std::vector<bool>> all;
  if (n <= limits.AllMixesUpTo) {
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << n); ++bits) {
      std::vector<bool> m(n);
      for (std::size_t i = 0; i < n; ++i) m[i] = (bits >> i) & 1;
      all.push_back(std::move(m));
    }
    return all;
  }
  all.emplace_back(n, false);
  all.emplace_back(n, true);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<bool> one(n, false), allBut(n, true);
    one[i] = true;
    allBut[i] = false;
    all.push_back(std::move(one));
    all.push_back(std::move(allBut));
  }
  std::bernoulli_distribution coin(0.5);
  for (int s = 0; s < limits.Samples; ++s) {
    std::vector<bool> m(n);
    for (std::size_t i = 0; i < n; ++i) m[i] = coin(random);
    all.push_back(std::move(m));
  }
  return all;
}

}  // namespace

void ForEachCrashState(const FolderImage& before, const std::vector<RecordedWrite>& writes,
                       const CrashStateLimits& limits,
                       const std::function<void(std::size_t, const FolderImage&)>& visit) {
  // Before the first write every file is fully synced.
  std::map<FileKey, FileModel> files;
  for (const auto& [file, bytes] : before.bytes) {
    FileModel& f = files[file];
    f.current = f.synced = bytes;
    f.currentAttributes = f.syncedAttributes = before.attributes.at(file);
  }
  std::vector<const RecordedWrite*> nameChanges;
  std::size_t settledNames = 0;
  std::set<std::string> seen;
  std::mt19937 random(limits.Seed);

  // Name changes made before the last folder sync are settled. Later ones may have reached the
  // disk only as a prefix in their original order, so each prefix length is tried.
  const auto statesAt = [&](std::size_t cut) {
    for (std::size_t kept = settledNames; kept <= nameChanges.size(); ++kept) {
      std::map<std::string, FileKey> names = before.names;
      for (std::size_t i = 0; i < kept; ++i) changeNames(*nameChanges[i], names);
      // The files whose bytes a reader may look at, and what of them is unsettled.
      std::set<FileKey> looked, named;
      for (const auto& [name, file] : names) {
        named.insert(file);
        // Files reachable only under scratch names are not looked at; they take their current
        // state whole and add no choices.
        if (!endsWith(name, limits.ScratchSuffix)) looked.insert(file);
      }
      std::vector<Choice> choices;
      for (const FileKey& file : looked) {
        const FileModel& f = files.at(file);
        for (std::uint64_t p : f.dirtyPages) choices.push_back({file, Choice::kPage, p});
        if (f.current.size() != f.synced.size()) choices.push_back({file, Choice::kSize});
        if (f.attributesDirty) choices.push_back({file, Choice::kAttributes});
      }
      // Bit i says whether the new state of choice i survived the crash.
      for (const std::vector<bool>& mix : mixes(choices.size(), limits, random)) {
        FolderImage image;
        image.names = names;
        std::map<FileKey, std::set<std::uint64_t>> keptPages;
        std::set<FileKey> keptSize, keptAttributes;
        for (std::size_t i = 0; i < choices.size(); ++i) {
          if (!mix[i]) continue;
          const Choice& c = choices[i];
          if (c.what == Choice::kPage) keptPages[c.file].insert(c.page);
          if (c.what == Choice::kSize) keptSize.insert(c.file);
          if (c.what == Choice::kAttributes) keptAttributes.insert(c.file);
        }
        for (const FileKey& file : named) {
          const FileModel& f = files.at(file);
          if (!looked.count(file)) {
            image.bytes[file] = f.current;
            image.attributes[file] = f.currentAttributes;
            continue;
          }
          image.bytes[file] = compose(f, keptPages[file], keptSize.count(file) > 0);
          image.attributes[file] =
              keptAttributes.count(file) ? f.currentAttributes : f.syncedAttributes;
        }
        // seen spans all cuts, so an image already produced at an earlier cut is not visited
        // again.
        if (seen.insert(keyOf(image)).second) visit(cut, image);
      }
    }
  };

  // Cut 0 is the state before any write.
  statesAt(0);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const RecordedWrite& w = writes[i];
    applyToModel(w, files);
    if (w.ChangesNames()) nameChanges.push_back(&w);
    if (w.kind == RecordedWrite::kSyncFolder) settledNames = nameChanges.size();
    statesAt(i + 1);
  }
}

void Materialise(const FolderImage& image, const std::string& folder) {
  // Matches hidden names of the form ".X.<digits>.varlo-word"; the digits are compared with the
  // first part of a FileKey.
  static const std::regex hidden(R"(^(\..*\.)([0-9]+)(\.varlo-[a-z]+)$)");
  std::map<FileKey, std::string> made;
  std::map<std::uint64_t, ino_t> inodes;
  std::vector<std::pair<std::string, std::string>> renames;
  // Plain names first, so that the inode numbers of the files they name are known.
  std::vector<std::string> order;
  for (const auto& [name, file] : image.names)
    if (!std::regex_match(name, hidden)) order.push_back(name);
  for (const auto& [name, file] : image.names)
    if (std::regex_match(name, hidden)) order.push_back(name);
  for (const std::string& name : order) {
    const FileKey file = image.names.at(name);
    const std::string path = folder + "/" + name;
    // A later name of a file already written becomes a hard link to the first path made for it.
    if (made.count(file)) {
      if (::link(made[file].c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot link " + path);
      continue;
    }
    WriteFileBytes(path, image.bytes.at(file));
    const FileAttributes& a = image.attributes.at(file);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // chown is called only when the owner or group differ from what the new file already has.
    if ((st.st_uid != a.uid || st.st_gid != a.gid) && ::chown(path.c_str(), a.uid, a.gid) != 0)
      throw std::runtime_error("cannot give " + path + " its owner");
    for (const auto& [n, v] : a.extended)
      if (::setxattr(path.c_str(), n.c_str(), v.data(), v.size(), 0) != 0)
        throw std::runtime_error("cannot set " + n + " on " + path + ": " + std::strerror(errno));
    if (::chmod(path.c_str(), a.mode) != 0) throw std::runtime_error("cannot chmod " + path);
    ::stat(path.c_str(), &st);
    made[file] = path;
    // Keyed by the FileKey's first part, so a hidden name can find the real inode of the file its
    // digits refer to.
    inodes.emplace(file.first, st.st_ino);
    std::smatch m;
    if (std::regex_match(name, m, hidden)) {
      const auto it = inodes.find(std::stoull(m[2].str()));
      // Only a number that names a different, already made file is rewritten to that file's real
      // inode number.
      if (it != inodes.end() && it->first != file.first)
        renames.emplace_back(path,
                             folder + "/" + m[1].str() + std::to_string(it->second) + m[3].str());
    }
  }
  // Renames wait until every name exists, so the links above still find each file under the path
  // it was first made at.
  for (const auto& [from, to] : renames)
    if (::rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("cannot rename " + from);
}

}  // namespace varlo::test
