// Commits a tag made of the fuzzer's bytes twice, to two files: once with no
// frame asked for, so that every frame goes back as the bytes it was read as,
// and once after asking for every frame; both commits must fail alike or
// write the same file. Bytes that do not start a tag are turned away before
// any file is written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tag_fuzz_support.h"
#include "tags/controller.h"
#include "tags/id3_error.h"

using namespace varlo::tags;
using namespace varlo::tags::fuzz;

namespace {

// Plain buffers: the exit handler that removes the files may run after
// static objects are gone.
char scratch[2][64];

const char* scratchPath(int i) {
  if (!scratch[i][0]) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(scratch[i], sizeof scratch[i], "%s/varlo-commit-fuzz-%d-%d.mp3", dir,
                  static_cast<int>(getpid()), i);
  }
  return scratch[i];
}

void removeScratch() {
  unlink(scratchPath(0));
  unlink(scratchPath(1));
}

// Opens and commits the file, asking for every frame first when told; the
// error text, empty when the commit went through.
std::string commit(const char* path, bool askForEveryFrame, bool& opened) {
  TID3Controller tag;
  tag.SetFileName(path);
  try {
    tag.Open();
  } catch (const EID3Error&) {
    opened = false;
    return std::string();
  }
  opened = true;
  try {
    if (askForEveryFrame)
      for (int i = 0; i < tag.FrameCount(); ++i) tag.Frames()[i]->FrameID();
    tag.Commit();
  } catch (const EID3Error& e) {
    return e.what();
  }
  return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RemoveStaleScratchFiles(scratchPath(0), "varlo-commit-fuzz-");
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || std::memcmp(data, "ID3", 3) != 0) return 0;
  bool opened[2] = {false, false};
  std::string error[2];
  for (int i = 0; i < 2; ++i) {
    WriteFile(scratchPath(i), data, size);
    error[i] = commit(scratchPath(i), i == 1, opened[i]);
  }
  if (opened[0] != opened[1]) Fail("the same bytes open once and fail once");
  if (error[0] != error[1]) Fail("commits differ:", error[0] + " | " + error[1]);
  if (ReadFile(scratchPath(0)) != ReadFile(scratchPath(1)))
    Fail("a commit with frames asked for writes other bytes than one without");
  return 0;
}
