/*
 * Keeps each track's lyrics timing shift as decimal milliseconds in a TTrackValuesFile. The file's
 * validator accepts only what parseShift reads, and Shift reads values back the same way, with 0
 * for anything else. SetShift clamps the shift and writes an empty value for 0.
 */
#include "lyrics_shift_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace varlo::player {

namespace {

constexpr char kFirstLine[] = "VarloPlayer lyrics timing 1";

// A shift as the file keeps it: whole milliseconds, not 0, within the bounds.
bool parseShift(const std::string& text, std::int64_t& ms) {
  if (text.empty()) return false;
  char* after = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &after, 10);
  // Nothing may follow the number, so "150ms" fails because after stops at the 'm'. 0 is refused
  // because a zero shift is kept as no entry.
  if (errno || after != text.c_str() + text.size() || value == 0 || value > kMaxLyricsShiftMs ||
      value < -kMaxLyricsShiftMs)
    return false;
  ms = value;
  return true;
}

}  // namespace

TLyricsShiftStore::TLyricsShiftStore(const std::string& stateFolder)
    : FFile(
          stateFolder, kLyricsShiftFileName, kFirstLine,
          [](const std::string& value) {
            std::int64_t ms = 0;
            return parseShift(value, ms);
          },
          kMaxLyricsShiftEntries) {}

std::int64_t TLyricsShiftStore::Shift(const std::string& trackPath) {
  std::int64_t ms = 0;
  return parseShift(FFile.Value(trackPath), ms) ? ms : 0;
}

bool TLyricsShiftStore::SetShift(const std::string& trackPath, std::int64_t shiftMs,
                                 std::string& error) {
  shiftMs = std::clamp(shiftMs, -kMaxLyricsShiftMs, kMaxLyricsShiftMs);
  return FFile.SetValue(trackPath, shiftMs == 0 ? std::string() : std::to_string(shiftMs), error);
}

}  // namespace varlo::player
