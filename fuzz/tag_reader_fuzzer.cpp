// Opens a file made of the fuzzer's bytes, reads every frame, commits the tag
// to that file, reads it back, and does the same once more in version 2.2,
// as far as the library writes what it reads.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tags/frame.h"
#include "tags/id3_error.h"
#include "tags/tag_facade.h"
#include "tags/text_frames.h"

using namespace varlo::tags;

namespace {

std::string scratchPath() {
  static const std::string path = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/varlo-fuzz-" + std::to_string(getpid()) + ".mp3";
  }();
  return path;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void touchEveryFrame(TID3v2& tag) {
  std::uint64_t total = 0;
  for (int i = 0; i < tag.FrameCount(); ++i) {
    TID3Frame* f = tag.Frames()[i];
    total += f->GetFrameSize(f->Encoding()) + f->IsEmpty() + f->NeedsUnicode();
    total += f->FrameName().size();
    if (auto* t = dynamic_cast<TID3CustomTextFrame*>(f)) total += t->Text().size();
  }
  total += tag.Texts().Band().size() + tag.Texts().BPM() + tag.UserDefinedText().ItemCount();
  (void)total;
}

// What the library wrote, it must read back.
void reopen(TID3v2& tag) {
  tag.Close();
  try {
    tag.Open();
  } catch (const EID3Error& e) {
    std::fprintf(stderr, "written tag does not read back: %s\n", e.what());
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchPath();
  writeFile(path, data, size);
  TID3v2 tag("Fuzz");
  tag.SetFileName(path);
  try {
    tag.Open();
  } catch (const EID3Error&) {
    return 0;
  }
  touchEveryFrame(tag);
  try {
    tag.Commit();
  } catch (const EID3Error&) {
    return 0;
  }
  reopen(tag);
  touchEveryFrame(tag);
  try {
    tag.SetVersion(ive2_2);
    tag.Commit();
  } catch (const EID3Error&) {
    return 0;
  }
  reopen(tag);
  touchEveryFrame(tag);
  return 0;
}
