/*
 * Keeps per-track string values in memory as a list of (path, value) pairs, oldest first, backed
 * by a line file that is read once on first use. load() fills the list. Value() searches it.
 * SetValue() changes it, trims it to the limit and rewrites the whole file through an atomic file.
 * escaped() and unescaped() make the value and path survive the line format.
 */
#include "track_values_file.h"

#include <algorithm>
#include <cstring>

#include "player/timed_lyrics_source.h"
#include "tags/atomic_file.h"

namespace varlo::player {

namespace {

// Paths and values are bytes; only the characters that would break a line
// (and, in a value, the tab that ends it) are escaped.
std::string escaped(const std::string& text, bool tab) {
  // '%' itself is escaped, so decoding is unambiguous: a value "50%<tab>" is written "50%25%09".
  // Paths keep their tabs because a line is split at its first tab only.
  std::string out;
  for (char c : text) {
    if (c == '%')
      out += "%25";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\t' && tab)
      out += "%09";
    else
      out += c;
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An unknown code such as "%41" is kept as the three characters it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string code = text.substr(i + 1, 2);
      const char c = code == "25"   ? '%'
                     : code == "0A" ? '\n'
                     : code == "0D" ? '\r'
                     : code == "09" ? '\t'
                                    : 0;
      if (c) {
        out += c;
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// Exactly one '/' joins folder and name: "/state" and "/state/" both give "/state/name". An empty
// folder leaves the bare file name.
TTrackValuesFile::TTrackValuesFile(const std::string& stateFolder, const std::string& fileName,
                                   std::string firstLine,
                                   std::function<bool(const std::string&)> valid,
                                   std::size_t maxEntries)
    : FPath((stateFolder.empty() || stateFolder.back() == '/' ? stateFolder : stateFolder + "/") +
            fileName),
      FFirstLine(std::move(firstLine)),
      FValid(std::move(valid)),
      FMaxEntries(maxEntries) {}

void TTrackValuesFile::load() {
  // Marked loaded before reading, so an unreadable file or a wrong first line is not read again on
  // later calls.
  if (FLoaded) return;
  FLoaded = true;
  std::string bytes, error;
  if (!ReadLyricsFile(FPath, bytes, error)) return;
  std::size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (first) {
      first = false;
      // Under another first line no entry is taken.
      if (line != FFirstLine) return;
      continue;
    }
    // "<value>\t<path>"; anything else is skipped.
    const std::size_t tab = line.find('\t');
    // A line with an empty value or an empty path is skipped.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    const std::string value = unescaped(line.substr(0, tab));
    if (FValid && !FValid(value)) continue;
    const std::string path = unescaped(line.substr(tab + 1));
    // A path seen again drops its earlier entry, so the later line wins and counts as newer.
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const auto& e) { return e.first == path; }),
                   FEntries.end());
    FEntries.emplace_back(path, value);
  }
}

std::string TTrackValuesFile::Value(const std::string& trackPath) {
  load();
  // The first match is the only one, since every path is kept at most once.
  for (const auto& e : FEntries)
    if (e.first == trackPath) return e.second;
  return {};
}

bool TTrackValuesFile::SetValue(const std::string& trackPath, const std::string& value,
                                std::string& error) {
  load();
  // Erasing before appending makes the set track the newest. With the limit 3 and A,B,C, setting D
  // gives A,B,C,D, then B,C,D.
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                [&](const auto& e) { return e.first == trackPath; }),
                 FEntries.end());
  if (!value.empty()) FEntries.emplace_back(trackPath, value);
  if (FEntries.size() > FMaxEntries)
    FEntries.erase(FEntries.begin(),
                   FEntries.begin() + static_cast<long>(FEntries.size() - FMaxEntries));
  // The entries are written oldest first, so a later load rebuilds the same age order.
  std::string text = FFirstLine + "\n";
  for (const auto& e : FEntries)
    text += escaped(e.second, true) + "\t" + escaped(e.first, false) + "\n";
  try {
    tags::AtomicFile out(FPath);
    out.Stream().WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    // Commit returns an errno value, non-zero on failure. The entries in memory were already
    // changed above.
    if (const int e = out.Commit()) {
      error = FPath + ": " + std::strerror(e);
      return false;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace varlo::player
