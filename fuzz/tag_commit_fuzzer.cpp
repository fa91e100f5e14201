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

#include "tags/controller.h"
#include "tags/id3_error.h"

using namespace varlo::tags;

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

void writeFile(const char* path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

std::vector<std::uint8_t> readFile(const char* path) {
  std::vector<std::uint8_t> bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

[[noreturn]] void fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  __builtin_trap();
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = std::atexit(removeScratch) == 0;
  (void)registered;
  if (size < 10 || std::memcmp(data, "ID3", 3) != 0) return 0;
  bool opened[2] = {false, false};
  std::string error[2];
  for (int i = 0; i < 2; ++i) {
    writeFile(scratchPath(i), data, size);
    error[i] = commit(scratchPath(i), i == 1, opened[i]);
  }
  if (opened[0] != opened[1]) fail("the same bytes open once and fail once");
  if (error[0] != error[1]) fail("commits differ:", error[0] + " | " + error[1]);
  if (readFile(scratchPath(0)) != readFile(scratchPath(1)))
    fail("a commit with frames asked for writes other bytes than one without");
  return 0;
}
