// Reads the fuzzer's bytes as a catalogue file, checks that what is read
// writes and reads back the same, and runs the start-up repairs and a drag on it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "player/catalogue_file.h"
#include "player/property_catalogue.h"

using namespace varlo::player;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TCatalogueReadResult read;
  try {
    read = ReadCatalogue(data, size);
  } catch (const ECatalogueError&) {
    return 0;
  }
  if (read.Rows.size() > kMaxCatalogueRows) __builtin_trap();

  // Text the code page cannot hold becomes '?' once; after that a file is stable.
  const std::vector<std::uint8_t> first = WriteCatalogue(read.Rows);
  const TCatalogueReadResult again = ReadCatalogue(first.data(), first.size());
  if (!again.Complete || again.Rows.size() != read.Rows.size()) __builtin_trap();
  if (WriteCatalogue(again.Rows) != first) {
    std::fprintf(stderr, "written catalogue does not read back\n");
    __builtin_trap();
  }

  TPropertyCatalogue cat;
  cat.LoadCatalogueRows(std::move(read.Rows));
  const int count = cat.Table().Count();
  if (count < 24) __builtin_trap();
  for (int i = 0; i < count; ++i)
    if (cat.Table().Row(i).Order != i) __builtin_trap();
  // A drag between two rows the input picks; no file is set, so nothing is written.
  const int from = static_cast<int>(size % static_cast<std::size_t>(count));
  const int onto =
      static_cast<int>((size / 7 + (size ? data[0] : 0)) % static_cast<std::size_t>(count));
  cat.StartDrag({from});
  if (cat.DragOver(onto)) cat.DragDrop(onto);
  if (cat.Table().Count() != count) __builtin_trap();
  std::vector<bool> seen(static_cast<std::size_t>(count));
  for (const TCatalogueRow& r : cat.Table().Rows()) {
    if (!r.Order || *r.Order < 0 || *r.Order >= count || seen[std::size_t(*r.Order)])
      __builtin_trap();
    seen[std::size_t(*r.Order)] = true;
  }
  return 0;
}
