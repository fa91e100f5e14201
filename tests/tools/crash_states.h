// Every folder a power cut may leave behind a recorded run, as ext4 with
// data=ordered (the default) keeps what it was not yet made to keep:
// - a name change (new file, rename, link, removal) lasts once the folder is
//   synced; before that it may be lost, with every later one (the journal
//   keeps them in order);
// - a file's bytes, size and attributes last once the file is synced; each 4 KiB
//   page written since may be lost or kept, in any mix, and so may the size
//   and the attributes set since.
// This allows more than ext4 does (pages of a grown file may read as zeros),
// never less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recorded_writes.h"

namespace varlo::test {

struct CrashStateLimits {
  // Up to this many unsettled pages, sizes and attributes at a cut, every mix
  // of them is built; above it, each alone, all but each, and Samples random mixes.
  std::size_t AllMixesUpTo = 10;
  int Samples = 32;
  std::uint32_t Seed = 1;
  // Names whose bytes no reader looks at (the reader removes them): their
  // files are taken as last written.
  std::string ScratchSuffix = ".varlo-tmp";
};

// Calls visit for every distinct folder a cut may leave after the first cut
// writes (0 to all of them).
void ForEachCrashState(const FolderImage& before, const std::vector<RecordedWrite>& writes,
                       const CrashStateLimits& limits,
                       const std::function<void(std::size_t cut, const FolderImage&)>& visit);

// Makes the image's files in an empty folder, names of one file as links. A
// hidden name that carries a file's recorded inode number (".song.mp3.<n>.x")
// carries the number of the file made for it instead.
void Materialise(const FolderImage& image, const std::string& folder);

}  // namespace varlo::test
