/*
 * Reads the write log that the recorder leaves and plays it over a picture of a folder, so a test
 * can rebuild any folder state in memory. ReadWriteLog turns each log line, and the raw bytes that
 * follow some lines, into a RecordedWrite. ImageOf and AttributesOf take a FolderImage from disk,
 * and Apply changes one in the same way a call would. A FolderImage maps names to file keys, and
 * file keys to bytes and attributes, so two names can share one file. SameAs compares two images
 * whose keys come from different sources.
 */
#include "recorded_writes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace varlo::test {

namespace {

// Turns each %XX into the byte with that hex value, so "a%20b" gives "a b". A '%' with fewer than
// two characters after it is copied as it is; std::stoi throws if no hex digit starts the pair.
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The payload is a run of entries, each a name, a NUL, a 4-byte little-endian length and that many
// value bytes; for example "user.note", NUL, 04 00 00 00, "mine". A name without its NUL, or a
// value that runs past the end, throws.
FileAttributes attributesFrom(unsigned mode, unsigned uid, unsigned gid, const std::string& p) {
  FileAttributes a{mode, uid, gid, {}};
  for (std::size_t at = 0; at < p.size();) {
    const std::size_t end = p.find('\0', at);
    if (end == std::string::npos || end + 4 > p.size()) throw std::runtime_error("bad attributes");
    const std::string name = p.substr(at, end - at);
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
      length |= std::uint32_t{static_cast<unsigned char>(p[end + 1 + i])} << (8 * i);
    if (end + 5 + length > p.size()) throw std::runtime_error("bad attributes");
    a.extended[name] = p.substr(end + 5, length);
    at = end + 5 + length;
  }
  return a;
}

}  // namespace

// Each record is a text line that starts with a kind letter. W and A lines are followed at once by
// size raw bytes, with no newline after them. A last line without its newline throws, as do a
// short payload, an unknown letter and a field that fails to parse.
WriteLog ReadWriteLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no write log " + path);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WriteLog log;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at);
    if (end == std::string::npos) throw std::runtime_error("a cut write log line");
    std::istringstream line(all.substr(at, end - at));
    at = end + 1;
    char kind = 0;
    line >> kind;
    // The N line holds the count of calls, which the kill test runs through one by one; it is not
    // a write, so nothing is pushed.
    if (kind == 'N') {
      line >> log.calls;
      continue;
    }
    RecordedWrite w;
    // The kind letter itself is stored as the enum value, and Apply switches on that value.
    w.kind = static_cast<RecordedWrite::Kind>(kind);
    std::string name, to;
    switch (kind) {
      case 'C':
        line >> w.file.first >> w.file.second >> name;
        w.name = unescaped(name);
        break;
      case 'W':
      case 'A': {
        line >> w.file.first >> w.file.second;
        unsigned mode = 0, uid = 0, gid = 0;
        if (kind == 'W')
          line >> w.offset >> w.size;
        else
          line >> mode >> uid >> gid >> w.size;
        // The payload starts just after the header's newline; moving at past it makes the next
        // line begin after the raw bytes.
        if (at + w.size > all.size()) throw std::runtime_error("a cut write log");
        const std::string payload = all.substr(at, w.size);
        at += w.size;
        if (kind == 'W')
          w.bytes.assign(payload.begin(), payload.end());
        else
          w.attributes = attributesFrom(mode, uid, gid, payload);
        break;
      }
      case 'S':
        line >> w.file.first >> w.file.second >> w.size;
        break;
      case 'F':
        line >> w.file.first >> w.file.second;
        break;
      case 'D':
        break;
      case 'R':
      case 'L':
        line >> name >> to;
        w.name = unescaped(name);
        w.to = unescaped(to);
        break;
      case 'U':
        line >> name;
        w.name = unescaped(name);
        break;
      default:
        throw std::runtime_error(std::string("an unknown write log line: ") + kind);
    }
    // A failed extraction leaves the stream bad, so any missing field ends up here. D lines read
    // no fields and always pass.
    if (!line) throw std::runtime_error(std::string("a short write log line: ") + kind);
    log.writes.push_back(std::move(w));
  }
  return log;
}

