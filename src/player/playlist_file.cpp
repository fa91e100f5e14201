/*
 * Reads M3U, M3U8 and PLS playlists into a list of MP3 files that exist, and writes a list back as
 * extended M3U. A read takes the whole file and decides from a byte order mark, the extension or
 * the bytes themselves whether the text is UTF-8. Each entry then goes to a builder that tries the
 * names it could stand for, counting entries that are no playable MP3 and entries that name
 * another playlist. Writing makes entries relative to the list's folder where it can, and turns
 * names a line cannot carry into file URIs.
 */
#include "playlist_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "file_uri.h"
#include "tags/text_codec.h"
#include "whole_file.h"

namespace varlo::player {

namespace {

enum TListKind : std::uint8_t { lkM3U = 0, lkM3U8 = 1, lkPLS = 2 };

// Only A to Z change; bytes of UTF-8 sequences stay as they were.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A dot before the last slash belongs to a folder: "/a.b/c" gives "", while "/a/Song.MP3" gives
// ".mp3".
std::string extensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lowerAscii(path.substr(dot));
}

// "lists/x.m3u" gives "lists", "/x.m3u" gives "/", and a bare name gives ".", so the result is
// never empty.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// folder must not be empty; folderOf never returns an empty string.
std::string join(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// stat follows links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isValidUtf8(const std::string& text) {
  // Decoding and encoding again gives the same bytes only for valid UTF-8.
  return tags::EncodeUTF8(tags::DecodeUTF8(text)) == text;
}

// Only spaces and tabs are trimmed.
std::string trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// "\r", "\n" and "\r\n" each end a line: "a\r\nb" gives "a" and "b", "a\n\nb" keeps an empty line
// between them, and a final newline adds no empty line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  return lines;
}

// Reads the text of a playlist and the names in it: UTF-8 stays, 8-bit text
// is turned into UTF-8 from the user's code page.
class TListText {
 public:
  // A byte order mark is removed and settles the encoding. Without one, ".m3u8" is UTF-8 by its
  // name, and any other list is UTF-8 only when all its bytes decode as UTF-8, which plain ASCII
  // always does.
  TListText(std::string bytes, TListKind kind) : bytes_(std::move(bytes)) {
    static const std::string kBom = "\xEF\xBB\xBF";
    if (bytes_.compare(0, kBom.size(), kBom) == 0) {
      bytes_.erase(0, kBom.size());
      utf8_ = true;
    } else {
      utf8_ = kind == lkM3U8 || isValidUtf8(bytes_);
    }
  }
  const std::string& Bytes() const { return bytes_; }
  bool Utf8() const { return utf8_; }
  std::u16string Text(const std::string& bytes) const {
    return utf8_ ? tags::DecodeUTF8(bytes) : tags::AnsiToUnicode(bytes);
  }
  // The names to try for an entry, in order: as the file system would name
  // it in UTF-8, then the bytes as they stand (8-bit names on the disk).
  std::vector<std::string> Names(const std::string& bytes) const {
    if (utf8_) return {bytes};
    const std::string converted = tags::EncodeUTF8(tags::AnsiToUnicode(bytes));
    // ASCII converts to itself, so a single name is tried then.
    if (converted == bytes) return {bytes};
    return {converted, bytes};
  }

 private:
  std::string bytes_;
  bool utf8_ = false;
};

class TListBuilder {
 public:
  TListBuilder(const std::string& folder, const TListText& text) : folder_(folder), text_(text) {}

