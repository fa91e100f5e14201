// A small change written over a file's own bytes (a tag that fits its old
// space), safe against a kill or a power cut at any moment: a disk may keep
// any part of a write it was not yet made to keep, so the bytes before and
// after go first to a synced hidden record beside the file, which lasts until
// the file itself is synced. Whoever next reads or rewrites the file puts back
// the old bytes of a write that a cut left half done.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace varlo::tags {

// The largest change written in place; a larger one is rebuilt beside the file.
inline constexpr std::int64_t kMaxOverwriteBytes = 64 * 1024;

// Writes size bytes (at most kMaxOverwriteBytes) over the file's bytes from
// offset, which must lie within the file; a symbolic link's file is meant.
// The record is ("." + name + "." + inode + ".varlo-jnl"); in a folder where
// the caller may not make it, the change goes without one, synced at once.
// The file keeps its inode, its names and its attributes. Raises EID3Error ("Cannot open file",
// "Cannot write file", "Cannot create file" with the system's reason) with
// the file as it was; if even putting the old bytes back fails, the record
// stays for the next reader.
void OverwriteInPlace(const std::string& path, std::int64_t offset, const std::uint8_t* bytes,
                      std::int64_t size);

// The record a cut-short overwrite of target (a regular file, links resolved)
// left: when the file holds a mix of the old and new bytes, the old ones are
// put back and the answer is true. A file that holds the old or the new bytes
// whole, or that has changed in another way since, only loses the record.
// False too when there is none or a running overwrite holds it. Raises
// EID3Error, naming the record, when it cannot be read or the bytes cannot be
// put back; the record then stays.
bool UndoInterruptedOverwrite(const std::string& target, const struct stat& st);

}  // namespace varlo::tags
