/*
 * Reads and writes the saved track list as lines of text: the header, a "current=" line, a
 * "position=" line, then one absolute path per line with awkward bytes written as %XX.
 * TrackListStateText builds that text and ParseTrackListState checks it line by line.
 * LoadTrackListState reads the file, parses it, then drops the paths that are no longer regular
 * files and moves the current index to the next entry that is left. A file that cannot be read or
 * parsed is set aside under a ".broken" name, and the message says so.
 */
#include "track_list_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "whole_file.h"

namespace varlo::player {

namespace {

// The first line; the number is the format's version.
constexpr char kHeader[] = "VarloPlayer track list 1";
constexpr char kCurrentKey[] = "current=";
constexpr char kPositionKey[] = "position=";
constexpr char kBrokenSuffix[] = ".broken";

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
std::size_t utf8Length(const std::string& text, std::size_t i) {
  // Casting to unsigned char makes the comparisons with 0x80 and up hold whether plain char is
  // signed or not.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n;
  std::uint32_t min;
  // The lead byte fixes the sequence length n and the smallest code point that length may carry.
  // For example, "é" is C3 A9: C3 & E0 is C0, so n is 2; the code is (C3 & 1F) << 6 | 29 = E9,
  // which is at least 0x80, so the answer is 2.
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the path gives 0, so its lead byte is escaped on its own.
  if (i + n > text.size()) return 0;
  std::uint32_t code = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong forms, values past U+10FFFF and surrogate halves give 0, so only what a UTF-8 decoder
  // accepts is kept as it is.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// A path on one line that a person can still read: UTF-8 stays as it is;
// "%", control characters and bytes that are not UTF-8 become "%XX".
std::string encodePath(const std::string& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const std::size_t n = utf8Length(path, i);
    // '%' is escaped as well, so that decodePath can take every '%' as the start of an escape:
    // "50%" is written as "50%25", and a lone byte FF is written as "%FF".
    if (n == 0 || c < 0x20 || c == 0x7F || c == '%') {
      char hex[4];
      // Four chars hold the '%', two hex digits and the terminating NUL.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
      ++i;
    } else {
      out.append(path, i, n);
      i += n;
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool decodePath(const std::string& line, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    const int high = i + 1 < line.size() ? hexValue(line[i + 1]) : -1;
    const int low = i + 2 < line.size() ? hexValue(line[i + 2]) : -1;
    // A '%' without two hex digits after it, including one near the end of the line, makes the
    // whole line fail.
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A line that decodes to nothing counts as broken.
  return !out.empty();
}

bool parseNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  if (text.empty() || text.size() > 19) return false;
  std::int64_t value = 0;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  // A lone "-" has no digits and is refused.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

bool isFile(const std::string& path) {
  struct stat st {};
  // Only regular files pass; a missing path or a folder does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string TrackListStatePath(const std::string& stateFolder) {
  std::string path = stateFolder;
  // A folder given with or without a trailing '/' gives the same path.
  if (path.empty() || path.back() != '/') path += '/';
  return path + kTrackListStateName;
}

std::string TrackListStateText(const TTrackListState& state) {
  std::string out = std::string(kHeader) + "\n";
  out += kCurrentKey + std::to_string(state.Current) + "\n";
  // A negative position is written as 0, which is the lower bound the parser accepts.
  out += kPositionKey + std::to_string(std::max<std::int64_t>(state.PositionMs, 0)) + "\n";
  for (const std::string& file : state.Files)
    if (!file.empty()) out += encodePath(file) + "\n";
  return out;
}

bool ParseTrackListState(const std::string& text, TTrackListState& out, std::string& error) {
  out = TTrackListState();
  std::size_t start = 0;
  int lineNumber = 0;
  bool haveCurrent = false, havePosition = false;
  std::int64_t current = -1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Lines ending in "\r\n" parse like those ending in "\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = "line " + std::to_string(lineNumber);
    if (lineNumber == 1) {
      if (line != kHeader) {
        error = "not a track list of this player";
        return false;
      }
    } else if (line.empty()) {
      continue;
    } else if (line.rfind(kCurrentKey, 0) == 0 && !haveCurrent) {
      if (!parseNumber(line.substr(std::strlen(kCurrentKey)), -1, INT32_MAX, current)) {
        error = where + ": a current entry that is not a number";
        return false;
      }
      haveCurrent = true;
    } else if (line.rfind(kPositionKey, 0) == 0 && !havePosition) {
      if (!parseNumber(line.substr(std::strlen(kPositionKey)), 0, INT64_MAX / 2, out.PositionMs)) {
        error = where + ": a position that is not a number";
        return false;
      }
      havePosition = true;
    } else if (line[0] != '/') {
      error = where + ": not an absolute path";
      return false;
    } else {
      std::string path;
      if (!decodePath(line, path)) {
        error = where + ": a broken %-escape";
        return false;
      }
      out.Files.push_back(std::move(path));
    }
  }
  if (lineNumber == 0) {
    error = "the file is empty";
    return false;
  }
  // A current index past the last file counts as none, and the position then drops to 0.
  out.Current =
      current < static_cast<std::int64_t>(out.Files.size()) ? static_cast<int>(current) : -1;
  if (out.Current < 0) out.PositionMs = 0;
  return true;
}

TTrackListState LoadTrackListState(const std::string& path, std::string& message) {
  message.clear();
  std::string text, error;
  TTrackListState saved;
  const TReadFileStatus status = ReadBoundedFile(path, text, error);
  // A missing file is not an error: the state is empty and the message stays empty.
  if (status == rfMissing) return saved;
  if (status == rfRead && ParseTrackListState(text, saved, error)) {
    TTrackListState out;
    out.PositionMs = saved.PositionMs;
    for (std::size_t i = 0; i < saved.Files.size(); ++i) {
      if (!isFile(saved.Files[i])) continue;
      // The first entry left at or after the saved current one.
      if (out.Current < 0 && saved.Current >= 0 && i >= static_cast<std::size_t>(saved.Current)) {
        out.Current = static_cast<int>(out.Files.size());
        if (i != static_cast<std::size_t>(saved.Current)) out.PositionMs = 0;
      }
      out.Files.push_back(saved.Files[i]);
    }
    if (out.Current < 0) out.PositionMs = 0;
    return out;
  }
  message = "The saved track list \"" + path + "\" cannot be read (" + error + ")";
  std::string why;
  const std::string aside = KeepAsideFile(path, kBrokenSuffix, why);
  if (!aside.empty())
    message += "; it was set aside as \"" + aside + "\".";
  else
    message += "; it could not be set aside either (" + why + ").";
  // After a broken file the caller gets an empty state, whether or not it could be set aside.
  return {};
}

bool SaveTrackListState(const std::string& path, const TTrackListState& state, std::string& error) {
  return ReplaceWholeFile(path, TrackListStateText(state), error);
}

}  // namespace varlo::player