  // Candidates are tried in order. The first that names a playlist stops the search and is counted
  // in both Nested and Skipped; the first regular ".mp3" file is taken. The extension test ignores
  // case.
  void Add(const std::string& entry, std::int64_t durationMs, std::u16string title) {
    std::vector<std::string> candidates;
    if (HasUriScheme(entry)) {
      std::string path;
      // Only local files; a stream address is not a file to play.
      if (FileUriToPath(entry, path)) candidates.push_back(path);
    } else {
      for (std::string name : text_.Names(entry)) {
        const bool relative = name[0] != '/';
        // A relative name is joined to the list's folder.
        const std::string asGiven = relative ? join(folder_, name) : name;
        candidates.push_back(asGiven);
        // A list made on Windows separates folders with "\".
        if (relative && name.find('\\') != std::string::npos) {
          std::replace(name.begin(), name.end(), '\\', '/');
          candidates.push_back(join(folder_, name));
        }
      }
    }
    for (const std::string& path : candidates) {
      if (IsPlaylistName(path)) {
        ++list_.Nested;
        break;
      }
      if (extensionOf(path) == ".mp3" && isRegularFile(path)) {
        list_.Entries.push_back({path, durationMs, std::move(title)});
        return;
      }
    }
    ++list_.Skipped;
  }

  TPlaylist Take() { return std::move(list_); }

 private:
  std::string folder_;
  const TListText& text_;
  TPlaylist list_;
};

std::int64_t parseSeconds(const std::string& text) {
  // "-1" and "0" mean not known; a fraction is allowed ("215.3").
  std::int64_t seconds = 0;
  std::size_t i = 0;
  bool any = false;
  // Reading stops once the seconds reach 100000000, so the milliseconds stay far inside 64 bits;
  // any later digits are dropped.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && seconds < 100000000) {
    seconds = seconds * 10 + (text[i++] - '0');
    any = true;
  }
  std::int64_t ms = seconds * 1000;
  if (i < text.size() && text[i] == '.') {
    // Each fraction digit adds a tenth, a hundredth and so on: "215.3" gives 215300 and "1.2345"
    // gives 1234, because digits past the third add nothing.
    std::int64_t scale = 100;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      ms += (text[i] - '0') * scale;
  }
  // "-1" has no leading digit and "0" gives 0 ms, so both end as -1, like text with no digits.
  return any && ms > 0 ? ms : -1;
}

TPlaylist readM3U(const TListText& text, const std::string& folder) {
  TListBuilder builder(folder, text);
  std::int64_t duration = -1;
  std::u16string title;
  for (const std::string& raw : splitLines(text.Bytes())) {
    const std::string line = trim(raw);
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line.compare(0, 8, "#EXTINF:") == 0) {
        // "#EXTINF:215,Artist - Title"; extended lists put attributes before the comma.
        const std::size_t comma = line.find(',');
        // parseSeconds stops at the first character that is not a digit, so the comma or the
        // attributes end the number.
        duration = parseSeconds(line.substr(8));
        title = comma == std::string::npos ? u"" : text.Text(trim(line.substr(comma + 1)));
      }
      continue;
    }
    builder.Add(line, duration, std::move(title));
    // An #EXTINF belongs only to the next entry, so an entry without its own gets -1 and no title.
    duration = -1;
    title.clear();
  }
  return builder.Take();
}

TPlaylist readPLS(const TListText& text, const std::string& folder) {
  // "File3=...", "Title3=...", "Length3=..."; the numbers give the order.
  struct TRow {
    std::string file, title;
    std::int64_t length = -1;
  };
  // Keyed by number, so File10 follows File2 numerically, not by text order.
  std::map<long, TRow> rows;
  bool header = false;
  for (const std::string& raw : splitLines(text.Bytes())) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // Only keys inside a [playlist] section count; any other header turns them off until the
      // next one.
      header = lowerAscii(line) == "[playlist]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!header || eq == std::string::npos) continue;
    const std::string key = lowerAscii(trim(line.substr(0, eq)));
    const std::string value = trim(line.substr(eq + 1));
    for (const char* field : {"file", "title", "length"}) {
      const std::string name = field;
      // The key must be the field name followed by one to six digits: "file12" passes, while
      // "file", "filename" and "file1234567" do not.
      if (key.compare(0, name.size(), name) != 0 || key.size() == name.size() ||
          key.size() > name.size() + 6 ||
          key.find_first_not_of("0123456789", name.size()) != std::string::npos)
        continue;
      TRow& row = rows[std::stol(key.substr(name.size()))];
      if (name == "file") row.file = value;
      if (name == "title") row.title = value;
      if (name == "length") row.length = parseSeconds(value);
    }
  }
  TListBuilder builder(folder, text);
  for (const auto& [number, row] : rows)
    if (!row.file.empty()) builder.Add(row.file, row.length, text.Text(row.title));
  return builder.Take();
}

