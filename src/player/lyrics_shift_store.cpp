#include "lyrics_shift_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "player/timed_lyrics_source.h"
#include "tags/atomic_file.h"
#include "tags/id3_error.h"

namespace varlo::player {

namespace {

constexpr char kFirstLine[] = "VarloPlayer lyrics timing 1";

// Paths are bytes; only the characters that would break a line are escaped.
std::string escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%')
      out += "%25";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else
      out += c;
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string code = text.substr(i + 1, 2);
      if (code == "25" || code == "0A" || code == "0D") {
        out += code == "25" ? '%' : code == "0A" ? '\n' : '\r';
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

TLyricsShiftStore::TLyricsShiftStore(const std::string& stateFolder)
    : FPath((stateFolder.empty() || stateFolder.back() == '/' ? stateFolder : stateFolder + "/") +
            kLyricsShiftFileName) {}

void TLyricsShiftStore::load() {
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
      if (line != kFirstLine) return;
      continue;
    }
    // "<milliseconds>\t<path>"; anything else is skipped.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    char* after = nullptr;
    errno = 0;
    const long long ms = std::strtoll(line.c_str(), &after, 10);
    if (errno || after != line.c_str() + tab || ms == 0 || ms > kMaxLyricsShiftMs ||
        ms < -kMaxLyricsShiftMs)
      continue;
    const std::string path = unescaped(line.substr(tab + 1));
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const auto& e) { return e.first == path; }),
                   FEntries.end());
    FEntries.emplace_back(path, ms);
  }
}

std::int64_t TLyricsShiftStore::Shift(const std::string& trackPath) {
  load();
  for (const auto& e : FEntries)
    if (e.first == trackPath) return e.second;
  return 0;
}

bool TLyricsShiftStore::SetShift(const std::string& trackPath, std::int64_t shiftMs,
                                 std::string& error) {
  load();
  shiftMs = std::clamp(shiftMs, -kMaxLyricsShiftMs, kMaxLyricsShiftMs);
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                [&](const auto& e) { return e.first == trackPath; }),
                 FEntries.end());
  if (shiftMs != 0) FEntries.emplace_back(trackPath, shiftMs);
  if (FEntries.size() > kMaxLyricsShiftEntries)
    FEntries.erase(FEntries.begin(),
                   FEntries.begin() + static_cast<long>(FEntries.size() - kMaxLyricsShiftEntries));
  std::string text = std::string(kFirstLine) + "\n";
  for (const auto& e : FEntries) text += std::to_string(e.second) + "\t" + escaped(e.first) + "\n";
  try {
    tags::AtomicFile out(FPath);
    out.Stream().WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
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