// Keys can differ between the two images, for example between a replayed image and one read from
// disk, so names are matched by the keys they point to. The names maps are sorted, so both are
// walked in step. Each key on this side must always pair with the same key on the other, and the
// bytes and attributes of a pair are compared the first time it is seen. If names a and b share k1
// here but point to k2 and k3 there, b's pair fails.
bool FolderImage::SameAs(const FolderImage& o) const {
  if (names.size() != o.names.size()) return false;
  std::map<FileKey, FileKey> match;
  for (auto a = names.begin(), b = o.names.begin(); a != names.end(); ++a, ++b) {
    if (a->first != b->first) return false;
    auto [it, added] = match.emplace(a->second, b->second);
    if (it->second != b->second) return false;
    if (added && (bytes.at(a->second) != o.bytes.at(b->second) ||
                  attributes.at(a->second) != o.attributes.at(b->second)))
      return false;
  }
  // Two names of one file on one side, two files on the other.
  std::map<FileKey, FileKey> back;
  // The pairing must also be one-to-one: k1 and k2 both paired with k3 means two files were merged
  // into one.
  for (const auto& [from, to] : match)
    if (!back.emplace(to, from).second) return false;
  return true;
}

// The mode keeps the permission, setuid, setgid and sticky bits (07777). The l-calls read the
// entry itself, not what a link points to. The name list and each value use 64 KiB buffers; when
// the list call fails or finds nothing the loop is skipped, and a value that cannot be read is
// left out.
FileAttributes AttributesOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  FileAttributes a{st.st_mode & 07777u, st.st_uid, st.st_gid, {}};
  char names[65536];
  const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; n > 0 && at < n;) {
    const std::string name = names + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    char value[65536];
    const ssize_t v = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (v >= 0) a.extended[name] = std::string(value, static_cast<std::size_t>(v));
  }
  return a;
}

// The key is the inode with 0 as its second part, so two names of one file share a key and its
// bytes are read once. Anything that is not a regular file throws.
FolderImage ImageOf(const std::string& folder) {
  FolderImage image;
  for (const std::string& name : FolderEntries(folder)) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      throw std::runtime_error("not a plain file: " + path);
    const FileKey key{st.st_ino, 0};
    image.names[name] = key;
    if (!image.bytes.count(key)) {
      image.bytes[key] = ReadFileBytes(path);
      image.attributes[key] = AttributesOf(path);
    }
  }
  return image;
}

// Unlink drops only the name and keeps the bytes under their key. Syncs change nothing in the
// image.
void Apply(const RecordedWrite& w, FolderImage& image) {
  switch (w.kind) {
    case RecordedWrite::kCreate:
      image.names[w.name] = w.file;
      image.bytes[w.file].clear();
      break;
    case RecordedWrite::kWrite: {
      Bytes& b = image.bytes[w.file];
      // A write past the end fills the gap with zeros: 3 bytes at offset 6 into a 4-byte file give
      // 9 bytes, with bytes 4 and 5 set to zero.
      if (b.size() < w.offset + w.bytes.size()) b.resize(w.offset + w.bytes.size(), 0);
      std::copy(w.bytes.begin(), w.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(w.offset));
      break;
    }
    case RecordedWrite::kSize:
      image.bytes[w.file].resize(w.size, 0);
      break;
    case RecordedWrite::kAttributes:
      image.attributes[w.file] = w.attributes;
      break;
    case RecordedWrite::kRename: {
      const FileKey file = image.names.at(w.name);
      image.names.erase(w.name);
      image.names[w.to] = file;
      break;
    }
    case RecordedWrite::kLink:
      image.names[w.to] = image.names.at(w.name);
      break;
    case RecordedWrite::kUnlink:
      image.names.erase(w.name);
      break;
    case RecordedWrite::kSync:
    case RecordedWrite::kSyncFolder:
      break;
  }
}

}  // namespace varlo::test