// A line break would split the entry, and a name that is not UTF-8 could not be read back from a
// UTF-8 list, so both are written as URIs.
bool needsUri(const std::string& path) {
  return path.find_first_of("\r\n") != std::string::npos || !isValidUtf8(path);
}

// Keeps a title on its #EXTINF line.
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

bool IsPlaylistName(const std::string& path) {
  const std::string ext = extensionOf(path);
  return ext == ".m3u" || ext == ".m3u8" || ext == ".pls";
}

TPlaylist ReadPlaylist(const std::string& path) {
  TPlaylist out;
  std::string bytes, error;
  switch (ReadBoundedFile(path, bytes, error)) {
    case rfMissing:
      out.Error = "\"" + path + "\" does not exist";
      return out;
    case rfFailed:
      out.Error = "\"" + path + "\" cannot be read: " + error;
      return out;
    case rfRead:
      break;
  }
  const std::string ext = extensionOf(path);
  // Any extension other than ".pls" or ".m3u8" is read as M3U.
  const TListKind kind = ext == ".pls" ? lkPLS : ext == ".m3u8" ? lkM3U8 : lkM3U;
  const TListText text(std::move(bytes), kind);
  // A relative entry is relative to where the list lies, links not followed.
  const std::string folder = folderOf(path);
  return kind == lkPLS ? readPLS(text, folder) : readM3U(text, folder);
}

std::string SkippedEntriesMessage(const std::string& path, const TPlaylist& list) {
  // Otherwise, for instance, two skipped entries of "/m/a.m3u" give "2 entries of \"a.m3u\" are
  // not playable MP3 files and were skipped."
  if (list.Skipped == 0) return "";
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string out = std::to_string(list.Skipped) +
                    (list.Skipped == 1 ? " entry of \"" : " entries of \"") + name +
                    (list.Skipped == 1 ? "\" is not a playable MP3 file and was skipped"
                                       : "\" are not playable MP3 files and were skipped");
  if (list.Nested > 0) out += " (playlists inside a playlist are not opened)";
  return out + ".";
}

std::string PlaylistText(const std::string& listPath, const std::vector<TPlaylistEntry>& entries) {
  std::string folder = folderOf(listPath);
  // The trailing slash makes the prefix test match whole folder names: "/m/" does not match
  // "/music/x.mp3".
  if (folder.back() != '/') folder += '/';
  std::string out = "#EXTM3U\n";
  for (const TPlaylistEntry& e : entries) {
    // Rounded to the nearest second: 215499 ms gives 215 and 215500 gives 216; an unknown or zero
    // length gives -1.
    const std::int64_t seconds = e.DurationMs > 0 ? (e.DurationMs + 500) / 1000 : -1;
    out += "#EXTINF:" + std::to_string(seconds) + "," + oneLine(tags::EncodeUTF8(e.Title)) + "\n";
    std::string line;
    if (needsUri(e.Path)) {
      line = PathToFileUri(e.Path);
    } else if (e.Path.compare(0, folder.size(), folder) == 0 && e.Path.size() > folder.size()) {
      line = e.Path.substr(folder.size());
      // Read back, a name starting with "#" would be a comment, one with a
      // scheme-like start an address.
      if (line[0] == '#' || HasUriScheme(line)) line = "./" + line;
    } else {
      // A file outside the list's folder keeps its absolute path.
      line = e.Path;
    }
    out += line + "\n";
  }
  return out;
}

bool WritePlaylist(const std::string& listPath, const std::vector<TPlaylistEntry>& entries,
                   std::string& error) {
  // The whole text is built before the file is touched; any failure comes back through error.
  return ReplaceWholeFile(listPath, PlaylistText(listPath, entries), error);
}

}  // namespace varlo::player
