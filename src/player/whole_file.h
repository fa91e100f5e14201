// Small files read and written whole: the track list kept across starts and
// playlists. Reading is bounded (a regular file, at most a given size) so
// that a wrong file named as a playlist (a device, a pipe, a film) cannot
// hang or exhaust the player; writing goes through the crash-safe replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varlo::player {

// 16 MiB: a playlist of a hundred thousand long paths, far more than a
// player's list holds.
inline constexpr std::size_t kMaxListFileBytes = 16u << 20;

enum TReadFileStatus : std::uint8_t { rfRead = 0, rfMissing = 1, rfFailed = 2 };

// Reads path into out. rfMissing when nothing is there; rfFailed with a
// reason in error ("not a regular file", "larger than 16 MiB", the system's
// text) when it cannot be read. Never waits on a pipe or a device.
TReadFileStatus ReadBoundedFile(const std::string& path, std::string& out, std::string& error,
                                std::size_t maxBytes = kMaxListFileBytes);

// Renames path to path + suffix, or suffix + ".2", ".3", ... when taken, never
// over another file: a broken file of the program's own is set aside, not
// lost. Returns the new path; empty, with the reason in error, when it cannot.
std::string KeepAsideFile(const std::string& path, const std::string& suffix, std::string& error);

// Replaces path with bytes (temporary file beside it, then one rename). False
// with the reason in error; the old file then stays as it was.
bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace varlo::player
